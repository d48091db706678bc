/*
 * Collects an author name and a password typed twice, with captions taken from the skin folder's
 * caption file or else from the hidden memo's built-in lines. The constructor builds the controls
 * and loads the captions, and each activation reloads the stored author and password. The password
 * boxes show a clear placeholder until a key is pressed in them, and their exit events copy what
 * was typed into the buffers. OK checks the author box and that both buffers match, stores them in
 * mode 0 only, and sets FConfirmed for the caller to read.
 */
#include "dialogs/LoginDialog.h"

#include <cstring>

#include "engine/Settings.h"
#include "platform/graphics/Graphics.h"
#include "platform/shell/ShellFolders.h"
#include "platform/ui/Captions.h"
#include "platform/ui/Dialogs.h"

namespace {

// The fallback captions in the order Text indexes them: 0 is the form, 1 to 3 the labels, 5 and 6
// the buttons, 7 and 8 the box placeholders, 9 and 10 the refusals, and 11 and 12 the note for
// modes 0 and 1.
const std::vector<std::string> kBuiltInLines = {
    "Author information", "Author",         "Password",
    "Check",              "Remember my password", "OK",
    "Cancel",             "/*Change password*/",  "/*Check password*/",
    "Please input author", "Please input password", "Using first time",
    "Change author information",
};

// The built-in list above holds exactly this many lines.
constexpr std::size_t kCaptionLines = 13;
constexpr char kPasswordChar = '#';

}  // namespace

TLoginDlg::TLoginDlg(QWidget* owner) : ui::TForm(owner) {
  // Built first, because the caption load below falls back on Memo1's lines.
  BuildComponents();
  FMode = 0;
  FExeDir = shell::ProgramFolder();
  FSkinPath = ui::SkinFolderOrEmpty(ReadSetting(TTextSetting::SkinPath, FExeDir));
  FTexts = ui::LoadCaptionLines(FSkinPath, "LoginDlg.txt", kCaptionLines, Memo1->Lines());
  // The mask is built once here and used by every password read and write in this dialog.
  BuildPasswordMask(FPasswordMask);
  ApplyCaptions();
}

void TLoginDlg::BuildComponents() {
  using namespace ui;
  setObjectName("Login");
  SetCaption("Login");
  SetFixedClientSize(289, 244);
  SetPosition(TPosition::poScreenCenter);

  GroupBox2 = new TGroupBox(this, "");
  Place(GroupBox2, 16, 8, 257, 177);
  Memo2 = new TMemo(GroupBox2);
  Place(Memo2, 16, 16, 225, 41);
  Memo2->SetPlain();
  Memo2->setFocusPolicy(Qt::ClickFocus);  // no tab stop, but a click takes the focus
  Label1 = new TLabel(GroupBox2, "Author");
  Place(Label1, 16, 72, 57, 13);
  Label6 = new TLabel(GroupBox2, "Password");
  Place(Label6, 16, 104, 57, 13);
  Label7 = new TLabel(GroupBox2, "Check");
  Place(Label7, 16, 136, 57, 13);

  Edit1 = new TEdit(GroupBox2);
  Place(Edit1, 80, 68, 153, 21);
  Edit2 = new TEdit(GroupBox2);
  Place(Edit2, 80, 100, 153, 21);
  Edit2->SetPasswordChar(kPasswordChar);
  Edit2->OnEnter = [this](QObject* s) { Edit2Enter(s); };
  Edit2->OnKeyDown = [this](QObject* s, int& k, Qt::KeyboardModifiers m) { Edit2KeyDown(s, k, m); };
  Edit2->OnExit = [this](QObject* s) { Edit2Exit(s); };
  Edit3 = new TEdit(GroupBox2);
  Place(Edit3, 80, 132, 153, 21);
  Edit3->setEnabled(false);
  Edit3->SetPasswordChar(kPasswordChar);
  Edit3->OnEnter = [this](QObject* s) { Edit3Enter(s); };
  Edit3->OnKeyDown = [this](QObject* s, int& k, Qt::KeyboardModifiers m) { Edit3KeyDown(s, k, m); };
  Edit3->OnExit = [this](QObject* s) { Edit3Exit(s); };

  OKBtn = new TButton(this, "OK");
  Place(OKBtn, 55, 196, 75, 37);
  OKBtn->SetDefault(true);
  OKBtn->OnClick = [this](QObject* s) { OKBtnClick(s); };
  CancelBtn = new TButton(this, "Cancel");
  Place(CancelBtn, 151, 196, 75, 37);
  CancelBtn->ModalResult = mrCancel;

  Memo1 = new TMemo(this);
  Place(Memo1, 208, 132, 65, 105);
  Memo1->SetLines(kBuiltInLines);
  Memo1->hide();
  setTabOrder(Edit1, Edit2);
  setTabOrder(Edit2, Edit3);
  setTabOrder(Edit3, OKBtn);
  setTabOrder(OKBtn, CancelBtn);
}

const std::string& TLoginDlg::Text(std::size_t n) const {
  if (n >= FTexts.size()) throw EPlatformError("List index out of bounds (" + std::to_string(n) + ")");
  return FTexts[n];
}

void TLoginDlg::ApplyCaptions() {
  SetCaption(Text(0));
  Label1->SetCaption(Text(1));
  Label6->SetCaption(Text(2));
  Label7->SetCaption(Text(3));
  OKBtn->SetCaption(Text(5));
  CancelBtn->SetCaption(Text(6));
}

void TLoginDlg::FormActivate() {
  Memo2->AddLine(Text(11 + std::size_t(FMode)));
  // The buffers are cleared whole before the bounded copies, so no tail of a longer earlier value
  // remains.
  std::memset(FAuthor, 0, sizeof FAuthor);
  std::memset(FPassword, 0, sizeof FPassword);
  std::memset(FCheck, 0, sizeof FCheck);
  BoundedCopy(FAuthor, ReadSetting(TTextSetting::Author));
  RegReadPassword(FPassword, FPasswordMask);
  // The check starts equal to the stored password, so OK passes when neither password box is typed
  // in.
  BoundedCopy(FCheck, FPassword);
  Edit1->SetText(FAuthor);
  // Password char 0 shows the placeholder in the clear; the first key press switches masking on.
  Edit2->SetPasswordChar(0);
  Edit2->SetText(Text(7));
  Edit3->SetText("");
  Edit3->setEnabled(false);
  // Reset here, so a cancel after an earlier OK reports nothing.
  FConfirmed = 0;
  Edit1->setFocus(Qt::OtherFocusReason);
}

void TLoginDlg::Edit2Enter(QObject*) { Edit2->SetText(""); }

// Any key, even one that types nothing, empties both buffers and opens the check box, so a
// password now counts only once it is retyped in both boxes.
void TLoginDlg::Edit2KeyDown(QObject*, int&, Qt::KeyboardModifiers) {
  Edit2->SetPasswordChar(kPasswordChar);
  Edit3->setEnabled(true);
  Edit3->SetPasswordChar(0);
  Edit3->SetText(Text(8));
  FPassword[0] = 0;
  FCheck[0] = 0;
}

void TLoginDlg::Edit2Exit(QObject*) {
  // An empty box leaves the buffer as it is, which after a key press is already empty.
  if (!Edit2->Text().empty()) BoundedCopyTyped(FPassword, Edit2->Text());
  Edit2->SetPasswordChar(0);
  // The placeholder comes back on leaving, so the typed password does not stay in the box.
  Edit2->SetText(Text(7));
}

void TLoginDlg::Edit3Enter(QObject*) { Edit3->SetText(""); }

void TLoginDlg::Edit3KeyDown(QObject*, int&, Qt::KeyboardModifiers) { Edit3->SetPasswordChar(kPasswordChar); }

void TLoginDlg::Edit3Exit(QObject*) {
  // As for Edit2: an empty box leaves FCheck as the key press left it.
  if (!Edit3->Text().empty()) BoundedCopyTyped(FCheck, Edit3->Text());
  Edit3->SetPasswordChar(0);
  Edit3->SetText(Text(8));
}

void TLoginDlg::OKBtnClick(QObject*) {
  // A refusal hands the focus back to the box that needs the input, away
  // from the button that Enter or a click gave it to.
  if (Edit1->Text().empty()) {
    ui::ShowMessage(Text(9), this);
    Edit1->setFocus(Qt::OtherFocusReason);
    return;
  }
  if (!SameText(FPassword, FCheck)) {
    ui::ShowMessage(Text(10), this);
    (Edit3->isEnabled() ? Edit3 : Edit2)->setFocus(Qt::OtherFocusReason);
    return;
  }
  // The author as shown comes back as it was stored; a typed one is cut
  // at a whole character.
  BoundedCopyTyped(FAuthor, Edit1->Text());
  // In mode 1 the caller does the storing; it copies FAuthor and FPassword once FConfirmed is set.
  if (FMode != 1) {
    WriteSetting(TTextSetting::Author, FAuthor);
    RegWritePassword(FPassword, FPasswordMask);
  }
  FConfirmed = 1;
  Close();
}

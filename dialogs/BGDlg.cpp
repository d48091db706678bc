/*
 * Builds the background chooser and keeps two layers of state: pending values that the style, load
 * and placement controls set while the dialog is shown, and committed values that OKBtnClick
 * copies from them. OK commits the style and, for that style, the texture or the image with its
 * transparency index and placement, and falls back to white when the chosen file is empty. Cancel
 * sets the controls back from the committed values. The Preset methods let the owner fill both
 * layers from a document without showing the dialog. Captions are read at construction, and the
 * folders are read again on each activation.
 */
#include "dialogs/BGDlg.h"

#include "engine/Settings.h"
#include "platform/shell/ShellFolders.h"
#include "platform/ui/Captions.h"

namespace {

const std::vector<std::string> kBuiltInLines = {
    "Select Background Style", "Background style", "White", "Texture", "Image",
    "Load...", "Transparent", "Fit paper", "Full", "Center", "Left && Top", "OK", "Cancel",
};

// This must equal the size of kBuiltInLines, because ApplyCaptions reads lines[0] to lines[12]
// without a bounds check.
constexpr std::size_t kCaptionLines = 13;

constexpr const char* kPictureFilter =
    "All Image (*.bmp;*.jpg;*.jpeg)|*.bmp;*.jpg;*.jpeg|Bitmaps (*.bmp)|*.bmp|"
    "JPEG Image File (*.jpg;*.jpeg)|*.jpg;*.jpeg|All File (*.*)|*.*";

// When there is no slash, rfind gives npos and npos + 1 wraps to 0, so the whole path comes back;
// "/a/b.bmp" gives "b.bmp".
std::string FileNameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

}  // namespace

TBGDialog::TBGDialog(QWidget* owner) : ui::TForm(owner), OpenDialog1(this) {
  // The controls must exist before the lines below check buttons, hide pages and read Memo1's
  // lines.
  BuildComponents();
  FPendingStyle = 0;
  FStyle = 0;
  RadioButton1->SetChecked(true);
  // A null page shows neither tab sheet, which matches the white style.
  PageControl1->SetActivePage(nullptr);
  FTexture.clear();
  FImage.clear();
  FPendingTexture.clear();
  FPendingImage.clear();
  FPendingPlacement = 0;
  FPlacement = 0;
  FTransparency = 0;
  FExeDir = shell::ProgramFolder();
  FSkinPath = ui::SkinFolderOrEmpty(ReadSetting(TTextSetting::SkinPath, FExeDir));
  ReadFolders();
  // The hidden memo's built-in lines are passed along with the skin folder and BGDlg.txt, so
  // ApplyCaptions has 13 lines either way.
  ApplyCaptions(ui::LoadCaptionLines(FSkinPath, "BGDlg.txt", kCaptionLines, Memo1->Lines()));
}

void TBGDialog::ReadFolders() {
  // Called again from FormActivate, so changed folder settings take effect the next time the
  // dialog is shown.
  FTextureDir = ReadSetting(TTextSetting::TexturePath, FExeDir);
  FImageDir = ReadSetting(TTextSetting::ImagePath, FExeDir);
}

void TBGDialog::BuildComponents() {
  using namespace ui;
  setObjectName("BGDialog");
  SetCaption("Select Background Style");
  SetFixedClientSize(409, 192);
  SetPosition(TPosition::poOwnerFormCenter);

  OKBtn = new TButton(this, "OK");
  Place(OKBtn, 119, 156, 75, 25);
  OKBtn->SetDefault(true);
  OKBtn->ModalResult = mrOk;
  OKBtn->OnClick = [this](QObject* s) { OKBtnClick(s); };
  CancelBtn = new TButton(this, "Cancel");
  Place(CancelBtn, 215, 156, 75, 25);
  CancelBtn->SetCancel(true);
  CancelBtn->ModalResult = mrCancel;
  CancelBtn->OnClick = [this](QObject* s) { CancelBtnClick(s); };

  GroupBox1 = new TGroupBox(this, "Background style");
  Place(GroupBox1, 16, 8, 145, 129);
  RadioButton1 = new TRadioButton(GroupBox1, "White");
  Place(RadioButton1, 24, 24, 113, 17);
  RadioButton2 = new TRadioButton(GroupBox1, "Texture");
  Place(RadioButton2, 24, 56, 113, 17);
  RadioButton3 = new TRadioButton(GroupBox1, "Image");
  Place(RadioButton3, 24, 88, 113, 17);
  RadioButton1->OnClick = [this](QObject* s) { RadioButton1Click(s); };
  RadioButton2->OnClick = [this](QObject* s) { RadioButton2Click(s); };
  RadioButton3->OnClick = [this](QObject* s) { RadioButton3Click(s); };

  PageControl1 = new TPageControl(this);
  Place(PageControl1, 168, 8, 233, 129);
  TabSheet1 = PageControl1->AddPage();
  Button2 = new TButton(TabSheet1, "Load...");
  Place(Button2, 8, 0, 65, 25);
  Button2->OnClick = [this](QObject* s) { Button2Click(s); };
  StaticText2 = new TStaticText(TabSheet1);
  Place(StaticText2, 80, 3, 145, 21);
  BuildImagePage();

  Memo1 = new TMemo(this);
  Place(Memo1, 344, 80, 57, 105);
  // The memo is never shown; it only carries the built-in caption lines into LoadCaptionLines.
  Memo1->SetLines(kBuiltInLines);
  Memo1->hide();
  OpenDialog1.Filter = kPictureFilter;
}

void TBGDialog::BuildImagePage() {
  using namespace ui;
  TabSheet2 = PageControl1->AddPage();
  Button1 = new TButton(TabSheet2, "Load...");
  Place(Button1, 8, 0, 65, 25);
  Button1->OnClick = [this](QObject* s) { Button1Click(s); };
  StaticText1 = new TStaticText(TabSheet2);
  Place(StaticText1, 80, 3, 145, 21);
  Label1 = new TLabel(TabSheet2, "Transparent");
  Place(Label1, 8, 40, 65, 13);
  ComboBox1 = new TComboBox(TabSheet2);
  Place(ComboBox1, 80, 40, 57, 21);
  // The item index is what OK stores in FTransparency, so 0, 1 and 2 stand for "0 %", "50 %" and
  // "75 %".
  for (const char* item : {"0 %", "50 %", "75 %"}) ComboBox1->AddItem(item);
  ComboBox1->SetItemIndex(0);
  // The third argument is the tag that RadioButton4Click reads as the placement code, and it
  // matches the cases in PlacementButton.
  RadioButton4 = new TRadioButton(TabSheet2, "Fit paper", 0);
  Place(RadioButton4, 16, 72, 89, 17);
  RadioButton5 = new TRadioButton(TabSheet2, "Full", 1);
  Place(RadioButton5, 16, 96, 89, 17);
  RadioButton6 = new TRadioButton(TabSheet2, "Center", 2);
  Place(RadioButton6, 112, 72, 89, 17);
  RadioButton7 = new TRadioButton(TabSheet2, "Left && Top", 3);
  Place(RadioButton7, 112, 96, 97, 17);
  RadioButton4->SetChecked(true);
  // All four placement buttons share one handler, which tells them apart only by their tag.
  for (TRadioButton* button : {RadioButton4, RadioButton5, RadioButton6, RadioButton7})
    button->OnClick = [this](QObject* s) { RadioButton4Click(s); };
}

void TBGDialog::ApplyCaptions(const std::vector<std::string>& lines) {
  SetCaption(lines[0]);
  GroupBox1->SetCaption(lines[1]);
  RadioButton1->SetCaption(lines[2]);
  RadioButton2->SetCaption(lines[3]);
  RadioButton3->SetCaption(lines[4]);
  Button1->SetCaption(lines[5]);
  Button2->SetCaption(lines[5]);
  Label1->SetCaption(lines[6]);
  RadioButton4->SetCaption(lines[7]);
  RadioButton5->SetCaption(lines[8]);
  RadioButton6->SetCaption(lines[9]);
  RadioButton7->SetCaption(lines[10]);
  OKBtn->SetCaption(lines[11]);
  CancelBtn->SetCaption(lines[12]);
}

void TBGDialog::FormActivate() { ReadFolders(); }

// The style handlers select their own button; when that selection is a
// change it runs the same handler once more, which changes nothing.
void TBGDialog::RadioButton1Click(QObject*) {
  FPendingStyle = 0;
  PageControl1->SetActivePage(nullptr);
  RadioButton1->SetChecked(true);
}

void TBGDialog::RadioButton2Click(QObject*) {
  FPendingStyle = 1;
  PageControl1->SetActivePage(TabSheet1);
  RadioButton2->SetChecked(true);
}

void TBGDialog::RadioButton3Click(QObject*) {
  FPendingStyle = 2;
  PageControl1->SetActivePage(TabSheet2);
  RadioButton3->SetChecked(true);
}

void TBGDialog::Button2Click(QObject*) {
  // The name is cleared so that the dialog does not start on the last file picked for either page.
  OpenDialog1.FileName.clear();
  OpenDialog1.InitialDir = FTextureDir;
  if (!OpenDialog1.Execute()) return;
  FPendingTexture = OpenDialog1.FileName;
  StaticText2->SetCaption(FileNameOf(FPendingTexture));
}

void TBGDialog::Button1Click(QObject*) {
  OpenDialog1.FileName.clear();
  OpenDialog1.InitialDir = FImageDir;
  if (!OpenDialog1.Execute()) return;
  FPendingImage = OpenDialog1.FileName;
  StaticText1->SetCaption(FileNameOf(FPendingImage));
}

void TBGDialog::RadioButton4Click(QObject* Sender) { FPendingPlacement = ui::Tag(Sender); }

// For white, the committed texture and image stay as they were. For a texture, only FTexture
// changes. For an image, the transparency and placement are committed even when no image was
// picked: pending style 2 with an empty image commits FImage = "" and the combo index, then sets
// FStyle back to 0.
void TBGDialog::OKBtnClick(QObject*) {
  FStyle = FPendingStyle;
  if (FStyle == 0) return;
  if (FStyle == 1) {
    FTexture = FPendingTexture;
    if (FTexture.empty()) FStyle = 0;
    return;
  }
  FImage = FPendingImage;
  FTransparency = ComboBox1->ItemIndex();
  FPlacement = FPendingPlacement;
  if (FPendingImage.empty()) FStyle = 0;
}

// Any code outside 0 to 3 gives null, which the callers must check.
ui::TRadioButton* TBGDialog::PlacementButton(int placement) const {
  switch (placement) {
    case 0: return RadioButton4;
    case 1: return RadioButton5;
    case 2: return RadioButton6;
    case 3: return RadioButton7;
    default: return nullptr;
  }
}

void TBGDialog::CancelBtnClick(QObject*) {
  // The style handlers restore the pending style and the page. Any style other than 0 or 1 takes
  // the image branch.
  if (FStyle == 0) RadioButton1Click(RadioButton1);
  else if (FStyle == 1) RadioButton2Click(RadioButton2);
  else RadioButton3Click(RadioButton3);
  // The captions get the full committed paths, not just the file names that the load buttons show.
  StaticText2->SetCaption(FTexture);
  StaticText1->SetCaption(FImage);
  ComboBox1->SetItemIndex(FTransparency);
  ui::TRadioButton* placement = PlacementButton(FPlacement);
  (placement ? placement : RadioButton7)->SetChecked(true);
}

// RadioButton7 is checked first, so for an image with an unknown placement code the dialog still
// shows left and top. Kinds other than 1 and 2 change only the shared fields set above.
void TBGDialog::PresetDocumentBackground(int kind, int placement, const std::string& path) {
  FPendingStyle = kind;
  FStyle = kind;
  FPlacement = placement;
  ComboBox1->SetItemIndex(0);
  RadioButton7->SetChecked(true);
  if (kind == 1) {
    RadioButton2->SetChecked(true);
    StaticText1->SetCaption("");
    StaticText2->SetCaption(path);
    FPendingTexture = path;
    FPendingImage.clear();
  } else if (kind == 2) {
    RadioButton3->SetChecked(true);
    StaticText1->SetCaption(path);
    StaticText2->SetCaption("");
    FPendingTexture.clear();
    FPendingImage = path;
    if (ui::TRadioButton* button = PlacementButton(placement)) button->SetChecked(true);
  }
}

// Resets both layers to white and fit paper and clears both page captions.
void TBGDialog::PresetNoBackground() {
  FPendingStyle = 0;
  FStyle = 0;
  FPlacement = 0;
  ComboBox1->SetItemIndex(0);
  RadioButton1->SetChecked(true);
  RadioButton4->SetChecked(true);
  StaticText1->SetCaption("");
  StaticText2->SetCaption("");
  FPendingTexture.clear();
  FPendingImage.clear();
}

// The committed style is left alone, so the image becomes the committed style only after OK
// commits pending style 2.
void TBGDialog::PresetImageFile(const std::string& path) {
  StaticText1->SetCaption(path);
  RadioButton3->SetChecked(true);
  RadioButton6->SetChecked(true);
  FPendingStyle = 2;
  FPendingImage = path;
  FImage = path;
}

/*
 * Shows the save options: a track bar for the share of stroke points kept, two boxes for whether
 * other users may open or edit the file, and the expected file size. The controls are built first.
 * Captions are then loaded from the skin folder's "SaveDlg.txt", with the hidden memo's built-in
 * lines handed along, and applied. Each activation rereads the author and the current controls. OK
 * copies the sampling step and permissions to the public fields and sets FConfirmed, which Cancel
 * leaves at 0.
 */
#include "dialogs/SaveDialog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/PenReplay.h"
#include "engine/Settings.h"
#include "platform/shell/ShellFolders.h"
#include "platform/ui/Captions.h"
#include "platform/ui/TextFormat.h"

TSaveStkDlg* SaveStkDlg = nullptr;

namespace {

const std::vector<std::string> kBuiltInLines = {
    "Save Options",
    "Quality of Sampling (Size:%s - %s)",
    "Data Protected",
    "Allow other user to open this file",
    "Allow other user to edit this file",
    "No author information to protect this file",
    "OK",
    "Cancel",
};

constexpr std::size_t kCaptionLines = 8;

// Track bar position p keeps every (4 - p)-th point.
int StepOfPosition(int position) { return 4 - position; }

}  // namespace

TSaveStkDlg::TSaveStkDlg(QWidget* owner) : ui::TForm(owner) {
  // Built first, because the caption loading reads Memo1's lines.
  BuildComponents();
  FExeDir = shell::ProgramFolder();
  FSkinPath = ui::SkinFolderOrEmpty(ReadSetting(TTextSetting::SkinPath, FExeDir));
  FCaptions = ui::LoadCaptionLines(FSkinPath, "SaveDlg.txt", kCaptionLines, Memo1->Lines());
  ApplyCaptions();
  FPermissions = 0xFFFFFFFF;
  FDocument = nullptr;
}

void TSaveStkDlg::BuildComponents() {
  using namespace ui;
  setObjectName("SaveStkDlg");
  SetCaption("Save Options");
  SetFixedClientSize(377, 256);
  SetPosition(TPosition::poScreenCenter);

  OKBtn = new TButton(this, "OK");
  Place(OKBtn, 287, 12, 75, 45);
  OKBtn->SetDefault(true);
  OKBtn->OnClick = [this](QObject* s) { OKBtnClick(s); };
  CancelBtn = new TButton(this, "Cancel");
  Place(CancelBtn, 287, 68, 75, 45);
  CancelBtn->SetCancel(true);
  CancelBtn->ModalResult = mrCancel;

  GroupBox1 = new TGroupBox(this, "");
  Place(GroupBox1, 16, 8, 257, 97);
  TrackBar1 = new TTrackBar(GroupBox1);
  Place(TrackBar1, 24, 32, 201, 33);
  TrackBar1->SetMin(0);
  TrackBar1->SetMax(3);
  TrackBar1->setPageStep(1);
  TrackBar1->SetFrequency(1);
  // Starts at 3, which is step 1 and keeps every point. Position 0 gives step 4, matching the
  // "25%" mark at the bar's left end.
  TrackBar1->SetPosition(3);
  // Connected after the first position, which needs no caption yet.
  TrackBar1->OnChange = [this](QObject* s) { TrackBar1Change(s); };
  struct {
    TLabel** Field;
    const char* Text;
    int X;
  } const marks[] = {{&Label5, "25%", 24}, {&Label4, "33%", 88}, {&Label3, "50%", 144}, {&Label2, "100%", 200}};
  for (const auto& m : marks) {
    *m.Field = new TLabel(GroupBox1, m.Text);
    Place(*m.Field, m.X, 64, 40, 13);
  }

  GroupBox2 = new TGroupBox(this, "Data Protected");
  Place(GroupBox2, 16, 120, 257, 121);
  CheckBox1 = new TCheckBox(GroupBox2, "Allow other user to open this file");
  Place(CheckBox1, 16, 24, 225, 17);
  CheckBox1->SetChecked(true);
  CheckBox2 = new TCheckBox(GroupBox2, "Allow other user to edit this file");
  Place(CheckBox2, 16, 56, 225, 17);
  CheckBox2->SetChecked(true);
  Label1 = new TLabel(GroupBox2, "");
  Place(Label1, 16, 88, 225, 13);
  QFont bold = Label1->font();
  bold.setBold(true);
  Label1->setFont(bold);
  // The warning shown by FormActivate only when no author is set.
  Label1->setStyleSheet("color: #FF0000;");

  // Stays hidden; it only carries kBuiltInLines.
  Memo1 = new TMemo(this);
  Place(Memo1, 0, 0, 10, 10);
  Memo1->SetLines(kBuiltInLines);
  Memo1->hide();
}

void TSaveStkDlg::ApplyCaptions() {
  SetCaption(FCaptions[0]);
  GroupBox2->SetCaption(FCaptions[2]);
  CheckBox1->SetCaption(FCaptions[3]);
  CheckBox2->SetCaption(FCaptions[4]);
  Label1->SetCaption(FCaptions[5]);
  OKBtn->SetCaption(FCaptions[6]);
  CancelBtn->SetCaption(FCaptions[7]);
}

std::string TSaveStkDlg::FormatSize(int bytes) {
  float v = float(bytes);
  char text[64];
  // Thresholds are inclusive: 1024 gives "1024Byte" and 1025 gives "1KB". 1572864 is divided
  // twice, to 1.5, and gives "1.5MB".
  if (v <= 1024) {
    std::snprintf(text, sizeof text, "%.0lfByte", double(v));
  } else if ((v = v / 1024) <= 1024) {
    std::snprintf(text, sizeof text, "%.0lfKB", double(v));
  } else if ((v = v / 1024) <= 1024) {
    std::snprintf(text, sizeof text, "%.1lfMB", double(v));
  } else {
    std::snprintf(text, sizeof text, "%.2lfGB", double(v / 1024));
  }
  return text;
}

void TSaveStkDlg::ShowSizeRange(int step) {
  const int e = FDocument ? FDocument->EstimateFileSize(step) : 0;
  // The file is expected at 40% to 60% of the estimate: an estimate of 100000 gives "39KB" to
  // "59KB". Without a document both ends are "0Byte".
  const std::string low = FormatSize(int(e * 0.4)), high = FormatSize(int(e * 0.6));
  GroupBox1->SetCaption(ui::FillPlaceholders(FCaptions[1], {low, high}));
}

std::uint32_t TSaveStkDlg::PermissionsFromBoxes() const {
  // Bits other than 0 and 1 stay set; with both boxes cleared the result is 0xFFFFFFFC.
  std::uint32_t permissions = 0xFFFFFFFF;
  if (!CheckBox1->Checked()) permissions &= ~std::uint32_t(1);
  if (!CheckBox2->Checked()) permissions &= ~std::uint32_t(2);
  return permissions;
}

void TSaveStkDlg::FormActivate() {
  std::memset(FAuthor, 0, sizeof FAuthor);
  const std::string author = ReadSetting(TTextSetting::Author);
  // At most 255 bytes are copied, so FAuthor always ends in a zero.
  std::memcpy(FAuthor, author.data(), std::min(author.size(), sizeof FAuthor - 1));
  FConfirmed = 0;
  const bool noAuthor = FAuthor[0] == 0;
  Label1->setVisible(noAuthor);
  if (noAuthor) {
    // A file without an author cannot be protected.
    CheckBox1->SetChecked(true);
    CheckBox2->SetChecked(true);
  }
  CheckBox1->setEnabled(!noAuthor);
  CheckBox2->setEnabled(!noAuthor);
  // Read from the bar, which keeps its position from an earlier save.
  FSamplingStep = StepOfPosition(TrackBar1->Position());
  ShowSizeRange(FSamplingStep);
  FPermissions = PermissionsFromBoxes();
}

void TSaveStkDlg::TrackBar1Change(QObject*) { ShowSizeRange(StepOfPosition(TrackBar1->Position())); }

void TSaveStkDlg::OKBtnClick(QObject*) {
  FSamplingStep = StepOfPosition(TrackBar1->Position());
  FPermissions = PermissionsFromBoxes();
  FConfirmed = 1;
  // Outside a modal run the dialog is closed instead; either way FConfirmed tells the caller OK
  // was pressed.
  if (InModalRun())
    SetModalResult(ui::mrOk);
  else
    Close();
}

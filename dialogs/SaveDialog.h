#pragma once
// The save options dialog: how many stroke points go into the file, whether
// other authors may open or edit it, and the range the file's size is
// expected in. Made once at start and kept, so its track bar and boxes keep
// their state from one save to the next.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"

class TPenReplay2;

class TSaveStkDlg : public ui::TForm {
  Q_OBJECT
 public:
  explicit TSaveStkDlg(QWidget* owner = nullptr);

  // Components.
  ui::TButton* OKBtn;
  ui::TButton* CancelBtn;
  ui::TGroupBox* GroupBox1;
  ui::TTrackBar* TrackBar1;
  ui::TLabel* Label5;
  ui::TLabel* Label4;
  ui::TLabel* Label3;
  ui::TLabel* Label2;
  ui::TGroupBox* GroupBox2;
  ui::TCheckBox* CheckBox1;
  ui::TCheckBox* CheckBox2;
  ui::TLabel* Label1;
  ui::TMemo* Memo1;

  // Event handlers.
  void FormActivate() override;
  void TrackBar1Change(QObject* Sender);
  void OKBtnClick(QObject* Sender);

  // The size as the caption shows it: "512Byte", "39KB", "1.5MB", "2.00GB".
  static std::string FormatSize(int bytes);

  std::vector<std::string> FCaptions;
  char FAuthor[256] = {};
  std::string FExeDir;
  std::string FSkinPath;
  TPenReplay2* FDocument = nullptr;  // in: whose file size is estimated
  int FConfirmed = 0;                // out: 1 when OK closed the dialog
  int FSamplingStep = 1;             // out: keep every step-th point
  std::uint32_t FPermissions = 0xFFFFFFFF;  // out

 private:
  void BuildComponents();
  void ApplyCaptions();
  void ShowSizeRange(int step);
  std::uint32_t PermissionsFromBoxes() const;
};

// The dialog made at program start; null until then.
extern TSaveStkDlg* SaveStkDlg;

#pragma once
// The background chooser: white paper, a tiled texture or a picture with a
// placement and a lightening level. It only chooses and remembers; the owner
// reads the committed choice after OK and presets it from opened documents.
#include <string>
#include <vector>

#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Form.h"

class TBGDialog : public ui::TForm {
  Q_OBJECT
 public:
  explicit TBGDialog(QWidget* owner = nullptr);

  // Components.
  ui::TButton* OKBtn;
  ui::TButton* CancelBtn;
  ui::TGroupBox* GroupBox1;
  ui::TRadioButton* RadioButton1;
  ui::TRadioButton* RadioButton2;
  ui::TRadioButton* RadioButton3;
  ui::TPageControl* PageControl1;
  QWidget* TabSheet1;
  ui::TButton* Button2;
  ui::TStaticText* StaticText2;
  QWidget* TabSheet2;
  ui::TButton* Button1;
  ui::TStaticText* StaticText1;
  ui::TLabel* Label1;
  ui::TComboBox* ComboBox1;
  ui::TRadioButton* RadioButton4;
  ui::TRadioButton* RadioButton5;
  ui::TRadioButton* RadioButton6;
  ui::TRadioButton* RadioButton7;
  ui::TMemo* Memo1;
  ui::TOpenDialog OpenDialog1;

  // Event handlers.
  void FormActivate() override;
  void RadioButton1Click(QObject* Sender);
  void RadioButton2Click(QObject* Sender);
  void RadioButton3Click(QObject* Sender);
  void Button2Click(QObject* Sender);
  void Button1Click(QObject* Sender);
  void RadioButton4Click(QObject* Sender);
  void OKBtnClick(QObject* Sender);
  void CancelBtnClick(QObject* Sender);

  // Presets for the owner, while the dialog is not shown.
  void PresetDocumentBackground(int kind, int placement, const std::string& path);
  void PresetNoBackground();
  void PresetImageFile(const std::string& path);

  std::string FExeDir;
  std::string FSkinPath;
  std::string FTextureDir;
  std::string FImageDir;
  int FStyle = 0;             // committed: 0 white, 1 texture, 2 image
  int FPendingStyle = 0;
  int FPendingPlacement = 0;
  std::string FPendingTexture;
  std::string FPendingImage;
  std::string FTexture;       // committed texture file
  std::string FImage;         // committed image file
  int FPlacement = 0;         // committed: 0 fit paper, 1 full, 2 centre, 3 left and top
  int FTransparency = 0;      // committed index: 0 "0 %", 1 "50 %", 2 "75 %"

 private:
  void BuildComponents();
  void BuildImagePage();
  void ApplyCaptions(const std::vector<std::string>& lines);
  void ReadFolders();
  ui::TRadioButton* PlacementButton(int placement) const;
};

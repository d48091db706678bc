#pragma once
// The options form: every setting of the store in one form. Its members
// mirror the settings; each showing reloads them (Undo), the controls edit
// them, and Accept writes them all back in one pass: a setting the user
// left as read is written as the store holds it then, so what another
// program stored while the form was open is kept. Both programs build it
// from this class; the settings program shows three more folder rows.
#include <array>
#include <string>
#include <vector>

#include "dialogs/PasswordMask.h"
#include "engine/Settings.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "platform/ui/ImageControl.h"

// Which program's layout the form is built with.
enum class TCfgLayout { MainProgram, SettingsProgram };

// The replay-rate list's values and the extend-maximum list's values.
inline constexpr int kReplayRates[6] = {1, 2, 3, 4, 6, 10};
inline constexpr int kExMaxValues[7] = {0, 25, 50, 75, 100, 150, 200};
// The entry of the rate list that shows a stored rate (taken unsigned) and
// the entry of the maximum list that shows a stored maximum.
int ReplayRateBand(int rate);
int ExMaxBand(int maximum);

// The shell's folder picker, opening at start when that folder exists.
// False, with chosen empty, when cancelled.
bool BrowseForFolder(const std::string& start, std::string& chosen, const std::string& title);

class TFormCfg : public ui::TForm {
  Q_OBJECT
 public:
  explicit TFormCfg(QWidget* owner = nullptr, TCfgLayout layout = TCfgLayout::MainProgram);

  // Components.
  ui::TGroupBox* GroupBox2;
  ui::TGroupBox* GroupBox3;
  ui::TRadioButton* RadioButton1;
  ui::TRadioButton* RadioButton3;
  ui::TGroupBox* GroupBox4;
  ui::TRadioButton* RadioButton5;
  ui::TRadioButton* RadioButton6;
  ui::TRadioButton* RadioButton7;
  ui::TGroupBox* GroupBox10;
  ui::TImageControl* Image1;
  ui::TGroupBox* GroupBox8;
  ui::TLabel* Label7;
  ui::TTrackBar* TrackBar2;
  ui::TLabel* Label9;
  ui::TButton* Button9;
  ui::TButton* Button10;
  ui::TGroupBox* GroupBox9;
  ui::TLabel* Label10;
  ui::TTrackBar* TrackBar3;
  ui::TLabel* Label11;
  ui::TButton* Button11;
  ui::TGroupBox* GroupBox11;
  ui::TEdit* Edit6;
  ui::TButton* Button12;
  ui::TGroupBox* GroupBox5;
  ui::TRadioButton* RadioButton8;
  ui::TRadioButton* RadioButton9;
  ui::TRadioButton* RadioButton10;
  ui::TGroupBox* GroupBox6;
  ui::TComboBox* ComboBox1;
  ui::TGroupBox* GroupBox7;
  ui::TLabel* Label6;
  ui::TStaticText* StaticText1;
  ui::TTrackBar* TrackBar1;
  ui::TLabel* Label8;
  ui::TComboBox* ComboBox4;
  ui::TCheckBox* CheckBox1;
  ui::TGroupBox* GroupBox1;
  ui::TLabel* Label1;  // skin row
  ui::TEdit* Edit1;
  ui::TButton* Button1;
  ui::TLabel* Label3;  // stamp row
  ui::TEdit* Edit2;
  ui::TButton* Button2;
  ui::TLabel* Label2;  // stroke-file row
  ui::TEdit* Edit3;
  ui::TButton* Button3;
  ui::TLabel* Label4;  // texture row
  ui::TEdit* Edit4;
  ui::TButton* Button7;
  ui::TLabel* Label5;  // background row
  ui::TEdit* Edit5;
  ui::TButton* Button8;
  ui::TButton* Button4;  // Accept
  ui::TButton* Button5;  // Undo
  ui::TButton* Button6;  // Exit
  ui::TMemo* Memo1;      // the built-in caption lines

  // Event handlers.
  void FormActivate() override;
  void Button5Click(QObject* Sender);
  void Button4Click(QObject* Sender);
  void Button6Click(QObject* Sender);
  void Button1Click(QObject* Sender);
  void Button2Click(QObject* Sender);
  void Button3Click(QObject* Sender);
  void Button7Click(QObject* Sender);
  void Button8Click(QObject* Sender);
  void RadioButton1Click(QObject* Sender);
  void RadioButton5Click(QObject* Sender);
  void RadioButton8Click(QObject* Sender);
  void ComboBox1Change(QObject* Sender);
  void ComboBox4Change(QObject* Sender);
  void TrackBar1Change(QObject* Sender);
  void CheckBox1Click(QObject* Sender);
  void Button9Click(QObject* Sender);
  void Button10Click(QObject* Sender);
  void TrackBar3Change(QObject* Sender);
  void Button11Click(QObject* Sender);
  void Button12Click(QObject* Sender);

  // Members, mirroring the settings.
  TNameBuffer FAuthor{};
  TNameBuffer FPassword{};  // plain; stored masked
  TPasswordMask FPasswordMask{};
  bool FAccepted = false;     // set by Accept, cleared at every activation
  bool FPenContour = false;
  bool FSkinChanged = false;  // a skin folder was picked since the last Undo
  int FCursorStyle = 0;
  int FPrintScale = 0;
  int FTabletReverse = 0;
  int FReplayRate = 0;
  int FPenReRatio = 0;
  int FPenExRatio = 0;
  int FPenExMax = 0;
  int FTabletPrsMin = 0;
  int FTabletPrsMax = 0;
  int FTabletPrsGamma = 0;
  std::string FExeDir;
  // "" stands for the program's default folder.
  std::string FSkinPath;
  std::string FStampPath;
  std::string FSavePath;
  std::string FTexturePath;
  std::string FImagePath;

 private:
  // Each setting as the form last read it, before the controls showed it:
  // the password plain, the author and the skin folder as their members
  // took them.
  std::array<int, kIntSettingCount> FReadNumbers{};
  std::array<std::string, kTextSettingCount> FReadTexts;

  void BuildComponents(TCfgLayout layout);
  void BuildTabletGroup();
  void BuildAuthorAndOutputGroups();
  void BuildBrushGroup(TCfgLayout layout);
  void BuildFolderRows(TCfgLayout layout);
  void BuildButtons(TCfgLayout layout);
  void ReadSettings();
  void ReadMembers();
  int ReadNumber(TIntSetting setting);
  std::string ReadText(TTextSetting setting);
  // What Accept writes: the member when the user changed it, else the value
  // stored now.
  int Kept(TIntSetting setting, int member) const;
  std::string Kept(TTextSetting setting, const std::string& member) const;
  void ApplyCaptions(const std::vector<std::string>& lines);
  void ShowSettings();
  void DrawPressureCurve();
  // The shared "Select..." of a folder row; false when nothing was picked.
  bool SelectFolder(std::string& member, const char* subfolder, ui::TLabel* label, ui::TEdit* edit);
};

// The options form of the running program, while it exists.
extern TFormCfg* FormCfg;

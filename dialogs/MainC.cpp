/*
 * Builds the options form for both programs, in a layout chosen at construction, and mirrors each
 * stored setting in a member. Reads go through ReadNumber and ReadText, which also keep each value
 * as read. ShowSettings then sets the controls, whose events update the members. Undo rereads
 * everything, while Accept passes each member through Kept and writes the result. The pressure
 * buttons and the gamma bar redraw a 64 by 64 preview of the curve. Captions come from the skin
 * folder's caption file, or else from the hidden memo's built-in lines.
 */
#include "dialogs/MainC.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "dialogs/LoginDialog.h"
#include "engine/PressureCurve.h"
#include "engine/Settings.h"
#include "platform/shell/ShellFolders.h"
#include "platform/ui/Captions.h"
#include "platform/ui/Dialogs.h"

TFormCfg* FormCfg = nullptr;

namespace {

// The 48 fallback captions, which ApplyCaptions reads by index; entries 16 to 21 are the six
// replay-rate list entries.
const std::vector<std::string> kBuiltInLines = {
    "zUmo 3.0 Option", "Pen tablet setting", "Cursor mapping", "turn 0 deg.", "turn 90 deg.",
    "turn 180 deg.", "turn 270 deg.", "Pen cursor style", "None", "Point", "Pen", "Output pixels",
    "1600% (<= A4)", "3600% (<= A1)", "6400% (>= A1)", "Stroke replay rate", "Slowest", "Slower",
    "Normal", "Fast", "Faster", "Fastest", "Directories setting", "Skin", "Stamp", "Stroke",
    "Select...", "Accept", "Undo", "Exit", "Pen brush setting", "Extend ratio", "Extend maxinum",
    "Show brush contour", "Texture", "Background", "Prs. Mapping", "Prs. Senstive", "High", "Low",
    "Min", "Max", "Prs. Gamma", "High", "Low", "Default", "Author Information", "Change...",
};

constexpr std::size_t kCaptionLines = 48;
constexpr const char* kCaptionFile = "Option01.txt";
constexpr const char* kDefaultText = "<default>";
constexpr const char* kNoAuthorText = "Unregisted";
constexpr TColor kPreviewPen = 255;  // red

// An empty path shows as this placeholder in its edit box, while the member itself stays empty.
std::string OrDefault(const std::string& path) { return path.empty() ? kDefaultText : path; }

// The tag is what the click handlers copy into a member through ui::Tag.
ui::TRadioButton* Radio(QWidget* parent, const char* caption, int tag, int left, int top, int width) {
  auto* button = new ui::TRadioButton(parent, caption, tag);
  ui::Place(button, left, top, width, 17);
  return button;
}

ui::TLabel* Label(QWidget* parent, const char* caption, int left, int top, int width) {
  auto* label = new ui::TLabel(parent, caption);
  ui::Place(label, left, top, width, 13);
  return label;
}

ui::TButton* Button(QWidget* parent, const char* caption, int left, int top, int width, int height) {
  auto* button = new ui::TButton(parent, caption);
  ui::Place(button, left, top, width, height);
  return button;
}

ui::TTrackBar* TrackBar(QWidget* parent, int min, int max, int ticks, int left, int top, int width) {
  auto* bar = new ui::TTrackBar(parent);
  bar->SetMin(min);
  bar->SetMax(max);
  bar->SetFrequency(ticks);
  ui::Place(bar, left, top, width, 25);
  return bar;
}

}  // namespace

// Example: rates 0 and 1 give entry 0, 3 gives entry 2, 5 and 6 give entry 4, and 10 gives entry
// 5. A negative rate becomes a large unsigned value and also lands on entry 5.
int ReplayRateBand(int rate) {
  const auto value = std::uint32_t(rate);
  if (value <= 1) return 0;
  if (value <= 4) return int(value) - 1;
  if (value <= 6) return 4;
  return 5;
}

// A maximum goes to the first list value at or above it. For example, 30 gives entry 2 (50 %),
// anything above 150 gives entry 6 (200 %), and a negative value gives entry 1.
int ExMaxBand(int maximum) {
  if (maximum == 0) return 0;
  for (int band = 1; band < 6; ++band)
    if (maximum <= kExMaxValues[band]) return band;
  return 6;
}

bool BrowseForFolder(const std::string& start, std::string& chosen, const std::string& title) {
  // The picker opens over the program's active window, at start when that
  // folder exists; a choice without a path counts as a cancel.
  return ui::BrowseForFolder(nullptr, start, chosen, title) && !chosen.empty();
}

TFormCfg::TFormCfg(QWidget* owner, TCfgLayout layout) : ui::TForm(owner) {
  BuildComponents(layout);  // Qt paints the preview's group double-buffered
  BuildPasswordMask(FPasswordMask);
  // The pressure preview draws red on white.
  Image1->Canvas().Pen.Color = kPreviewPen;
  Image1->Canvas().Brush.Style = TBrushStyle::bsSolid;
  // Set before ReadSettings, which passes it to the skin-folder read.
  FExeDir = shell::ProgramFolder();
  // The members, the captions from the skin folder they name, the controls.
  ReadSettings();
  // The captions come before ShowSettings because ApplyCaptions refills the rate list and clears
  // its selection.
  ApplyCaptions(ui::LoadCaptionLines(FSkinPath, kCaptionFile, kCaptionLines, Memo1->Lines()));
  ShowSettings();
}

// The constructor's reading: the skin folder as the other dialogs find it,
// where Undo takes it as stored.
void TFormCfg::ReadSettings() {
  ReadMembers();
  FSkinPath = ui::SkinFolderOrEmpty(ReadSetting(TTextSetting::SkinPath, FExeDir));
  // Kept compares the skin member against this folder-tested value, not against the stored text.
  FReadTexts[std::size_t(TTextSetting::SkinPath)] = FSkinPath;
}

// The members that the constructor and Undo read alike.
void TFormCfg::ReadMembers() {
  using I = TIntSetting;
  FCursorStyle = ReadNumber(I::CursorStyle);
  FPrintScale = ReadNumber(I::PrintScale);
  FTabletReverse = ReadNumber(I::TabletReverse);
  FReplayRate = ReadNumber(I::ReplayRate);
  FPenReRatio = ReadNumber(I::PenReRatio);
  FPenExRatio = ReadNumber(I::PenExRatio);
  FPenExMax = ReadNumber(I::PenExMax);
  FPenContour = ReadNumber(I::PenContour) != 0;
  FTabletPrsMin = ReadNumber(I::TabletPrsMin);
  FTabletPrsMax = ReadNumber(I::TabletPrsMax);
  FTabletPrsGamma = ReadNumber(I::TabletPrsGamma);
  // An empty path stands for the default folder.
  FStampPath = ReadText(TTextSetting::StampPath);
  FSavePath = ReadText(TTextSetting::SavePath);
  FTexturePath = ReadText(TTextSetting::TexturePath);
  FImagePath = ReadText(TTextSetting::ImagePath);
}

int TFormCfg::ReadNumber(TIntSetting setting) {
  // The value is kept in FReadNumbers and also returned for the member, so Kept can later tell an
  // edited member from one left as read.
  return FReadNumbers[std::size_t(setting)] = ReadSetting(setting, TSettingsReader::OptionsForm);
}

std::string TFormCfg::ReadText(TTextSetting setting) { return FReadTexts[std::size_t(setting)] = ReadSetting(setting); }

// A member that only its control's own event set (a stored 5 shown as a
// ticked box) differs from what was read and counts as changed: the form
// writes what it showed.
int TFormCfg::Kept(TIntSetting setting, int member) const {
  // Example: a print scale read as 150 and left alone writes whatever the store holds at Accept,
  // while one picked as 200 writes 200. A member edited back to its read value counts as
  // unchanged.
  if (member != FReadNumbers[std::size_t(setting)]) return member;
  return ReadSetting(setting, TSettingsReader::OptionsForm);
}

std::string TFormCfg::Kept(TTextSetting setting, const std::string& member) const {
  // The same rule for text. Undo sets the author and password entries of FReadTexts that this
  // compares with.
  return member != FReadTexts[std::size_t(setting)] ? member : ReadSetting(setting);
}

void TFormCfg::BuildComponents(TCfgLayout layout) {
  setObjectName("FormCfg");
  SetCaption("zUmo 3.0 Option");
  // The settings layout is 85 pixels taller, to make room for its three extra folder rows.
  SetFixedClientSize(579, layout == TCfgLayout::SettingsProgram ? 649 : 564);
  SetPosition(ui::TPosition::poOwnerFormCenter);
  BuildTabletGroup();
  BuildAuthorAndOutputGroups();
  BuildBrushGroup(layout);
  BuildFolderRows(layout);
  BuildButtons(layout);
  // The hidden memo holds the built-in captions, which are the fallback for every caption load.
  Memo1 = new ui::TMemo(this);
  ui::Place(Memo1, 168, 384, 225, 161);
  Memo1->SetLines(kBuiltInLines);
  Memo1->hide();
}

void TFormCfg::BuildTabletGroup() {
  using namespace ui;
  GroupBox2 = new TGroupBox(this, "Pen tablet setting");
  Place(GroupBox2, 8, 8, 345, 257);

  // The tablet's orientation is read at start only; the group stays hidden.
  GroupBox3 = new TGroupBox(GroupBox2, "Cursor mapping");
  Place(GroupBox3, 16, 24, 113, 89);
  // It shares GroupBox4's place, which this hidden group leaves free.
  GroupBox3->hide();
  RadioButton1 = Radio(GroupBox3, "turn 0 deg.", 0, 16, 24, 81);
  RadioButton3 = Radio(GroupBox3, "turn 180 deg.", 1, 16, 56, 89);
  // Both buttons share one handler, which stores the sender's tag, 0 or 1.
  for (TRadioButton* b : {RadioButton1, RadioButton3})
    b->OnClick = [this](QObject* s) { RadioButton1Click(s); };

  GroupBox4 = new TGroupBox(GroupBox2, "Pen cursor style");
  Place(GroupBox4, 16, 24, 97, 89);
  RadioButton5 = Radio(GroupBox4, "None", 0, 16, 24, 73);
  RadioButton6 = Radio(GroupBox4, "Point", 1, 16, 40, 65);
  RadioButton7 = Radio(GroupBox4, "Pen", 2, 16, 56, 65);
  // A first check only; ShowSettings picks the button that matches the member.
  RadioButton5->SetChecked(true);
  for (TRadioButton* b : {RadioButton5, RadioButton6, RadioButton7})
    b->OnClick = [this](QObject* s) { RadioButton5Click(s); };

  GroupBox10 = new TGroupBox(GroupBox2, "Prs. Mapping");
  Place(GroupBox10, 120, 24, 89, 89);
  // 64 by 64, the size DrawPressureCurve draws to.
  Image1 = new TImageControl(GroupBox10, 64, 64);
  Image1->SetBounds(13, 17, 64, 64);

  GroupBox8 = new TGroupBox(GroupBox2, "Prs. Senstive");
  Place(GroupBox8, 16, 120, 313, 57);
  Label7 = Label(GroupBox8, "High", 16, 24, 33);
  TrackBar2 = TrackBar(GroupBox8, 0, 1023, 32, 40, 16, 153);  // moved, then taken by Min or Max
  Label9 = Label(GroupBox8, "Low", 192, 24, 20);
  Button9 = Button(GroupBox8, "Min", 232, 16, 35, 25);
  Button9->OnClick = [this](QObject* s) { Button9Click(s); };
  Button10 = Button(GroupBox8, "Max", 272, 16, 35, 25);
  Button10->OnClick = [this](QObject* s) { Button10Click(s); };

  GroupBox9 = new TGroupBox(GroupBox2, "Prs. Gamma");
  Place(GroupBox9, 16, 184, 313, 57);
  Label10 = Label(GroupBox9, "High", 8, 24, 33);
  Label10->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // Gamma runs from -1024 to 1024; 0 is the value the Default button sets.
  TrackBar3 = TrackBar(GroupBox9, -1024, 1024, 32, 40, 16, 153);
  TrackBar3->OnChange = [this](QObject* s) { TrackBar3Change(s); };
  Label11 = Label(GroupBox9, "Low", 192, 24, 41);
  Button11 = Button(GroupBox9, "Default", 240, 16, 65, 25);
  Button11->OnClick = [this](QObject* s) { Button11Click(s); };
}

void TFormCfg::BuildAuthorAndOutputGroups() {
  using namespace ui;
  GroupBox11 = new TGroupBox(this, "Author Information");
  Place(GroupBox11, 368, 8, 193, 65);
  Edit6 = new TEdit(GroupBox11);
  Place(Edit6, 16, 24, 97, 21);
  Edit6->setReadOnly(true);
  // An edit box paints its base colour: read-only, it takes the face's.
  QPalette face = Edit6->palette();
  face.setColor(QPalette::Base, face.color(QPalette::Window));
  Edit6->setPalette(face);
  Button12 = Button(GroupBox11, "Change...", 120, 24, 59, 25);
  Button12->OnClick = [this](QObject* s) { Button12Click(s); };

  GroupBox5 = new TGroupBox(this, "Output pixels");
  Place(GroupBox5, 368, 80, 193, 105);
  // The tags are the print-scale values themselves and are copied into FPrintScale on click.
  // ShowSettings maps 100 and 150 to their buttons and any other value to the third one.
  RadioButton8 = Radio(GroupBox5, "1600% (<= A4)", 100, 24, 24, 161);
  RadioButton9 = Radio(GroupBox5, "3600% (<= A1)", 150, 24, 48, 161);
  RadioButton10 = Radio(GroupBox5, "6400% (>= A1)", 200, 24, 72, 161);
  RadioButton9->SetChecked(true);
  for (TRadioButton* b : {RadioButton8, RadioButton9, RadioButton10})
    b->OnClick = [this](QObject* s) { RadioButton8Click(s); };

  GroupBox6 = new TGroupBox(this, "Stroke playback rate");
  Place(GroupBox6, 368, 192, 193, 73);
  ComboBox1 = new TComboBox(GroupBox6);
  Place(ComboBox1, 16, 32, 153, 21);
  // Its six entries are added by ApplyCaptions, not here.
  ComboBox1->OnChange = [this](QObject* s) { ComboBox1Change(s); };
}

void TFormCfg::BuildBrushGroup(TCfgLayout layout) {
  using namespace ui;
  // In the settings layout the bar and the row beside it sit 4 pixels higher.
  const int up = layout == TCfgLayout::SettingsProgram ? 4 : 0;
  GroupBox7 = new TGroupBox(this, "Pen brush setting");
  Place(GroupBox7, 8, 272, 553, 89);
  Label6 = Label(GroupBox7, "Extend ratio", 24, 24, 73);
  StaticText1 = new TStaticText(GroupBox7);
  Place(StaticText1, 104, 24, 49, 17);
  StaticText1->SetCaption("0 %");
  TrackBar1 = TrackBar(GroupBox7, 0, 100, 1, 152, 20 - up, 369);
  TrackBar1->OnChange = [this](QObject* s) { TrackBar1Change(s); };
  Label8 = Label(GroupBox7, "Extend maxinum", 24, 56, 97);
  ComboBox4 = new TComboBox(GroupBox7);
  Place(ComboBox4, 128, 52 - up, 145, 21);
  // The entries match kExMaxValues index for index, which ComboBox4Change and ExMaxBand both rely
  // on.
  for (const char* item : {"0 %", "25 %", "50 %", "75 %", "100 %", "150 %", "200 %"}) ComboBox4->AddItem(item);
  ComboBox4->OnChange = [this](QObject* s) { ComboBox4Change(s); };
  CheckBox1 = new TCheckBox(GroupBox7, "");
  Place(CheckBox1, 288, 52 - up, 145, 17);
  CheckBox1->OnClick = [this](QObject* s) { CheckBox1Click(s); };
}

// Five rows of label, edit box and "Select..."; the main program shows only
// the stamp and stroke-file rows, the settings program all five, 32 pixels
// apart.
void TFormCfg::BuildFolderRows(TCfgLayout layout) {
  using namespace ui;
  const bool all = layout == TCfgLayout::SettingsProgram;
  GroupBox1 = new TGroupBox(this, "Directories setting");
  Place(GroupBox1, 8, 368, 553, all ? 193 : 97);
  struct TRow {
    // References to the form's pointer fields, so the loop below assigns those fields directly.
    TLabel*& label;
    TEdit*& edit;
    TButton*& button;
    const char* caption;
    int top;  // of the edit box and button; the label sits 8 lower
    bool shown;
    void (TFormCfg::*click)(QObject*);
  };
  const TRow rows[] = {
      {Label1, Edit1, Button1, "Skin", all ? 24 : 88, all, &TFormCfg::Button1Click},
      {Label3, Edit2, Button2, "Stamp", all ? 56 : 24, true, &TFormCfg::Button2Click},
      {Label2, Edit3, Button3, "Stroke", all ? 88 : 56, true, &TFormCfg::Button3Click},
      {Label4, Edit4, Button7, "Texture", 120, all, &TFormCfg::Button7Click},
      {Label5, Edit5, Button8, "Background", 152, all, &TFormCfg::Button8Click},
  };
  for (const TRow& row : rows) {
    row.label = Label(GroupBox1, row.caption, 24, row.top + 8, 81);
    row.edit = new TEdit(GroupBox1);
    Place(row.edit, 112, row.top, 313, 21);
    row.button = Button(GroupBox1, "Select...", 440, row.top, 89, 25);
    const auto click = row.click;
    // The rows end with this function, so the handler keeps its own copy of the member-function
    // pointer.
    row.button->OnClick = [this, click](QObject* s) { (this->*click)(s); };
    for (QWidget* w : {static_cast<QWidget*>(row.label), static_cast<QWidget*>(row.edit),
                       static_cast<QWidget*>(row.button)})
      w->setVisible(row.shown);
  }
}

void TFormCfg::BuildButtons(TCfgLayout layout) {
  // In the settings layout the buttons sit 88 pixels lower, below the taller folder group.
  const int top = layout == TCfgLayout::SettingsProgram ? 568 : 480;
  Button4 = Button(this, "Accept", 128, top, 113, 33);
  Button4->OnClick = [this](QObject* s) { Button4Click(s); };
  Button5 = Button(this, "Undo", 256, top, 113, 33);
  Button5->OnClick = [this](QObject* s) { Button5Click(s); };
  Button6 = Button(this, "Exit", 456, top, 105, 33);
  Button6->OnClick = [this](QObject* s) { Button6Click(s); };
}

void TFormCfg::ApplyCaptions(const std::vector<std::string>& lines) {
  // Indexes reach 47, so lines must hold at least 48 entries. Entries 4 and 6 go to no control,
  // since only the 0 and 180 degree buttons are built.
  SetCaption(lines[0]);
  GroupBox2->SetCaption(lines[1]);
  GroupBox3->SetCaption(lines[2]);
  RadioButton1->SetCaption(lines[3]);
  RadioButton3->SetCaption(lines[5]);
  GroupBox4->SetCaption(lines[7]);
  RadioButton5->SetCaption(lines[8]);
  RadioButton6->SetCaption(lines[9]);
  RadioButton7->SetCaption(lines[10]);
  GroupBox5->SetCaption(lines[11]);
  RadioButton8->SetCaption(lines[12]);
  RadioButton9->SetCaption(lines[13]);
  RadioButton10->SetCaption(lines[14]);
  GroupBox6->SetCaption(lines[15]);
  ComboBox1->ClearItems();
  for (std::size_t i = 16; i <= 21; ++i) ComboBox1->AddItem(lines[i]);
  // Leaves no entry chosen; ShowSettings and Button1Click choose the entry for FReplayRate
  // afterwards.
  ComboBox1->SetItemIndex(-1);
  GroupBox1->SetCaption(lines[22]);
  Label1->SetCaption(lines[23]);
  Label3->SetCaption(lines[24]);
  Label2->SetCaption(lines[25]);
  for (ui::TButton* b : {Button1, Button2, Button3, Button7, Button8}) b->SetCaption(lines[26]);
  Button4->SetCaption(lines[27]);
  Button5->SetCaption(lines[28]);
  Button6->SetCaption(lines[29]);
  GroupBox7->SetCaption(lines[30]);
  Label6->SetCaption(lines[31]);
  Label8->SetCaption(lines[32]);
  CheckBox1->SetCaption(lines[33]);
  Label4->SetCaption(lines[34]);
  Label5->SetCaption(lines[35]);
  GroupBox10->SetCaption(lines[36]);
  GroupBox8->SetCaption(lines[37]);
  Label7->SetCaption(lines[38]);
  Label9->SetCaption(lines[39]);
  Button9->SetCaption(lines[40]);
  Button10->SetCaption(lines[41]);
  GroupBox9->SetCaption(lines[42]);
  Label10->SetCaption(lines[43]);
  Label11->SetCaption(lines[44]);
  Button11->SetCaption(lines[45]);
  GroupBox11->SetCaption(lines[46]);
  Button12->SetCaption(lines[47]);
}

// Selecting a radio button, moving a bar and ticking the box run their
// events, so a member that no control can show takes the value its control
// shows; the two lists run none and keep the member as read.
void TFormCfg::ShowSettings() {
  // Drawn first, from the members as read, before any control event can change them.
  DrawPressureCurve();
  (FTabletReverse != 0 ? RadioButton3 : RadioButton1)->SetChecked(true);
  (FCursorStyle == 0 ? RadioButton5 : FCursorStyle == 1 ? RadioButton6 : RadioButton7)->SetChecked(true);
  (FPrintScale == 100 ? RadioButton8 : FPrintScale == 150 ? RadioButton9 : RadioButton10)->SetChecked(true);
  // Example: a stored rate of 5 selects entry 4, and the member keeps 5 because the list runs no
  // event.
  ComboBox1->SetItemIndex(ReplayRateBand(FReplayRate));
  TrackBar1->SetPosition(FPenExRatio);
  // The thumb starts at the minimum, and the selection marks the range from minimum to maximum.
  TrackBar2->SetPosition(FTabletPrsMin);
  TrackBar2->SetSelStart(FTabletPrsMin);
  TrackBar2->SetSelEnd(FTabletPrsMax);
  TrackBar3->SetPosition(FTabletPrsGamma);
  ComboBox4->SetItemIndex(ExMaxBand(FPenExMax));
  Edit1->SetText(OrDefault(FSkinPath));
  Edit2->SetText(OrDefault(FStampPath));
  Edit3->SetText(OrDefault(FSavePath));
  Edit4->SetText(OrDefault(FTexturePath));
  Edit5->SetText(OrDefault(FImagePath));
  CheckBox1->SetChecked(FPenContour);
}

// The main window's pressure curve as whole numbers, drawn 64 x 64: raw
// pressure 0, 16, ... 1008 across, the curve value in steps of 16 upwards.
void TFormCfg::DrawPressureCurve() {
  const TPressureCurve curve = PressureCurve(FTabletPrsMin, FTabletPrsMax, FTabletPrsGamma);
  TCanvas& canvas = Image1->Canvas();
  // Runs from -1 to 65 so that the fill covers every pixel of the 64 by 64 image before the curve
  // is drawn.
  canvas.Rectangle(-1, -1, 65, 65);
  canvas.MoveTo(0, 63);
  // Example: at i 63 the code reads curve[1008]; a value of 1008 gives 1008 >> 4 = 63 and is drawn
  // on row 0 at the top, while a value of 0 stays on row 63.
  for (int i = 0; i < 64; ++i) canvas.LineTo(i, 63 - (int(curve[std::size_t(16 * i)]) >> 4));
  Image1->Invalidate();
}

void TFormCfg::FormActivate() {
  // Each showing runs Undo, so the form always opens on the settings as stored.
  Button5Click(nullptr);
  FAccepted = false;
}

void TFormCfg::Button5Click(QObject*) {
  FSkinChanged = false;
  // Cleared whole, so a shorter stored author leaves no tail of an earlier one.
  std::fill(std::begin(FAuthor), std::end(FAuthor), 0);
  BoundedCopy(FAuthor, ReadSetting(TTextSetting::Author));
  RegReadPassword(FPassword, FPasswordMask);
  // These become the read values that Accept compares the author and password with, so a change
  // made through Button12 counts as edited.
  FReadTexts[std::size_t(TTextSetting::Author)] = FAuthor;
  FReadTexts[std::size_t(TTextSetting::Password)] = FPassword;
  Edit6->SetText(FAuthor[0] ? FAuthor : kNoAuthorText);
  ReadMembers();
  FSkinPath = ReadText(TTextSetting::SkinPath);  // as stored, without a folder test
  ShowSettings();
}

void TFormCfg::Button4Click(QObject*) {
  using T = TTextSetting;
  WriteSetting(T::Author, Kept(T::Author, FAuthor));
  // The stored text is already masked: kept, it is copied as it stands.
  if (FPassword != FReadTexts[std::size_t(T::Password)])
    RegWritePassword(FPassword, FPasswordMask);
  else
    WriteSetting(T::Password, ReadSetting(T::Password));
  using I = TIntSetting;
  const std::pair<TIntSetting, int> numbers[] = {
      {I::CursorStyle, FCursorStyle},   {I::PrintScale, FPrintScale},     {I::TabletReverse, FTabletReverse},
      {I::ReplayRate, FReplayRate},     {I::PenReRatio, FPenReRatio},     {I::PenExRatio, FPenExRatio},
      {I::PenExMax, FPenExMax},         {I::PenContour, FPenContour ? 1 : 0},
      {I::TabletPrsMin, FTabletPrsMin}, {I::TabletPrsMax, FTabletPrsMax}, {I::TabletPrsGamma, FTabletPrsGamma},
  };
  // Each pair goes through Kept, so a setting left untouched is rewritten with the store's current
  // value.
  for (const auto& [setting, value] : numbers) WriteSetting(setting, Kept(setting, value));
  // An empty folder stands for the default and leaves the stored one alone.
  const std::pair<TTextSetting, const std::string*> folders[] = {
      {T::SkinPath, &FSkinPath},       {T::StampPath, &FStampPath}, {T::SavePath, &FSavePath},
      {T::TexturePath, &FTexturePath}, {T::ImagePath, &FImagePath},
  };
  for (const auto& [setting, member] : folders) {
    const std::string value = Kept(setting, *member);
    // An unchanged member whose stored value is now empty is also left unwritten.
    if (!value.empty()) WriteSetting(setting, value);
  }
  FAccepted = true;
  Close();
}

void TFormCfg::Button6Click(QObject*) { Close(); }

bool TFormCfg::SelectFolder(std::string& member, const char* subfolder, ui::TLabel* label, ui::TEdit* edit) {
  // An empty member opens the picker at the program's own subfolder; otherwise the picker opens at
  // the member's folder.
  const std::string start = member.empty() ? FExeDir + subfolder : member;
  std::string chosen;
  if (!BrowseForFolder(start, chosen, label->Caption())) return false;
  // Chosen is never empty here, since the wrapper returns false in that case; every picked folder
  // ends up ending in '/'.
  if (chosen.back() != '/') chosen += '/';
  edit->SetText(chosen);
  // The member takes its text back from the box, so it holds exactly what is shown.
  member = edit->Text();
  return true;
}

void TFormCfg::Button1Click(QObject*) {
  if (!SelectFolder(FSkinPath, "Skin/", Label1, Edit1)) return;
  // Only a caption file of exactly 48 lines is taken here; a file that
  // cannot be read leaves the folder picked and the captions as they were.
  std::vector<std::string> lines;
  // Example: a 47-line file fails the length test, so the built-in lines are used while the new
  // folder stays picked.
  const bool fits = ui::LoadLines(FSkinPath + kCaptionFile, lines) && lines.size() == kCaptionLines;
  FSkinChanged = true;
  ApplyCaptions(fits ? lines : Memo1->Lines());
  // ApplyCaptions cleared the rate selection, so the entry is chosen again from the unchanged
  // member.
  ComboBox1->SetItemIndex(ReplayRateBand(FReplayRate));
}

void TFormCfg::Button2Click(QObject*) { SelectFolder(FStampPath, "Stamp/", Label3, Edit2); }
void TFormCfg::Button3Click(QObject*) { SelectFolder(FSavePath, "Save/", Label2, Edit3); }
void TFormCfg::Button7Click(QObject*) { SelectFolder(FTexturePath, "Texture/", Label4, Edit4); }
void TFormCfg::Button8Click(QObject*) { SelectFolder(FImagePath, "Background/", Label5, Edit5); }

// The tag is the one given at the button's creation: 0 or 1 here, 0 to 2 for the cursor style, and
// 100, 150 or 200 for the print scale.
void TFormCfg::RadioButton1Click(QObject* Sender) { FTabletReverse = ui::Tag(Sender); }
void TFormCfg::RadioButton5Click(QObject* Sender) { FCursorStyle = ui::Tag(Sender); }
void TFormCfg::RadioButton8Click(QObject* Sender) { FPrintScale = ui::Tag(Sender); }

void TFormCfg::ComboBox1Change(QObject*) {
  const int i = ComboBox1->ItemIndex();
  // Index -1, which ApplyCaptions sets while refilling the list, leaves the member alone.
  if (i >= 0 && i < 6) FReplayRate = kReplayRates[i];
}

void TFormCfg::ComboBox4Change(QObject*) {
  const int i = ComboBox4->ItemIndex();
  if (i >= 0 && i < 7) FPenExMax = kExMaxValues[i];
}

void TFormCfg::TrackBar1Change(QObject*) {
  FPenExRatio = TrackBar1->Position();
  TrackBar1->SetSelStart(0);
  // A selection from 0 to the position marks the chosen extent on the bar.
  TrackBar1->SetSelEnd(FPenExRatio);
  char text[32];
  std::snprintf(text, sizeof text, "%.2f %%", FPenExRatio * 0.02);
  StaticText1->SetCaption(text);
}

void TFormCfg::CheckBox1Click(QObject*) { FPenContour = CheckBox1->Checked(); }

void TFormCfg::Button9Click(QObject*) {
  // Capped at 1022 so that a maximum one above it still fits the bar's 1023. Example: position
  // 1023 gives a minimum of 1022 and, if the maximum was 1022 or less, a maximum of 1023.
  FTabletPrsMin = std::min(TrackBar2->Position(), 1022);
  if (FTabletPrsMax <= FTabletPrsMin) {
    FTabletPrsMax = FTabletPrsMin + 1;
    TrackBar2->SetSelEnd(FTabletPrsMax);
  }
  TrackBar2->SetSelStart(FTabletPrsMin);
  DrawPressureCurve();
}

void TFormCfg::Button10Click(QObject*) {
  // At least 1, so that a minimum one below it is not negative. Position 0 gives a maximum of 1
  // and, where needed, a minimum of 0.
  FTabletPrsMax = std::max(TrackBar2->Position(), 1);
  if (FTabletPrsMin >= FTabletPrsMax) {
    FTabletPrsMin = FTabletPrsMax - 1;
    TrackBar2->SetSelStart(FTabletPrsMin);
  }
  TrackBar2->SetSelEnd(FTabletPrsMax);
  DrawPressureCurve();
}

void TFormCfg::TrackBar3Change(QObject*) {
  FTabletPrsGamma = TrackBar3->Position();
  DrawPressureCurve();
}

void TFormCfg::Button11Click(QObject*) {
  // Restores the full 0 to 1023 range and gamma 0, both on the members and on the bars.
  FTabletPrsMin = 0;
  TrackBar2->SetPosition(0);
  TrackBar2->SetSelStart(0);
  FTabletPrsMax = 1023;
  TrackBar2->SetSelEnd(1023);
  FTabletPrsGamma = 0;
  TrackBar3->SetPosition(0);
  DrawPressureCurve();
}

void TFormCfg::Button12Click(QObject*) {
  // The dialog is owned here and destroyed when this method returns, after its fields have been
  // read.
  auto dialog = std::make_unique<TLoginDlg>(this);
  dialog->FMode = 1;  // change: its OK stores nothing, Accept does
  dialog->ShowModal();
  // A cancelled dialog leaves FAuthor, FPassword and the shown author as they were.
  if (dialog->FConfirmed != 0) {
    BoundedCopy(FAuthor, dialog->FAuthor);
    BoundedCopy(FPassword, dialog->FPassword);
    Edit6->SetText(FAuthor);
  }
}

// The main window's life: construction in its fixed order, activation and
// deactivation, the repaint timer, the cursor style, resizing and the order
// of destruction.
#include "mainwin/MainB.h"

#include <QCursor>
#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>
#include <cmath>

#include "dialogs/BGDlg.h"
#include "dialogs/LoginDialog.h"
#include "engine/CodecLibrary.h"
#include "engine/FuzzyLine.h"
#include "engine/Settings.h"
#include "engine/SettingsStore.h"
#include "mainwin/MessageList.h"
#include "mainwin/SkinLayout.h"
#include "mainwin/WintabLibrary.h"
#include "platform/shell/ShellFolders.h"
#include "platform/ui/Application.h"
#include "platform/ui/Cursors.h"

TZumo3Win* Zumo3Win = nullptr;

namespace {

// Truncation toward zero of value / 1024, as the stored offsets are kept.
std::int32_t OffsetFromSetting(int value) { return std::int32_t(std::trunc(double(value) * (1.0 / 1024))); }

// A library the program cannot run without: its loader's text, then the end.
void EndWithMessage(const char* text) {
  ui::ShowMessage(text ? text : "");
  throw EProgramEnd{0};
}

}  // namespace

TZumo3Win::TZumo3Win(QWidget* owner) : ui::TForm(owner) {
  Zumo3Win = this;
  try {
    Construct();
  } catch (...) {
    // A window that was not finished leaves nothing pointing at it.
    ui::SetApplicationMessageHook(nullptr);
    UnhookControls();
    ReleaseHotKeyAtoms();
    Zumo3Win = nullptr;
    throw;
  }
}

// The construction in its fixed order, phase by phase: each phase needs
// what the ones before it made.
void TZumo3Win::Construct() {
  BuildComponents();
  // Without the codec library nothing else happens, not even the author dialog.
  if (LoadCodecLibrary() == 0) EndWithMessage(GetCodecErrorText());
  StartView();
  CreateHelpers();
  const bool reversed = ReadAuthorAndSettings();
  ArrangePanels();
  LoadSkin();
  PreparePanels();
  CreatePaper();
  // Without the tablet library the program ends after the first-use dialog.
  if (LoadWintabLibrary() == 0) EndWithMessage(GetWintabErrorText());
  // The roads in: pen packets, hot keys, and the tablet context made ready.
  HookTabletPanel(reversed);
  ui::SetApplicationMessageHook([this](ui::TMessage& m, bool& handled) { AppMessage(m, handled); });
  PrepareTabletContext();
  SetStartState();
  // Last: pen packets may come from here on.
  OpenTabletContext();
}

// The screen's size, and the view at zoom 1 over the paper's top left.
void TZumo3Win::StartView() {
  ReadScreenSize();
  FOriginX = FOriginY = 0.0f;
  FZoom = 1.0f;
  FZoomRect[0] = 0, FZoomRect[1] = 0, FZoomRect[2] = 256, FZoomRect[3] = 180;
  FBackKind = 0;
  FZoomIndex = 0;
  FTool = 0;
}

// What the window holds before it reads a setting: the hot-key atoms, the
// background chooser, an empty message list, a straight pressure curve and
// the program's folder.
void TZumo3Win::CreateHelpers() {
  AddHotKeyAtoms();
  ControlPanel->resize(ControlPanel->width(), 130);
  FBGDialog = std::make_unique<TBGDialog>(this);
  FMessages = std::make_unique<TStringList>();
  for (int i = 0; i < 1024; ++i) FPressureCurve[i] = float(i);
  FExeDir = shell::ProgramFolder();
}

// The author, asked for on first use, then the settings and the pressure
// curve built from them. Returns whether the tablet is turned, which only
// the start reads.
bool TZumo3Win::ReadAuthorAndSettings() {
  // From here on settings are written (the first-use author among them).
  SetSettingsFailureReport([](const std::string& text) { ui::ShowMessage(text); });
  SetFolderFailureReport([](const std::string& text) { ui::ShowMessage(text); });
  const bool reversed = ReadSetting(TIntSetting::TabletReverse, TSettingsReader::Program) != 0;
  std::fill(std::begin(FAuthor), std::end(FAuthor), 0);
  std::fill(std::begin(FPassword), std::end(FPassword), 0);
  BuildPasswordMask(FPasswordMask);
  FieldCopy(FAuthor, ReadSetting(TTextSetting::Author));  // all of its 256 bytes
  RegReadPassword(FPassword, FPasswordMask);
  if (FAuthor[0] == 0) AskFirstAuthor();
  ReadSettings();
  BuildPressureCurve();
  return reversed;
}

// The pop-ups over the control panel, the brush chooser, the first ink, the
// cursors and the panels' canvases.
void TZumo3Win::ArrangePanels() {
  PlacePanels();
  DrawBrushChooser();
  FInkFamily = 0;
  FInkShade = 0;
  InstallCursors();
  PlacePopUps();
  CreateCanvases();
}

// The skin: its bitmaps, the message list with the file dialogs' texts, the
// panel pictures and the shade pictures.
void TZumo3Win::LoadSkin() {
  CreateSkinBitmaps();
  LoadMessages();
  LoadSkinPictures("GridPanel.bmp");
  TakeShadePictures();
}

// The panels' own procedures, the writing panel's height, and what is drawn
// once: the calibration target and the grid chooser's pens.
void TZumo3Win::PreparePanels() {
  SavePanelProcedures();
  TabletPanel->resize(TabletPanel->width(), 718);  // Qt paints double-buffered
  DrawCalibrationTarget();
  ImgGrid->Canvas().Pen.Color = clBlack;
  ImgGridSelect->Canvas().Brush.Style = TBrushStyle::bsClear;
  ImgGridSelect->Canvas().Font.Bold = true;
  ImgGridSelect->Canvas().Pen.Color = clBlack;
}

// The ink's state, the renderers, the layers and the two documents; nothing
// is drawn yet.
void TZumo3Win::CreatePaper() {
  FCalibrating = false;
  FMaxRadius = 10.0f;
  FInkColor = 0;
  FStrokeUnfinished = false;
  FRepaintNeeded = false;
  CreateRenderers();
  CreateLayers();
  FDocument = std::make_unique<TPenReplay2>(ImgA->Width(), ImgA->Height());
  FSampleRenderer = std::make_unique<TFuzzyLine>(FSampleLayer.get());
  FSampleOverviewRenderer = std::make_unique<TFuzzyLine>(FOverviewSampleLayer.get());
  FSampleDocument = std::make_unique<TPenReplay2>(ImgA->Width(), ImgA->Height());
}

// A run starts writing, with no replay, stamp, copybook or grid shown, the
// grid in use and its chooser set, and the grid layer composed.
void TZumo3Win::SetStartState() {
  FWritingEnabled = true;
  FReplaying = false;
  FPlacingStamp = false;
  FSampleShown = false;
  FGridShown = false;
  FZoomPanelOpen = true;
  FBackTempFile = false;
  FZoomDragging = false;
  FZoomShapeMoving = false;
  SetGridInUse();
  SetUpGridChooser();
  FOutWidth = 1024;
  FOutHeight = 718;
  ControlPanel->hide();
  RenderGridOverlay();
}

TZumo3Win::~TZumo3Win() {
  // The hook, the hot keys and the replaced window procedures point at this
  // window; they go with it. The controls outlive this body and still get
  // events while the form is torn down.
  ui::SetApplicationMessageHook(nullptr);
  SetSettingsFailureReport(nullptr);
  SetFolderFailureReport(nullptr);
  UnregisterHotKeys();
  UnhookControls();
  FreeWintabLibrary();  // the context is not closed before
  FPaperRenderer.reset();
  FOverviewRenderer.reset();
  FDocument.reset();
  FSampleRenderer.reset();
  FSampleOverviewRenderer.reset();
  FSampleDocument.reset();
  FMessages.reset();
  FBGDialog.reset();
  ReleaseHotKeyAtoms();
  FreeOwnedPictures();
  FreeCodecLibrary();  // last, as it was bound first
  if (Zumo3Win == this) Zumo3Win = nullptr;
}

void TZumo3Win::AskFirstAuthor() {
  auto dialog = std::make_unique<TLoginDlg>(this);
  dialog->FMode = 0;
  dialog->ShowModal();
  if (dialog->FConfirmed != 0) {
    BoundedCopy(FAuthor, dialog->FAuthor);
    BoundedCopy(FPassword, dialog->FPassword);
  }
}

void TZumo3Win::ReadSettings() {
  constexpr auto at = TSettingsReader::Program;
  FCursorStyle = ReadSetting(TIntSetting::CursorStyle, at);
  FPrintScale = float(ReadSetting(TIntSetting::PrintScale, at) * 0.01);
  ReadSetting(TIntSetting::BitmapScale, at);  // read without effect
  FSkinPath = ReadSetting(TTextSetting::SkinPath, FExeDir);
  FSavePath = ReadSetting(TTextSetting::SavePath, FExeDir);
  FStampPath = ReadSetting(TTextSetting::StampPath, FExeDir);
  FReplayRate = ReadSetting(TIntSetting::ReplayRate, at);
  FTabletOffsetX = OffsetFromSetting(ReadSetting(TIntSetting::TabletOffsetX, at));
  FTabletOffsetY = OffsetFromSetting(ReadSetting(TIntSetting::TabletOffsetY, at));
  ReadPenSettings(at);
}

// The pen's settings, read alike at start and after the options form, each
// with its own defaults.
void TZumo3Win::ReadPenSettings(TSettingsReader at) {
  FExRatio = float(1 + ReadSetting(TIntSetting::PenExRatio, at) * 0.0002);
  FExRatioHalf = (FExRatio - 1) * 0.5f + 1;
  ReadSetting(TIntSetting::PenExMax, at);  // read without effect
  FPenContour = ReadSetting(TIntSetting::PenContour, at) != 0;
  FPrsMin = ReadSetting(TIntSetting::TabletPrsMin, at);
  FPrsMax = ReadSetting(TIntSetting::TabletPrsMax, at);
  FPrsGamma = ReadSetting(TIntSetting::TabletPrsGamma, at);
}

// The shade panels lie over the control panel's ink buttons and the brush
// chooser just above them, wherever the control panel sits; placing them
// from the screen height put them there on a 768-pixel screen only.
void TZumo3Win::PlacePanels() {
  const int t = ControlPanel->y() + 28;
  for (TPanel* p : {PanelBlack, PanelRed, PanelYellow}) p->move(p->x(), t);
  PenWPanel->move(PenWPanel->x(), t - PenWPanel->height());
}

void TZumo3Win::PlacePopUps() {
  ControlPanel->hide();
  ControlPanel->setGeometry(0, 638, 1024, ControlPanel->height());
  ZoomPanel->hide();
  ZoomPanel->setGeometry(1022 - ZoomPanel->width(), 638 - 228, ZoomPanel->width(), 228);
  GridPanel->hide();
  GridPanel->move(1022 - GridPanel->width(), 638 - GridPanel->height());
}

void TZumo3Win::CreateCanvases() {
  FControlPanelCanvas = std::make_unique<TControlCanvas>(ControlPanel);
  FPlayPanelCanvas = std::make_unique<TControlCanvas>(PlayPanel);
  FZoomPanelCanvas = std::make_unique<TControlCanvas>(ZoomPanel);
  FGridPanelCanvas = std::make_unique<TControlCanvas>(GridPanel);
  FGridPanelCanvas->Brush.Style = TBrushStyle::bsClear;
  FGridPanelCanvas->BoldFont = true;
}

void TZumo3Win::TakeShadePictures() {
  for (int s = 0; s < 6; ++s) FShadePictures[0][s] = ImageB[s]->Picture();
  for (int s = 0; s < 5; ++s) FShadePictures[1][s] = ImageR[s]->Picture();
  for (int s = 0; s < 5; ++s) FShadePictures[2][s] = ImageY[s]->Picture();
}

void TZumo3Win::SavePanelProcedures() {
  FOldControlPanelWndProc = ControlPanel->WindowProc ? ControlPanel->WindowProc : ControlPanel->DefaultWndProc();
  ControlPanel->WindowProc = [this](ui::TMessage& m) { ControlPanelWndProc(m); };
  FOldPlayPanelWndProc = PlayPanel->WindowProc ? PlayPanel->WindowProc : PlayPanel->DefaultWndProc();
  PlayPanel->WindowProc = [this](ui::TMessage& m) { PlayPanelWndProc(m); };
  FOldZoomPanelWndProc = ZoomPanel->WindowProc ? ZoomPanel->WindowProc : ZoomPanel->DefaultWndProc();
  ZoomPanel->WindowProc = [this](ui::TMessage& m) { ZoomPanelWndProc(m); };
  FOldGridPanelWndProc = GridPanel->WindowProc ? GridPanel->WindowProc : GridPanel->DefaultWndProc();
  GridPanel->WindowProc = [this](ui::TMessage& m) { GridPanelWndProc(m); };
}

void TZumo3Win::CreateRenderers() {
  FPaperRenderer = std::make_unique<TFuzzyLine>(static_cast<TImage*>(ImgA));
  FPaperRenderer->LoadFromTarget();
  FOverviewRenderer = std::make_unique<TFuzzyLine>(static_cast<TImage*>(ImgZoom));
  FOverviewRenderer->LoadFromTarget();
}

void TZumo3Win::CreateLayers() {
  const TBitmap& view = *ImgA->Picture();
  const TBitmap& overview = *ImgZoom->Picture();
  FBackLayer = std::make_unique<TBitmap>(view);
  FBackImage.reset();
  FGridLayer = std::make_unique<TBitmap>(view);
  FSampleLayer = std::make_unique<TBitmap>(view);
  FOverviewBackLayer = std::make_unique<TBitmap>(overview);
  FOverviewGridLayer = std::make_unique<TBitmap>(overview);
  FOverviewSampleLayer = std::make_unique<TBitmap>(overview);
}

void TZumo3Win::HookTabletPanel(bool reversed) {
  FOldTabletWndProc = TabletPanel->WindowProc ? TabletPanel->WindowProc : TabletPanel->DefaultWndProc();
  if (reversed)
    TabletPanel->WindowProc = [this](ui::TMessage& m) { TabletPanelWndProcReversed(m); };
  else
    TabletPanel->WindowProc = [this](ui::TMessage& m) { TabletPanelWndProc(m); };
}

void TZumo3Win::UnhookControls() {
  for (TWinControl* c : std::initializer_list<TWinControl*>{TabletPanel, ControlPanel, PlayPanel, ZoomPanel, GridPanel})
    if (c) c->WindowProc = nullptr;
}

void TZumo3Win::SetGridInUse() {
  FGridCellW = 250;
  FGridCellH = FGridCellW;
  FGridCols = 1000 / FGridCellW;
  FGridRows = 700 / FGridCellH;
  FGridLeft = (1022 - FGridCols * FGridCellW) >> 1;
  FGridTop = (718 - FGridRows * FGridCellH) >> 1;
  FSplitCols = true;
  FSplitRows = true;
}

void TZumo3Win::SetUpGridChooser() {
  ImgGridSelect->Canvas().Draw(102, 0, *FBmpGridTrackA);
  ImgGridSelect->Canvas().Draw(102, 0, *FBmpGridTrackB);
  FPreset = 2;
  for (int i = 0; i < 20; ++i) {
    const TGridPreset p = GridPreset(i);
    FPresetCellW[i] = p.Cell;
    FPresetCellH[i] = p.Cell;
    FPresetCols[i] = p.Cols;
    FPresetRows[i] = p.Rows;
    FPresetLeft[i] = p.Left;
    FPresetTop[i] = p.Top;
  }
  FPresetScrolling = false;
}

void TZumo3Win::FreeOwnedPictures() {
  for (auto* layer : {&FBackLayer, &FBackImage, &FGridLayer, &FSampleLayer, &FOverviewBackLayer,
                      &FOverviewGridLayer, &FOverviewSampleLayer})
    layer->reset();
  for (auto* bitmap : SkinBitmaps()) bitmap->reset();
  FControlPanelCanvas.reset();
  FPlayPanelCanvas.reset();
  FZoomPanelCanvas.reset();
  FGridPanelCanvas.reset();
}

void TZumo3Win::FormActivate() {
  FReplaying = false;  // a running replay ends
  Timer2->stop();
  FPlacingStamp = false;
  ControlPanel->hide();
  ZoomPanel->hide();
  GridPanel->hide();
  FWritingEnabled = true;
  Timer1->start();
  RegisterHotKeys();
}

void TZumo3Win::FormDeactivate() {
  FWritingEnabled = false;
  Timer1->stop();
  UnregisterHotKeys();
}

void TZumo3Win::Timer1Timer(TObject*) {
  if (!FRepaintNeeded) return;
  FRepaintNeeded = false;
  ImgA->Repaint();
  ImgZoom->Repaint();
}

void TZumo3Win::SetCursorStyleExecute(TObject* Sender) {
  TabletPanel->setCursor(ui::ScreenCursor(kNoCursor + ui::Tag(Sender)));
}

void TZumo3Win::FormResize() {
  PanelProgress->move((width() - PanelProgress->width()) / 2, (height() - PanelProgress->height()) / 2);
}

void TZumo3Win::resizeEvent(QResizeEvent* e) {
  AlignControls();
  ui::TForm::resizeEvent(e);
}

#pragma once
// The calligraphy main window. One class spread over several files by area:
// life cycle (MainB.cpp), resources and hot keys (Resources.cpp), tablet
// input (TabletInput.cpp), paper view (PaperView.cpp), navigation and replay
// (Navigation.cpp), calibration (Calibration.cpp), the skinned panels
// (Panels.cpp), the grid chooser (GridChooser.cpp), stamps (Stamps.cpp) and
// the paper background (PaperBackground.cpp).
#include <QTimer>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/PasswordMask.h"
#include "engine/PenReplay.h"
#include "engine/PlaybackIndex.h"
#include "engine/Settings.h"
#include "mainwin/Controls.h"
#include "mainwin/PenMath.h"
#include "mainwin/SkinLayout.h"
#include "mainwin/ViewMath.h"
#include "platform/graphics/Bitmap.h"
#include "platform/shell/RunFolder.h"
#include "platform/tablet/Tablet.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Form.h"

class QCursor;
class TFuzzyLine;
namespace ui {
class TPrinter;
}
class TBGDialog;
class TStringList;

// Screen cursor numbers of the three cursors.
inline constexpr int kNoCursor = 100;
inline constexpr int kDotCursor = 101;
inline constexpr int kPenCursor = 102;

// Thrown where the program must end at once (a library that cannot be
// bound), after its message was shown; WinMain returns Code.
struct EProgramEnd {
  int Code = 0;
};

// A file as the system knows it, whichever path or link names it.
struct TFileIdentity {
  std::uint64_t Device = 0, Inode = 0;
  bool operator==(const TFileIdentity&) const = default;
};

class TZumo3Win : public ui::TForm {
 public:
  explicit TZumo3Win(QWidget* owner = nullptr);
  ~TZumo3Win() override;

  // --- components
  TScrollBox* TabletPanel = nullptr;
  TImageControl* ImgTmp = nullptr;
  TImageControl* ImgA = nullptr;
  TImageControl* ImgStamp = nullptr;
  TPanel* PlayPanel = nullptr;
  ui::TTrackBar* PlayerBar = nullptr;
  TPanel* ControlPanel = nullptr;
  ui::TGroupBox* GroupBox5 = nullptr;
  ui::TRadioButton* RadioButton7 = nullptr;
  ui::TRadioButton* RadioButton8 = nullptr;
  ui::TRadioButton* RadioButton9 = nullptr;
  ui::TCheckBox* CheckBox2 = nullptr;
  ui::TButton* Button1 = nullptr;
  TPanel* PanelBlack = nullptr;
  TImageControl* ImageB[6] = {};  // ImageB0 .. ImageB5
  TPanel* PanelRed = nullptr;
  TImageControl* ImageR[5] = {};  // ImageR0 .. ImageR4
  TPanel* PanelYellow = nullptr;
  TImageControl* ImageY[5] = {};  // ImageY0 .. ImageY4
  TPanel* ZoomPanel = nullptr;
  ui::TRadioButton* RadioButton1 = nullptr;
  ui::TRadioButton* RadioButton2 = nullptr;
  ui::TRadioButton* RadioButton3 = nullptr;
  ui::TRadioButton* RadioButton4 = nullptr;
  TPanel* Panel1 = nullptr;
  TImageControl* ImgZoom = nullptr;
  TShape* ShapeZoom = nullptr;
  TPanel* PenWPanel = nullptr;
  TScrollBox* ScrollBox1 = nullptr;
  TImageControl* ImagePW = nullptr;
  TPanel* PanelProgress = nullptr;
  QLabel* ProgressMsg = nullptr;
  QProgressBar* ProgressBar1 = nullptr;
  TPanel* GridPanel = nullptr;
  TPanel* Panel3 = nullptr;
  TImageControl* ImgGrid = nullptr;
  TPanel* Panel2 = nullptr;
  TImageControl* ImgGridSelect = nullptr;
  QTimer* Timer1 = nullptr;
  QTimer* Timer2 = nullptr;
  ui::TSaveDialog DataSaveDialog{this};
  ui::TOpenDialog DataOpenDialog{this};
  ui::TOpenDialog OpenSampleDialog{this};
  ui::TSaveDialog SavePicDialog{this};
  TPrintDialog PrintDialog;

  // --- actions (ActionList1)
  TAction ActExit, WriteClear, WriteCenterCheck, SetCursorStyle;
  TAction GotoFirst, GotoLast, GotoPrev, GotoNext, GotoPoint, DataPlay, DataStop;
  TAction DataSave, DataOpen, OpenWordGND, AddStamp, SaveStamp, SavePic, PrintPic;
  TAction NewPaper, CallOption, ShowControl;

  // --- life cycle
  void Timer1Timer(TObject* Sender);
  void SetCursorStyleExecute(TObject* Sender);

  // --- resources and hot keys
  void LoadSkinPictures(const std::string& lastFile);
  void RegisterHotKeys();
  void UnregisterHotKeys();
  void AppMessage(ui::TMessage& message, bool& handled);

  // --- tablet input
  void BuildPressureCurve();
  // The primary screen's size in pixels and in 1/1024 pixels.
  void ReadScreenSize();
  void UpdateWritingArea();
  void TabletPanelResize(TObject* Sender);
  // Steps 1 to 5 of the context set-up: default context, options, packet
  // data, extents and writing area.
  void PrepareTabletContext();
  // Step 6: opens the context on TabletPanel, enabled.
  void OpenTabletContext();
  void TabletPanelWndProc(ui::TMessage& message);
  void TabletPanelWndProcReversed(ui::TMessage& message);

  // --- paper view
  void RenderBackground();
  void RenderSample();
  void RenderGridOverlay();
  void RedrawPaper();
  void RestorePaper();
  void DrawItem(TVEXAPenData* item);
  void RadioButton1Click(TObject* Sender);
  void ImgZoomMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void ImgZoomMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void ImgZoomMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void ShapeZoomMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void ShapeZoomMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void ShapeZoomMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

  // --- navigation and replay
  void WriteClearExecute(TObject* Sender);
  void GotoFirstExecute(TObject* Sender);
  void GotoLastExecute(TObject* Sender);
  void GotoPrevExecute(TObject* Sender);
  void GotoNextExecute(TObject* Sender);
  void GotoPointExecute(TObject* Sender);
  void DataPlayExecute(TObject* Sender);
  void DataStopExecute(TObject* Sender);
  void Timer2Timer(TObject* Sender);

  // --- calibration
  void WriteCenterCheckExecute(TObject* Sender);
  void ImgTmpClick(TObject* Sender);
  // The cross target with message line 0, drawn once into ImgTmp.
  void DrawCalibrationTarget();

  // --- command line and settings reload (CommandLine.cpp)
  void CallOptionExecute(TObject* Sender);

  // --- picture export, close-time output and printing (PictureExport.cpp,
  // Printing.cpp)
  void SavePicExecute(TObject* Sender);
  void WritePicture(const std::string& path, bool asJpeg);
  void PrintPicExecute(TObject* Sender);
  void PrintPicture(ui::TPrinter* printer);

  // --- stamps (Stamps.cpp); AddStampExecute, SaveStampExecute there and
  // NewPaperExecute (PaperBackground.cpp) are declared with the commands
  // the panels run, below
  void ImgStampClick(TObject* Sender);
  void ImgStampMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);

  // --- skinned panels (Panels.cpp)
  void ControlPanelWndProc(ui::TMessage& message);
  void PlayPanelWndProc(ui::TMessage& message);
  void ZoomPanelWndProc(ui::TMessage& message);
  void PaintInkButtons();
  void PaintGridCheck();
  void PaintPenPreview();
  void PaintPlayBar();
  void PaintZoomButtons();
  void ControlPanelMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void PlayPanelMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void ZoomPanelMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void ImagePWMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void ImageB0Click(TObject* Sender);
  void ImageR0Click(TObject* Sender);
  void ImageY0Click(TObject* Sender);
  void Button1Click(TObject* Sender);
  void ShowControlExecute(TObject* Sender);
  void ImgAMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);

  // --- grid chooser (GridChooser.cpp)
  void ToggleGridChooser();
  void GridPanelWndProc(ui::TMessage& message);
  void PaintGridPanel();
  void PaintGridPresetList();
  void GridPanelMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void ImgGridSelectMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void ImgGridSelectMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void ImgGridSelectMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

  // --- stroke-file commands (StrokeFileCommands.cpp)
  void DataSaveExecute(TObject* Sender);
  void DataOpenExecute(TObject* Sender);
  void OpenWordGNDExecute(TObject* Sender);
  // The message of a reading result of that document; 0 shows none.
  void ShowLoadResult(TPenReplay2* document, int result);
  // What a freshly read document may become, with the message of a refusal
  // or of view only: another author's file may be refused, or shown for
  // viewing only (never a sample).
  enum class TOwnership { kEditable, kViewOnly, kRefused };
  TOwnership ApplyOwnershipRule(const TPenReplay2& document, bool sample);
  // FDocument's background into the window and the background chooser.
  void TakeDocumentBackground();
  // Offers the grid stored in a freshly read FDocument or FSampleDocument;
  // the caller renders the layers after it.
  void OfferStoredGrid(TPenReplay2* document);
  // Writes FBackImage as the file the background chooser shows for an
  // opened file's picture; its path, or "" when it cannot be written.
  std::string WriteBackgroundCopy();

  // --- stamps (Stamps.cpp) and the paper background (PaperBackground.cpp)
  void AddStampExecute(TObject* Sender);
  void SaveStampExecute(TObject* Sender);
  void NewPaperExecute(TObject* Sender);

 protected:
  void FormActivate() override;
  void FormDeactivate() override;
  void FormResize() override;
  // The create event processes the command line (CommandLine.cpp).
  void FormCreate() override;
  void resizeEvent(QResizeEvent* e) override;
  // Never refuses: deletes the temporary background picture and writes the
  // close-time stroke file and picture.
  bool FormCloseQuery() override;

 private:
  friend struct TZumo3WinAccess;  // window tests

  // construction (MainB.cpp, FormLayout.cpp): the phases in their order,
  // then their parts
  void Construct();
  void StartView();
  void CreateHelpers();
  bool ReadAuthorAndSettings();
  void ArrangePanels();
  void LoadSkin();
  void PreparePanels();
  void CreatePaper();
  void SetStartState();
  void BuildComponents();
  void BuildShadePanels();
  void BuildZoomPanel();
  void BuildGridPanel();
  void BuildActions();
  void AlignControls();
  void AskFirstAuthor();
  void ReadSettings();
  void ReadPenSettings(TSettingsReader at);
  void PlacePanels();
  void PlacePopUps();
  void CreateCanvases();
  void TakeShadePictures();
  void SavePanelProcedures();
  void CreateRenderers();
  void CreateLayers();
  void HookTabletPanel(bool reversed);
  // Gives the controls their own procedures back (destruction).
  void UnhookControls();
  void SetGridInUse();
  void SetUpGridChooser();
  void FreeOwnedPictures();
  // resources (Resources.cpp)
  void AddHotKeyAtoms();
  void ReleaseHotKeyAtoms();
  void InstallCursors();
  void CreateSkinBitmaps();
  void LoadMessages();
  // The 22 skin bitmap fields in the order of the skin picture table.
  std::vector<std::unique_ptr<TBitmap>*> SkinBitmaps();

  // --- fields, in their declared order
  char FAuthor[256] = {};
  char FPassword[256] = {};
  std::uint8_t FPasswordMask[255] = {};
  std::int32_t FViewOnly = 0;
  std::string FExeDir;
  std::int32_t FScreenWidth = 0, FScreenHeight = 0;
  std::int32_t FScreenWidthFixed = 0, FScreenHeightFixed = 0;
  float FOriginX = 0.0f, FOriginY = 0.0f;
  float FZoom = 1.0f;
  std::int32_t FZoomRect[4] = {0, 0, 256, 180};
  // Owned by the screen cursor table (ui::SetScreenCursor).
  QCursor* FPenCursor = nullptr;
  QCursor* FDotCursor = nullptr;
  QCursor* FNoCursor = nullptr;
  bool FPenContour = false;
  float FPressureCurve[1024] = {};
  std::int32_t FCursorStyle = 0;
  float FPrintScale = 0.0f;
  std::int32_t FReplayRate = 0;
  float FExRatio = 0.0f;
  float FExRatioHalf = 0.0f;
  std::int32_t FHotKeyIds[7] = {};
  std::string FSkinPath;
  std::string FStampPath;
  std::string FSavePath;
  std::string FOutPicturePath, FOutStrokePath;
  bool FWritingEnabled = false;
  bool FRepaintNeeded = false;
  float FMaxRadius = 0.0f;
  TColor FInkColor = 0;
  bool FCalibrating = false;
  TWndMethod FOldTabletWndProc;
  HCTX FTabletContext = nullptr;
  LOGCONTEXTA FTabletLogContext{};
  std::int32_t FTabletExtX = 0, FTabletExtY = 0;
  std::int32_t FAreaLeft = 0, FAreaTop = 0, FAreaRight = 0, FAreaBottom = 0;
  std::int32_t FPrsMin = 0, FPrsMax = 0, FPrsGamma = 0;
  std::unique_ptr<TFuzzyLine> FPaperRenderer;
  std::unique_ptr<TPenReplay2> FDocument;
  std::unique_ptr<TFuzzyLine> FSampleRenderer;
  std::unique_ptr<TPenReplay2> FSampleDocument;
  std::unique_ptr<TFuzzyLine> FOverviewRenderer;
  std::unique_ptr<TFuzzyLine> FSampleOverviewRenderer;
  std::unique_ptr<TBGDialog> FBGDialog;
  bool FReplaying = false;
  bool FStrokeUnfinished = false;
  bool FPlacingStamp = false;
  bool FMovingStamp = false;
  std::int32_t FStampGrabX = 0, FStampGrabY = 0;
  bool FSampleShown = false;
  bool FGridShown = false;
  bool FZoomPanelOpen = false;
  bool FPresetScrolling = false;
  bool FBackTempFile = false;
  // Holds the copy of an opened file's background picture, for this run
  // alone; it goes at close.
  shell::TRunFolder FRunFolder;
  bool FZoomDragging = false;
  bool FZoomShapeMoving = false;
  std::int32_t FZoomIndex = 0;
  std::int32_t FTool = 0;
  std::int32_t FGridCellW = 0, FGridCellH = 0, FGridCols = 0, FGridRows = 0, FGridLeft = 0, FGridTop = 0;
  std::int32_t FPresetCellW[20] = {}, FPresetCellH[20] = {}, FPresetCols[20] = {}, FPresetRows[20] = {},
               FPresetLeft[20] = {}, FPresetTop[20] = {};
  std::int32_t FFirstPreset = 0;
  std::int32_t FPreset = 0;
  bool FSplitCols = false, FSplitRows = false;
  std::int32_t FInkFamily = 0, FInkShade = 0;
  std::int32_t FOutWidth = 0, FOutHeight = 0;
  std::int32_t FGotoTarget = 0;
  std::unique_ptr<TStringList> FMessages;
  std::int32_t FBackKind = 0, FBackMode = 0;
  std::unique_ptr<TBitmap> FBackLayer;
  std::unique_ptr<TBitmap> FBackImage;
  std::unique_ptr<TBitmap> FGridLayer, FSampleLayer;
  std::unique_ptr<TBitmap> FOverviewBackLayer, FOverviewGridLayer, FOverviewSampleLayer;
  std::unique_ptr<TBitmap> FBmpBGnd, FBmpSelA, FBmpSelB, FBmpSelC, FBmpSelD, FBmpSel2A, FBmpSel2B,
      FBmpPGnd, FBmpPB1, FBmpPB2, FBmpPB3, FBmpGridSelectA, FBmpGridSelectB, FBmpGridTrackA,
      FBmpGridTrackB, FBmpBZoom, FBmpBZoomTopA, FBmpBZoomTopB, FBmpGridPanel;
  TBitmap* FShadePictures[3][6] = {};  // the shade images' pictures, not owned
  std::unique_ptr<TBitmap> FBmpBlack, FBmpRed, FBmpYel;
  std::unique_ptr<TControlCanvas> FControlPanelCanvas, FPlayPanelCanvas, FZoomPanelCanvas,
      FGridPanelCanvas;
  TWndMethod FOldControlPanelWndProc, FOldPlayPanelWndProc, FOldZoomPanelWndProc,
      FOldGridPanelWndProc;
  std::int32_t FTabletOffsetX = 0, FTabletOffsetY = 0;
  // A packet came while calibrating, so the offsets hold a raw position;
  // until then they still hold the old offsets.
  bool FCalibrationPacket = false;

  // --- tablet input (TabletInput.cpp): the pen state each packet procedure
  // keeps between packets, and the steps both procedures share
  TPenTrack FPenTrack, FPenTrackReversed;
  // Recomputes the writing area whenever TabletPanel's screen position may
  // have changed without a resize. A field, so it stops watching before the
  // controls it watches are torn down.
  std::unique_ptr<QObject> FAreaFollower;
  void TabletPacket(ui::TMessage& message, TPenTrack& track, bool reversed);
  void PenDown(TPenTrack& track, std::int32_t x, std::int32_t y, float pressure);
  void PenMove(TPenTrack& track, const TPenSample& sample);
  void PenLift(TPenTrack& track, const TPenSample& sample, bool reversed);
  void FillAt(float vx, float vy);
  // Why a stroke, stamp or fill was refused: one more would make a sheet
  // whose stroke file could not be read back.
  void SayTheSheetIsFull();
  // The stamp on the pointer put away, the pen writing again (Stamps.cpp).
  void EndPlacing();
  TPenSample SampleAt(std::int32_t x, std::int32_t y, float pressure) const;

  // --- paper view (PaperView.cpp): the frame placed while dragging, the
  // full redraw, and the progress panel of long redraws
  void PlaceZoomFrame(int x, int y, TShiftState shift);
  void FullRedraw();
  void ProgressStart(int count, int messageLine);
  void ProgressStep();
  void ProgressStop();
  void RepaintPaper();
  // Items from the first on through `last` (to the end when `last` is not
  // in the document) on paper just restored from its layers, resumed from
  // the playback index's nearest snapshot; the progress panel counts
  // `count` items, and stays away when the snapshot leaves little to draw.
  void DrawItemsFromFirst(TVEXAPenData* last, int count);
  std::unique_ptr<TPlaybackIndex> FPlaybackIndex;
  std::int32_t FProgressCounter = 0;
  bool FProgressShown = false;
  // --- picture export and printing: the layers under the items
  void DrawPictureBackground(TBitmap& work, float u, float ox, float oy);
  void DrawPageBackground(TBitmap& surface, bool landscape, float k, int paperW);
  bool FInCloseQuery = false;
  // The play position the sheet's outputs take: while a replay runs, the
  // one it began at, for a replay is only a view of the sheet.
  int SheetPosition() const;
  // For as long as it lives, the document's current item is the last of the
  // sheet at SheetPosition and a running replay waits, so that a command
  // saving, exporting or printing the sheet takes it whole, in its dialogs
  // too (the replay's timer would tick in their event loops). The replay
  // then goes on where it was.
  class TSheetAsItStood {
   public:
    explicit TSheetAsItStood(TZumo3Win& window);
    ~TSheetAsItStood();
    TSheetAsItStood(const TSheetAsItStood&) = delete;
    TSheetAsItStood& operator=(const TSheetAsItStood&) = delete;

   private:
    TZumo3Win& FWindow;
    TPenReplay& FDocument;
    TVEXAPenData* FReplayed;  // the replay's current item
    bool FHeld, FTicking;
  };
  // --- navigation (Navigation.cpp)
  void SetPlayPosition(int position);
  // The play position when the running replay began.
  std::int32_t FReplayStart = 0;
  TVEXAPenData* NextItemToDraw();
  // --- command line (CommandLine.cpp): the arguments after the program's
  // path, and what each kind of argument does
  static std::vector<std::string> CommandLineArguments();
  void ProcessCommandLine(const std::vector<std::string>& args);
  void TakeCommandLinePicture(const std::string& path);
  void OpenCommandLineFile(const std::string& path);
  // --- skinned panels (Panels.cpp): the command of a press or a hot key,
  // the brush-size chooser picture, the ink family pick and the pop-ups'
  // hiding. RunPanelCommand refuses what may not come between a stroke's
  // pen down and its lift (false) and carries out the rest.
  bool RunPanelCommand(skin::TCommand command, int x, int y);
  void CarryOutCommand(skin::TCommand command, int x);
  void DrawBrushChooser();
  void PickInkFamily(int family);
  void HidePopUps(bool controlPanelToo);
  void SwitchSample();
  void SwitchGrid();
  // --- grid chooser (GridChooser.cpp)
  void KeepPresetInView();
  view::TGrid CandidateGrid() const;
  void GridThumbStep(int y);
  void ApplyGridPreset();
  void ShowGridChooser(bool show);
  // The overview panel showed when the grid chooser opened over it.
  bool FZoomUnderGrid = false;
  // --- stroke-file commands (StrokeFileCommands.cpp)
  bool IsOwnDocument(const TPenReplay2& document) const;
  // The stroke file the command line asked for at close; what cannot be
  // written is told as a failed save is.
  void WriteCloseStrokeFile();
  // Reads path into a document of its own for the open, sample or
  // command-line opening, under the ownership rule: null when the open
  // failed (its message shown), and the document shown stays. A failed open
  // is remembered, and an error of the reading goes on once remembered.
  std::unique_ptr<TPenReplay2> ReadForOpen(const std::string& path, bool sample, bool& viewOnly);
  // A document ReadForOpen gave becomes the working document.
  void TakeDocument(std::unique_ptr<TPenReplay2> read, bool viewOnly);
  // A stroke file that could not be opened (or was refused), as the file it
  // names, so the close never writes another sheet over it.
  void RememberUnreadFile(const std::string& path);
  std::vector<TFileIdentity> FUnreadFiles;
};

// The pixels of a sheet that are not pure white, as a rectangle; the whole
// sheet when there are none.
TRect InkBounds(const TBitmap& sheet);
// A background picture by its file name: ".BMP" in any case is read as BMP,
// anything else as JPEG.
std::unique_ptr<TBitmap> LoadBackgroundPicture(const std::string& name);
// Said when a background picture would make a sheet whose stroke file
// could not be read back.
inline constexpr const char* kBackgroundTooLarge =
    "The sheet is full: with this background its stroke file could not be opened again. Choose a smaller "
    "picture, or go on in a new sheet.";
// Lightens every colour byte: 1 ("50 %") to (b >> 1) + 127, 2 and above
// ("75 %") to (b >> 2) + 191; 0 leaves the picture alone.
void LightenPicture(TBitmap& picture, int transparency);

// Name of the copy of an opened file's background picture, in the run's
// own folder.
inline constexpr const char* kBackTempFileName = "TMP%ZUMO3%GND%IMG.bmp";

// The program's main window while it exists.
extern TZumo3Win* Zumo3Win;

// The stroke whose remaining points the replay draws; not owned, meaningful
// only while the window's replay has a stroke unfinished.
extern TStrokeData* ReplayStroke;

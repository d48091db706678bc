// The grid chooser: 20 preset grids of square cells in a scrolling list of
// five rows, split toggles that merge the columns or the rows, the candidate
// drawn in red over a copy of the overview, and OK, which puts it on the
// paper and switches the grid on.
#include <cstdio>

#include "mainwin/MainB.h"
#include "mainwin/SkinLayout.h"
#include "mainwin/ViewMath.h"
#include "platform/ui/BitmapText.h"

namespace {

// The colour of the grid in use in the preview, drawn under the red candidate.
constexpr TColor kGridInUseColor = 0xF0F0FF;
constexpr TColor kCandidateColor = 0x0000FF;
// The scroll track's x in the list image. Presses at x 91 or less pick a row; presses further
// right scroll the list.
constexpr int kTrackX = 102;
// Row k of the list starts at y 36·k.
constexpr int kRowHeight = 36;

void DrawLines(TCanvas& c, TColor color, const view::TGrid& grid) {
  c.Pen = TPen{color, 1, TPenMode::pmCopy};
  for (const view::TLine& line : view::OverviewGridLines(grid)) {
    c.MoveTo(line.From.x, line.From.y);
    c.LineTo(line.To.x, line.To.y);
  }
}

}  // namespace

// The chosen preset with its columns, or its rows, merged into one when
// their split is off.
view::TGrid TZumo3Win::CandidateGrid() const {
  // A preset index outside 0..19 falls back to preset 0.
  const int p = FPreset >= 0 && FPreset < kPresetCount ? FPreset : 0;
  view::TGrid g;
  // With splitting off, the columns merge into one: a cell of 50 in 4 columns becomes 1 column 200
  // wide. The rows below work the same way.
  g.CellW = FSplitCols ? FPresetCellW[p] : FPresetCellW[p] * FPresetCols[p];
  g.Cols = FSplitCols ? FPresetCols[p] : 1;
  g.CellH = FSplitRows ? FPresetCellH[p] : FPresetCellH[p] * FPresetRows[p];
  g.Rows = FSplitRows ? FPresetRows[p] : 1;
  g.Left = FPresetLeft[p];
  g.Top = FPresetTop[p];
  return g;
}

void TZumo3Win::KeepPresetInView() { FFirstPreset = FirstPresetInView(FFirstPreset, FPreset); }

// Finds the first preset whose cell width, and the first whose cell height, equals the grid in
// use. If only the width matches, it selects that preset with columns split and rows merged. If
// only the height matches, it selects that preset with rows split and columns merged. If both
// match, the split toggles stay as they are. If neither matches, the earlier preset stays
// selected.
void TZumo3Win::ToggleGridChooser() {
  int iw = -1, ih = -1;
  for (int i = 0; i < kPresetCount; ++i) {
    if (iw < 0 && FPresetCellW[i] == FGridCellW) iw = i;
    if (ih < 0 && FPresetCellH[i] == FGridCellH) ih = i;
  }
  if (iw >= 0) {
    FPreset = iw;
    if (ih < 0) FSplitCols = true, FSplitRows = false;
  } else if (ih >= 0) {
    FPreset = ih;
    FSplitCols = false;
    FSplitRows = true;
  }
  KeepPresetInView();
  PaintGridPanel();
  // Opens a hidden chooser and closes an open one.
  ShowGridChooser(GridPanel->isHidden());
}

// The chooser covers the overview panel but for the top rows of its title:
// the panel steps aside while the chooser shows, and comes back with its
// closing.
void TZumo3Win::ShowGridChooser(bool show) {
  if (show) {
    // Remembers whether the overview panel was open, so that closing the chooser reopens it only
    // in that case.
    FZoomUnderGrid = !ZoomPanel->isHidden();
    ZoomPanel->hide();
  } else if (FZoomUnderGrid) {
    FZoomUnderGrid = false;
    ZoomPanel->show();
  }
  GridPanel->setVisible(show);
}

void TZumo3Win::GridPanelWndProc(ui::TMessage& message) {
  // The panel's own procedure runs first; on a paint, the skin background is drawn again and the
  // chooser's parts are drawn on top of it.
  if (FOldGridPanelWndProc) FOldGridPanelWndProc(message);
  if (message.Msg != ui::WM_PAINT) return;
  FGridPanelCanvas->Draw(0, 0, *FBmpGridPanel);
  PaintGridPanel();
}

void TZumo3Win::PaintGridPanel() {
  // Draws the two split toggles; the B bitmap shows a split that is on.
  for (int i = 0; i < 2; ++i)
    FGridPanelCanvas->Draw(skin::kSplitToggleX[i], skin::kSplitToggleY,
                           (i == 0 ? FSplitCols : FSplitRows) ? *FBmpSel2B : *FBmpSel2A);
  TCanvas& preview = ImgGrid->Canvas();
  // The preview starts as a copy of the overview, then gets the grid in use and last the
  // candidate, so red lies on top.
  preview.Draw(0, 0, *ImgZoom->Picture());
  if (FGridShown)
    DrawLines(preview, kGridInUseColor, {FGridLeft, FGridTop, FGridCellW, FGridCellH, FGridCols, FGridRows});
  DrawLines(preview, kCandidateColor, CandidateGrid());
  ImgGrid->update();
  // Runs before the thumb and the list are drawn, so a preset moved by Prev or Next scrolls into
  // view.
  KeepPresetInView();
  TCanvas& list = ImgGridSelect->Canvas();
  list.Draw(kTrackX, 0, *FBmpGridTrackA);
  list.Draw(kTrackX, GridThumbAt(FFirstPreset), *FBmpGridTrackB);
  PaintGridPresetList();
}

void TZumo3Win::PaintGridPresetList() {
  TCanvas& list = ImgGridSelect->Canvas();
  for (int k = 0; k < kPresetRowsShown; ++k) {
    const int q = FFirstPreset + k;
    // Rows past the last preset are skipped.
    if (q < 0 || q >= kPresetCount) continue;
    list.Draw(0, kRowHeight * k + 1, q == FPreset ? *FBmpGridSelectB : *FBmpGridSelectA);
    char text[32];
    std::snprintf(text, sizeof text, "%d x %d", FPresetCols[q], FPresetRows[q]);
    const ui::TTextSize size = ui::TextExtent(list, text);
    // Centres the label within the 92-pixel row area: text 40 wide starts at x 26.
    ui::TextOut(list, (92 - size.Width) / 2, kRowHeight * k + (kRowHeight - size.Height) / 2, text);
  }
  ImgGridSelect->update();
}

void TZumo3Win::GridPanelMouseUp(TObject*, TMouseButton, TShiftState, int X, int Y) {
  switch (skin::HitAt(skin::kGridHits, X, Y)) {
    case skin::TCommand::SplitCols:
      FSplitCols = !FSplitCols;
      // The two splits are never off together: turning columns off while rows are off turns rows
      // back on.
      if (!FSplitCols && !FSplitRows) FSplitRows = true;
      return PaintGridPanel();
    case skin::TCommand::SplitRows:
      FSplitRows = !FSplitRows;
      if (!FSplitCols && !FSplitRows) FSplitCols = true;
      return PaintGridPanel();
    case skin::TCommand::PrevPreset:
      // Prev and Next stop at the first and the last preset.
      if (FPreset > 0) --FPreset, PaintGridPanel();
      return;
    case skin::TCommand::NextPreset:
      if (FPreset < kPresetCount - 1) ++FPreset, PaintGridPanel();
      return;
    case skin::TCommand::GridOK: return ApplyGridPreset();
    default: return;
  }
}

void TZumo3Win::ApplyGridPreset() {
  // Closing first brings the overview panel back if it was open when the chooser opened.
  ShowGridChooser(false);
  const view::TGrid g = CandidateGrid();
  FGridCellW = g.CellW, FGridCols = g.Cols;
  FGridCellH = g.CellH, FGridRows = g.Rows;
  FGridLeft = g.Left, FGridTop = g.Top;
  // The overlay is rebuilt from the new grid fields, so the copies above must come first.
  RenderGridOverlay();
  // Applying a preset also switches the grid on, ticking its box.
  if (!FGridShown) {
    CheckBox2->SetChecked(true);
    FGridShown = true;
    PaintGridCheck();
  }
  RedrawPaper();
}

void TZumo3Win::ImgGridSelectMouseDown(TObject*, TMouseButton, TShiftState, int X, int Y) {
  if (X <= 91) {
    // With FFirstPreset 3, a press at y 80 gives 80 / 36 = 2, which selects preset 5.
    const int preset = Y / kRowHeight + FFirstPreset;
    // Kept inside the 20 presets whatever the press.
    if (preset >= 0 && preset < kPresetCount) FPreset = preset;
    return PaintGridPanel();
  }
  // A drag on the track keeps scrolling through mouse moves until the mouse is released.
  FPresetScrolling = true;
  GridThumbStep(Y);
}

void TZumo3Win::ImgGridSelectMouseMove(TObject*, TShiftState, int, int Y) {
  if (FPresetScrolling) GridThumbStep(Y);
}

void TZumo3Win::ImgGridSelectMouseUp(TObject*, TMouseButton, TShiftState, int, int) { FPresetScrolling = false; }

void TZumo3Win::GridThumbStep(int y) {
  TCanvas& list = ImgGridSelect->Canvas();
  list.Draw(kTrackX, 0, *FBmpGridTrackA);
  // The thumb follows the pointer at once, while the list is repainted only when the first row
  // shown changes.
  list.Draw(kTrackX, GridThumbTop(y), *FBmpGridTrackB);
  ImgGridSelect->update();
  const int first = GridFirstFromThumb(y);
  if (first == FFirstPreset) return;
  FFirstPreset = first;
  PaintGridPresetList();
}

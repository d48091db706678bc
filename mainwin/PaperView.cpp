// The paper view: the three prepared layers at view and overview size, the
// items of a document drawn over them, the zoom change and the zoom frame
// dragged on the overview.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <QLabel>
#include <QProgressBar>

#include "engine/FuzzyLine.h"
#include "mainwin/MainB.h"
#include "mainwin/MessageList.h"
#include "mainwin/ViewMath.h"

namespace {

constexpr TColor kViewGridColor = 0xBDBDFF;
constexpr TColor kOverviewGridColor = 0x5555FF;
constexpr TColor kSampleColor = 0xB0B0FF;
constexpr int kProgressLine = 16;
constexpr int kSampleProgressLine = 17;
// Pen points that take a few milliseconds to draw: what the playback index
// first spaces its snapshots by.
constexpr std::size_t kQuickDrawing = 4000;

// Where a document's paper pixels land on the paper view.
struct TViewMap {
  float Zoom, OriginX, OriginY;
  float X(float x) const { return (x - OriginX) * Zoom; }
  float Y(float y) const { return (y - OriginY) * Zoom; }
};

// The item as its own kind, or null when its type says otherwise; a type
// changed from outside never makes one kind read as another.
template <class T>
T* As(TVEXAPenData* item, TVEXAPenData::TKind kind) {
  return item->FType == kind && item->Kind() == kind ? static_cast<T*>(item) : nullptr;
}

// The segments of one stroke with the target refreshed once at the end
// instead of after every segment. It refreshes exactly the pixels LineTo
// would (the union of the segment boxes, not their hull, which may hold
// work pixels never meant to reach the target) and, since a segment draws
// only inside its own box, each of them ends with the value LineTo's last
// refresh of it would give.
class TStrokeSegments {
 public:
  explicit TStrokeSegments(TFuzzyLine& renderer) : FRenderer(renderer) {}
  TStrokeSegments(const TStrokeSegments&) = delete;
  TStrokeSegments& operator=(const TStrokeSegments&) = delete;
  ~TStrokeSegments() { Flush(); }

  void LineTo(float x, float y, float radius) {
    AddBox(x, y, radius);
    FRenderer.AddSegment(x, y, radius);
  }

 private:
  // LineTo's box from the last point, clamped to the target.
  void AddBox(float x1, float y1, float r1) {
    const TFuzzyLine& r = FRenderer;
    TRect b = r.SegmentRect(x1, y1, r1);
    b.Left = std::max(b.Left, 0), b.Top = std::max(b.Top, 0);
    b.Right = std::min(b.Right, r.FWidth), b.Bottom = std::min(b.Bottom, r.FHeight);
    if (b.Right <= b.Left || b.Bottom <= b.Top) return;
    if (FBoxes.empty()) FHull = b;
    FHull = {std::min(FHull.Left, b.Left), std::min(FHull.Top, b.Top), std::max(FHull.Right, b.Right),
             std::max(FHull.Bottom, b.Bottom)};
    FBoxes.push_back(b);
  }

  // Marks the boxes on the hull and refreshes each row's marked runs.
  void Flush() {
    if (FBoxes.empty()) return;
    const int w = FHull.Width();
    std::vector<std::uint8_t> mask(std::size_t(w) * std::size_t(FHull.Height()), 0);
    for (const TRect& b : FBoxes)
      for (int y = b.Top; y < b.Bottom; ++y) {
        std::uint8_t* row = mask.data() + std::size_t(y - FHull.Top) * std::size_t(w);
        std::fill(row + (b.Left - FHull.Left), row + (b.Right - FHull.Left), std::uint8_t(1));
      }
    for (int y = FHull.Top; y < FHull.Bottom; ++y) {
      const std::uint8_t* row = mask.data() + std::size_t(y - FHull.Top) * std::size_t(w);
      for (int x = 0; x < w;) {
        if (!row[x]) {
          ++x;
          continue;
        }
        const int from = x;
        while (x < w && row[x]) ++x;
        FRenderer.UpdateRect(FHull.Left + from, y, FHull.Left + x, y + 1);
      }
    }
    FBoxes.clear();
  }

  TFuzzyLine& FRenderer;
  std::vector<TRect> FBoxes;
  TRect FHull;
};

// A stroke in the renderers' current colours.
void DrawStroke(TStrokeData& stroke, const TViewMap& m, TFuzzyLine& paper, TFuzzyLine& overview) {
  TPenReplayPoint* p = stroke.FirstPoint();
  if (!p) return;
  paper.StartAt(m.X(p->FX), m.Y(p->FY), p->FRadius * m.Zoom);
  overview.StartAt(p->FX * 0.25f, p->FY * 0.25f, p->FRadius * 0.25f);
  TStrokeSegments paperSegments(paper), overviewSegments(overview);
  while ((p = stroke.NextPoint())) {
    paperSegments.LineTo(m.X(p->FX), m.Y(p->FY), p->FRadius * m.Zoom);
    overviewSegments.LineTo(p->FX * 0.25f, p->FY * 0.25f, p->FRadius * 0.25f);
  }
}

// A surface flood fill with the renderer's brush at a work-bitmap pixel.
void FillWork(TFuzzyLine& renderer, int x, int y) {
  TBitmap& work = *renderer.FWork;
  if (x >= 0 && y >= 0 && x < work.Width() && y < work.Height())
    work.Canvas().FloodFill(x, y, work.Pixel(x, y), TFillStyle::fsSurface);
  renderer.UpdateAll();
}

void DrawFill(const TFillCmdData& fill, const TViewMap& m, TFuzzyLine& paper, TFuzzyLine& overview) {
  FillWork(overview, view::Trunc(fill.FX), view::Trunc(fill.FY));
  FillWork(paper, view::Trunc(m.X(fill.FX) * 4), view::Trunc(m.Y(fill.FY) * 4));
}

// Stamps leave the paper unchanged where they are white.
TBitmap* StampPicture(TBitmap* picture) {
  if (!picture || picture->Empty()) return nullptr;
  picture->Transparent = true;
  picture->TransparentMode = TTransparentMode::tmFixed;
  picture->TransparentColor = clWhite;
  return picture;
}

void DrawStamp(TStampData& stamp, const TViewMap& m, TFuzzyLine& paper, TFuzzyLine& overview) {
  TBitmap* b = StampPicture(stamp.FPicture.get());
  if (!b) return;
  const int vx = view::Trunc(m.X(float(stamp.FX))), vy = view::Trunc(m.Y(float(stamp.FY)));
  const int vw = view::Trunc(float(b->Width()) * m.Zoom), vh = view::Trunc(float(b->Height()) * m.Zoom);
  paper.FWork->Canvas().StretchDraw({4 * vx, 4 * vy, 4 * (vx + vw), 4 * (vy + vh)}, *b);
  paper.UpdateRect(vx, vy, vx + vw, vy + vh);
  const int x = stamp.FX, y = stamp.FY, bw = b->Width(), bh = b->Height();
  overview.FWork->Canvas().StretchDraw({x, y, x + bw, y + bh}, *b);
  overview.UpdateRect(x / 4, y / 4, (x + bw) / 4, (y + bh) / 4);
}

// A picture placed, or a mask read from a file (drawn from its bits).
void StretchStamp2(TCanvas& canvas, const TRect& rect, TStampData2& stamp, TBitmap* picture) {
  if (picture)
    canvas.StretchDraw(rect, *picture);
  else
    canvas.StretchDrawBits(rect, stamp.FMask->Bits(), TStampMask::kInk);
}

void DrawStamp2(TStampData2& stamp, const TViewMap& m, TFuzzyLine& paper, TFuzzyLine& overview) {
  TBitmap* b = StampPicture(stamp.FPicture.get());
  if (!b && (stamp.FPicture || !stamp.FMask)) return;
  using view::Trunc;
  const float sx = m.X(stamp.FX), sy = m.Y(stamp.FY), sw = stamp.FWidth * m.Zoom, sh = stamp.FHeight * m.Zoom;
  StretchStamp2(paper.FWork->Canvas(), {Trunc(4 * sx), Trunc(4 * sy), Trunc(4 * (sx + sw)), Trunc(4 * (sy + sh))},
                stamp, b);
  paper.UpdateRect(Trunc(sx), Trunc(sy), Trunc(sx + sw + 1), Trunc(sy + sh + 1));
  const float x = stamp.FX, y = stamp.FY, w = stamp.FWidth, h = stamp.FHeight;
  StretchStamp2(overview.FWork->Canvas(), {Trunc(x), Trunc(y), Trunc(x + w), Trunc(y + h)}, stamp, b);
  overview.UpdateRect(Trunc(x / 4), Trunc(y / 4), Trunc((x + w + 1) / 4), Trunc((y + h + 1) / 4));
}

void FillWhite(TBitmap& layer) {
  TCanvas& c = layer.Canvas();
  c.Brush = TBrush{clWhite, TBrushStyle::bsSolid};
  c.FillRect({0, 0, layer.Width(), layer.Height()});
}

void CopyWhole(TBitmap& layer, const TRect& dest, const TBitmap& picture) {
  layer.Canvas().CopyRect(dest, picture, {0, 0, picture.Width(), picture.Height()});
}

void DrawGridLines(TBitmap& layer, TColor color, const std::vector<view::TLine>& lines) {
  TCanvas& c = layer.Canvas();
  c.Pen = TPen{color, 1, TPenMode::pmCopy};
  for (const view::TLine& line : lines) {
    c.MoveTo(line.From.x, line.From.y);
    c.LineTo(line.To.x, line.To.y);
  }
}

}  // namespace

void TZumo3Win::RenderBackground() {
  FillWhite(*FBackLayer);
  FillWhite(*FOverviewBackLayer);
  if (!FBackImage) return;
  const TBitmap& image = *FBackImage;
  if (FBackKind == 1) {
    // Tiles keep their pixel size whatever the zoom or the picture.
    for (TBitmap* layer : {FBackLayer.get(), FOverviewBackLayer.get()})
      for (const TPoint& at : view::TextureTiles(layer->Width(), layer->Height(), image.Width(), image.Height()))
        layer->Canvas().Draw(at.x, at.y, image);
  } else if (FBackKind == 2) {
    const view::TPlacement p = view::PlaceImage(FBackMode, image.Width(), image.Height(), FZoom, FOriginX, FOriginY,
                                                FBackLayer->Width(), FBackLayer->Height());
    if (p.Empty) return;
    CopyWhole(*FOverviewBackLayer, p.Overview, image);
    CopyWhole(*FBackLayer, p.View, image);
  }
}

void TZumo3Win::RenderSample() {
  if (FBackImage) {
    FSampleLayer->Canvas().Draw(0, 0, *FBackLayer);
    FSampleRenderer->LoadFromTarget();
    FOverviewSampleLayer->Canvas().Draw(0, 0, *FOverviewBackLayer);
    FSampleOverviewRenderer->LoadFromTarget();
  } else {
    FSampleRenderer->Clear();
    FSampleOverviewRenderer->Clear();
  }
  if (!FSampleShown) {
    FSampleDocument->Clear();
    return;
  }
  const TViewMap m{FZoom, FOriginX, FOriginY};
  ProgressStart(FSampleDocument->GetCount(), kSampleProgressLine);
  for (TVEXAPenData* item = FSampleDocument->GotoFirst(); item; item = FSampleDocument->GotoNext()) {
    ProgressStep();
    // The copybook page shows its ink pale and never its stamps.
    if (auto* stroke = As<TStrokeData>(item, TVEXAPenData::kStroke)) {
      FSampleRenderer->SetColor(kSampleColor);
      FSampleOverviewRenderer->SetColor(kSampleColor);
      DrawStroke(*stroke, m, *FSampleRenderer, *FSampleOverviewRenderer);
    } else if (auto* fill = As<TFillCmdData>(item, TVEXAPenData::kFill)) {
      FSampleRenderer->SetColor(kSampleColor);
      FSampleOverviewRenderer->SetColor(kSampleColor);
      DrawFill(*fill, m, *FSampleRenderer, *FSampleOverviewRenderer);
    }
  }
  ProgressStop();
}

void TZumo3Win::RenderGridOverlay() {
  const TBitmap& source = FSampleShown ? *FSampleLayer : *FBackLayer;
  const TBitmap& overviewSource = FSampleShown ? *FOverviewSampleLayer : *FOverviewBackLayer;
  FGridLayer->Canvas().Draw(0, 0, source);
  FOverviewGridLayer->Canvas().Draw(0, 0, overviewSource);
  const view::TGrid grid{FGridLeft, FGridTop, FGridCellW, FGridCellH, FGridCols, FGridRows};
  DrawGridLines(*FOverviewGridLayer, kOverviewGridColor, view::OverviewGridLines(grid));
  DrawGridLines(*FGridLayer, kViewGridColor, view::ViewGridLines(grid, FZoom, FOriginX, FOriginY));
}

void TZumo3Win::RestorePaper() {
  const TBitmap* layer = nullptr;
  const TBitmap* overview = nullptr;
  if (FGridShown)
    layer = FGridLayer.get(), overview = FOverviewGridLayer.get();
  else if (FSampleShown)
    layer = FSampleLayer.get(), overview = FOverviewSampleLayer.get();
  else if (FBackImage)
    layer = FBackLayer.get(), overview = FOverviewBackLayer.get();
  if (!layer) {
    FPaperRenderer->Clear();
    FOverviewRenderer->Clear();
    return;
  }
  ImgA->Canvas().Draw(0, 0, *layer);
  FPaperRenderer->LoadFromTarget();
  ImgZoom->Canvas().Draw(0, 0, *overview);
  FOverviewRenderer->LoadFromTarget();
}

void TZumo3Win::DrawItem(TVEXAPenData* item) {
  if (!item) return;
  TFuzzyLine& paper = *FPaperRenderer;
  TFuzzyLine& overview = *FOverviewRenderer;
  const TViewMap m{FZoom, FOriginX, FOriginY};
  if (auto* stroke = As<TStrokeData>(item, TVEXAPenData::kStroke)) {
    paper.SetColor(item->FColor);
    overview.SetColor(item->FColor);
    DrawStroke(*stroke, m, paper, overview);
  } else if (auto* stamp = As<TStampData>(item, TVEXAPenData::kStamp)) {
    DrawStamp(*stamp, m, paper, overview);
  } else if (auto* stamp2 = As<TStampData2>(item, TVEXAPenData::kStamp2)) {
    DrawStamp2(*stamp2, m, paper, overview);
  } else if (auto* fill = As<TFillCmdData>(item, TVEXAPenData::kFill)) {
    paper.SetColor(item->FColor);
    overview.SetColor(item->FColor);
    DrawFill(*fill, m, paper, overview);
  }
}

void TZumo3Win::RedrawPaper() {
  // The control panel's sample indicator follows FSampleShown.
  FControlPanelCanvas->Draw(skin::kSampleCheckX, skin::kSampleCheckY, FSampleShown ? *FBmpSelB : *FBmpSelA);
  RestorePaper();
  TVEXAPenData* last = FDocument->GetCurrent();
  if (PlayerBar->Position() != 0) DrawItemsFromFirst(last, FDocument->GetCount());
  RepaintPaper();
}

// The snapshot the index puts back stands for the drawing of the items it
// holds; they still count for the progress panel and move the document's
// current item as drawing them would. What is left after a snapshot is
// mostly a few milliseconds' work (a step back, a held "<"), for which the
// panel would only flash: it shows only when that work is large.
void TZumo3Win::DrawItemsFromFirst(TVEXAPenData* last, int count) {
  if (!FPlaybackIndex)
    FPlaybackIndex =
        std::make_unique<TPlaybackIndex>(std::vector<TFuzzyLine*>{FPaperRenderer.get(), FOverviewRenderer.get()});
  const int held = FPlaybackIndex->Resume({FZoom, FOriginX, FOriginY}, FDocument->FFirst, last);
  const bool quick = held > 0 && FPlaybackIndex->CostAfter(FDocument->FFirst, held, last) < kQuickDrawing;
  ProgressStart(quick ? 0 : count, kProgressLine);
  TVEXAPenData* item = FDocument->GotoFirst();
  int number = 1;
  for (; item && number <= held; ++number) {
    ProgressStep();
    if (item == last) return ProgressStop();
    item = FDocument->GotoNext();
  }
  for (; item; item = FDocument->GotoNext(), ++number) {
    ProgressStep();
    DrawItem(item);
    FPlaybackIndex->Drawn(number, item);
    if (item == last) break;
  }
  ProgressStop();
}

void TZumo3Win::RepaintPaper() {
  ImgA->Repaint();
  ImgZoom->Repaint();
}

void TZumo3Win::FullRedraw() {
  RenderBackground();
  RenderSample();
  RenderGridOverlay();
  RedrawPaper();
}

void TZumo3Win::ProgressStart(int count, int messageLine) {
  FProgressCounter = 0;
  FProgressShown = view::ProgressShown(count);
  if (!FProgressShown) return;
  const std::string& caption = FMessages->Strings(messageLine);
  ProgressBar1->setMaximum(count);
  ProgressMsg->setText(QString::fromStdString(caption));
  PanelProgress->show();
  // The work ahead keeps the event loop away: the whole panel is painted
  // now, its face as well as its caption, before the ink under it.
  PanelProgress->repaint();
}

void TZumo3Win::ProgressStep() {
  ++FProgressCounter;
  // The bar keeps its position within its range, which is empty while the
  // panel is away; a redrawn unfinished stroke is one item more than n.
  if (view::ProgressMoves(FProgressCounter))
    ProgressBar1->setValue(std::min(FProgressCounter, ProgressBar1->maximum()));
}

void TZumo3Win::ProgressStop() {
  if (!FProgressShown) return;
  FProgressShown = false;
  PanelProgress->hide();
  ProgressMsg->setText("");
  ProgressBar1->setValue(0);
  ProgressBar1->setMaximum(0);
}

void TZumo3Win::RadioButton1Click(TObject* Sender) {
  const float zoom = float(ui::Tag(Sender) * 0.01);
  if (zoom == FZoom || zoom <= 0) return;
  FZoom = zoom;
  const TRect old{FZoomRect[0], FZoomRect[1], FZoomRect[2], FZoomRect[3]};
  const TRect frame = view::ZoomFrame(old, zoom);
  FZoomRect[0] = frame.Left, FZoomRect[1] = frame.Top, FZoomRect[2] = frame.Right, FZoomRect[3] = frame.Bottom;
  ShapeZoom->setGeometry(frame.Left, frame.Top, frame.Width(), frame.Height());
  FOriginX = float(frame.Left * 4);
  FOriginY = float(frame.Top * 4);
  FullRedraw();
}

void TZumo3Win::PlaceZoomFrame(int x, int y, TShiftState shift) {
  const view::TGrid grid{FGridLeft, FGridTop, FGridCellW, FGridCellH, FGridCols, FGridRows};
  const TRect frame = view::DragFrame(x, y, FZoom, FGridShown && !(shift & ssShift), grid);
  FZoomShapeMoving = true;
  ShapeZoom->setGeometry(frame.Left, frame.Top, frame.Width(), frame.Height());
  FZoomShapeMoving = false;
}

void TZumo3Win::ImgZoomMouseDown(TObject*, TMouseButton, TShiftState Shift, int X, int Y) {
  FZoomDragging = true;
  PlaceZoomFrame(X, Y, Shift);
}

void TZumo3Win::ImgZoomMouseMove(TObject*, TShiftState Shift, int X, int Y) {
  if (FZoomDragging) PlaceZoomFrame(X, Y, Shift);
}

void TZumo3Win::ImgZoomMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
  const QRect g = ShapeZoom->geometry();
  const int frame[4] = {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
  if (std::equal(frame, frame + 4, FZoomRect)) {
    FZoomDragging = false;
    return;
  }
  std::copy(frame, frame + 4, FZoomRect);
  FOriginX = float(frame[0] * 4);
  FOriginY = float(frame[1] * 4);
  FullRedraw();
  FZoomDragging = false;
}

// The frame lies over the overview: pressing on it works as on the overview,
// except for the events that moving the frame under the pointer raises.
void TZumo3Win::ShapeZoomMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (!FZoomShapeMoving) ImgZoomMouseDown(Sender, Button, Shift, X + ShapeZoom->x(), Y + ShapeZoom->y());
}

void TZumo3Win::ShapeZoomMouseMove(TObject* Sender, TShiftState Shift, int X, int Y) {
  if (!FZoomShapeMoving) ImgZoomMouseMove(Sender, Shift, X + ShapeZoom->x(), Y + ShapeZoom->y());
}

void TZumo3Win::ShapeZoomMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (!FZoomShapeMoving) ImgZoomMouseUp(Sender, Button, Shift, X + ShapeZoom->x(), Y + ShapeZoom->y());
}

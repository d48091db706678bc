// Tablet input: the pressure curve, the tablet context and writing area, and
// the packet procedures that turn pen packets into ink on the paper view and
// the overview and into recorded strokes and fills.
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "engine/FuzzyLine.h"
#include "mainwin/MainB.h"
#include "mainwin/WintabLibrary.h"
#include "platform/tablet/TabletEvent.h"

namespace {

// Packet data of the context: cursor, buttons, x, y and normal pressure.
constexpr WTPKT kPacketData = PK_CURSOR | PK_BUTTONS | PK_X | PK_Y | PK_NORMAL_PRESSURE;
static_assert(kPacketData == 0x05E0);
static_assert((CXO_SYSTEM | CXO_MESSAGES) == 0x0005);

// The tablet library posts its packet messages as events of their own; the
// procedure reads them as the message numbers they are.
void TakeTabletMessage(ui::TMessage& message) {
  if (message.Msg != 0 || !message.Event || message.Event->type() != QEvent::Type(WT_PACKET)) return;
  const auto* e = static_cast<const TabletMessageEvent*>(message.Event);
  message.Msg = e->Message;
  message.WParam = e->Serial;
  message.LParam = reinterpret_cast<std::intptr_t>(e->Context);
}

bool Touching(float pressure) { return std::trunc(pressure) != 0.0f; }

// The writing area is the panel's rectangle on the screen, so it changes
// whenever the panel or its window moves (also when the window manager
// places the window without resizing it), when the window goes to another
// screen and when the screen's geometry changes.
class TAreaFollower : public QObject {
 public:
  TAreaFollower(QWidget* panel, std::function<void()> update) : FUpdate(std::move(update)) {
    // The panel and every control it lies in, up to the window.
    for (QWidget* w = panel; w; w = w->isWindow() ? nullptr : w->parentWidget()) w->installEventFilter(this);
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, [this](QScreen* screen) {
      Watch(screen);
      FUpdate();
    });
    Watch(QGuiApplication::primaryScreen());
  }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    const auto type = e->type();
    if (type == QEvent::Move || type == QEvent::Show || type == QEvent::ScreenChangeInternal) FUpdate();
    return false;
  }

 private:
  void Watch(QScreen* screen) {
    disconnect(FScreen);
    if (screen) FScreen = connect(screen, &QScreen::geometryChanged, this, [this] { FUpdate(); });
  }

  std::function<void()> FUpdate;
  QMetaObject::Connection FScreen;
};

}  // namespace

void TZumo3Win::BuildPressureCurve() {
  const TPressureCurve curve = PressureCurve(FPrsMin, FPrsMax, FPrsGamma);
  std::transform(curve.begin(), curve.end(), FPressureCurve, [](double v) { return float(v); });
}

void TZumo3Win::ReadScreenSize() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  FScreenWidth = screen ? screen->geometry().width() : 1024;
  FScreenHeight = screen ? screen->geometry().height() : 768;
  FScreenWidthFixed = FScreenWidth << 10;
  FScreenHeightFixed = FScreenHeight << 10;
}

void TZumo3Win::UpdateWritingArea() {
  // TabletPanel's window rectangle in screen pixels, right and bottom
  // outside it.
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QPoint origin = screen ? screen->geometry().topLeft() : QPoint();
  const QPoint topLeft = TabletPanel->mapToGlobal(QPoint(0, 0)) - origin;
  const TTabletArea a = WritingArea(topLeft.x(), topLeft.y(), topLeft.x() + TabletPanel->width(),
                                    topLeft.y() + TabletPanel->height(), FTabletExtX, FTabletExtY,
                                    FScreenWidth, FScreenHeight);
  FAreaLeft = a.Left;
  FAreaTop = a.Top;
  FAreaRight = a.Right;
  FAreaBottom = a.Bottom;
}

void TZumo3Win::TabletPanelResize(TObject*) { UpdateWritingArea(); }

void TZumo3Win::PrepareTabletContext() {
  // The system's default context, changed only where the window needs it.
  FTabletLogContext = LOGCONTEXTA{};
  if (WTInfoA) WTInfoA(WTI_DEFCONTEXT, 0, &FTabletLogContext);
  // The pen keeps driving the pointer, so it also works the panels, and
  // packets arrive as messages.
  FTabletLogContext.lcOptions |= CXO_SYSTEM + CXO_MESSAGES;
  FTabletLogContext.lcPktData = FTabletLogContext.lcMoveMask = kPacketData;
  FTabletLogContext.lcPktMode = PK_BUTTONS;  // buttons relative
  FTabletLogContext.lcBtnUpMask = FTabletLogContext.lcBtnDnMask;
  // Output in the tablet's full resolution, Y up.
  FTabletLogContext.lcOutOrgX = FTabletLogContext.lcOutOrgY = 0;
  FTabletLogContext.lcOutExtX = FTabletLogContext.lcInExtX;
  FTabletLogContext.lcOutExtY = FTabletLogContext.lcInExtY;
  FTabletExtX = FTabletLogContext.lcOutExtX;
  FTabletExtY = FTabletLogContext.lcOutExtY;
  UpdateWritingArea();
  // The tablet library spreads a screen of a new size over the same tablet
  // units, so the screen's size is read again with every follow.
  FAreaFollower = std::make_unique<TAreaFollower>(TabletPanel, [this] {
    ReadScreenSize();
    UpdateWritingArea();
  });
}

void TZumo3Win::OpenTabletContext() {
  // A context that cannot be opened leaves the program without pen input.
  FTabletContext = WTOpenA ? WTOpenA(static_cast<QWidget*>(TabletPanel), &FTabletLogContext, 1) : nullptr;
}

void TZumo3Win::TabletPanelWndProc(ui::TMessage& message) { TabletPacket(message, FPenTrack, false); }

void TZumo3Win::TabletPanelWndProcReversed(ui::TMessage& message) {
  TabletPacket(message, FPenTrackReversed, true);
}

TPenSample TZumo3Win::SampleAt(std::int32_t x, std::int32_t y, float pressure) const {
  const TTabletArea area{FAreaLeft, FAreaTop, FAreaRight, FAreaBottom};
  const TPointF s = TabletToArea(x, y, area, FScreenWidthFixed, FScreenHeightFixed, FTabletExtX, FTabletExtY);
  return {s.x, s.y, pressure / 1023.0f};
}

void TZumo3Win::TabletPacket(ui::TMessage& message, TPenTrack& track, bool reversed) {
  TakeTabletMessage(message);
  if (message.Msg != WT_PACKET) {
    FOldTabletWndProc(message);
    return;
  }
  message.Result = 1;  // not passed on
  PACKET packet{};
  if (!WTPacket || !WTPacket(reinterpret_cast<HCTX>(message.LParam), UINT(message.WParam), &packet)) return;
  if (!FWritingEnabled) return;
  const float pressure = CurvePressure(FPressureCurve, packet.pkNormalPressure);
  std::int32_t rawX = packet.pkX, rawY = packet.pkY;
  if (reversed) {
    // A tablet turned by 180 degrees.
    rawX = FTabletExtX - rawX;
    rawY = FTabletExtY - rawY;
  }
  if (FCalibrating) {
    // The fields hold the last raw position until calibration ends.
    FTabletOffsetX = rawX;
    FTabletOffsetY = rawY;
    FCalibrationPacket = true;
    return;
  }
  if (FReplaying) return;
  const std::int32_t x = rawX + FTabletOffsetX, y = rawY + FTabletOffsetY;
  if (!track.Down) {
    PenDown(track, x, y, pressure);
    return;
  }
  const TPenSample sample = SampleAt(x, y, pressure);
  if (Touching(pressure))
    PenMove(track, sample);
  else
    PenLift(track, sample, reversed);
}

void TZumo3Win::PenDown(TPenTrack& track, std::int32_t x, std::int32_t y, float pressure) {
  if (!InArea({FAreaLeft, FAreaTop, FAreaRight, FAreaBottom}, x, y) || !Touching(pressure)) return;
  // A sheet that could not be read back with a stroke more takes none: the
  // touch is followed to its lift, which says so.
  track.Refused = FTool == 0 && !FDocument->CanAddPoint();
  track.Full = false;
  if (track.Refused) {
    track.Down = 1;
    return;
  }
  if (FViewOnly) {
    // Writing into a viewed document starts over from play position 0 only.
    if (PlayerBar->Position() != 0) return;
    FViewOnly = 0;
  }
  track.Down = 1;
  track.Gain = TPenGain{};
  const TPenSample s = SampleAt(x, y, pressure);
  const float vx = s.sx - float(ImgA->x()), vy = s.sy - float(ImgA->y());
  const float r = s.p * FMaxRadius;
  FPaperRenderer->SetColor(FInkColor);
  FOverviewRenderer->SetColor(FInkColor);
  FDocument->SetPenColor(FInkColor);
  if (FTool == 0) {
    // The targets are brought up to date by the first move or the lift.
    if (FPenContour)
      FPaperRenderer->StartAtWithContour(vx, vy, r);
    else
      FPaperRenderer->StartAt(vx, vy, r);
    const TPenPoint paper = ViewToPaper(vx, vy, r, FZoom, FOriginX, FOriginY);
    FDocument->AddPoint(paper.x, paper.y, paper.r);
    const TPenPoint overview = PaperToOverview(paper);
    FOverviewRenderer->StartAt(overview.x, overview.y, overview.r);
  }
  track.Prev = track.Second = s;
}

void TZumo3Win::PenMove(TPenTrack& track, const TPenSample& s) {
  if (track.Refused) return;
  const TPenSample& prev = track.Prev;
  // Falling pressure with hardly any movement is the pen leaving the paper.
  if (s.p < prev.p && std::fabs(s.sx - prev.sx) + std::fabs(s.sy - prev.sy) < 0.5f) return;
  float r = s.p * FMaxRadius;
  if (FExRatio != 0.0f) {
    const float dx = prev.sx - s.sx, dy = prev.sy - s.sy;
    r *= StepPenGain(track.Gain, s.p - prev.p, dx * dx + dy * dy, FExRatio, FExRatioHalf);
  }
  if (FTool == 0) {
    // A sheet that could not be read back takes no more points: the
    // stroke ends where it stopped, at the lift.
    if (track.Full || !FDocument->CanAddPoint()) {
      track.Full = true;
      return;
    }
    const float vx = s.sx - float(ImgA->x()), vy = s.sy - float(ImgA->y());
    if (FPenContour)
      FPaperRenderer->LineToWithContour(vx, vy, r);
    else
      FPaperRenderer->LineTo(vx, vy, r);
    const TPenPoint paper = ViewToPaper(vx, vy, r, FZoom, FOriginX, FOriginY);
    FDocument->AddPoint(paper.x, paper.y, paper.r);
    const TPenPoint overview = PaperToOverview(paper);
    FOverviewRenderer->LineTo(overview.x, overview.y, overview.r);
    FRepaintNeeded = true;
  }
  track.Second = track.Prev;
  track.Prev = s;
}

void TZumo3Win::PenLift(TPenTrack& track, const TPenSample& s, bool reversed) {
  const TPointF left{float(ImgA->x()), float(ImgA->y())};
  TPointF tail{s.sx - left.x, s.sy - left.y};
  if (!reversed || track.Full) {
    // The stroke runs out where the falling pressure would have reached 0.
    const TPointF prev{track.Prev.sx - left.x, track.Prev.sy - left.y};
    const TPointF second{track.Second.sx - left.x, track.Second.sy - left.y};
    tail = TailPoint(second, track.Second.p, prev, track.Prev.p);
  }
  track.Down = 0;
  if (track.Refused) {
    track.Refused = false;
    SayTheSheetIsFull();
    return;
  }
  if (FTool == 0) {
    if (FPenContour)
      FPaperRenderer->LineToWithContour(tail.x, tail.y, 0.0f);
    else
      FPaperRenderer->LineTo(tail.x, tail.y, 0.0f);
    const TPenPoint paper = ViewToPaper(tail.x, tail.y, 0.0f, FZoom, FOriginX, FOriginY);
    FDocument->AddPoint(paper.x, paper.y, 0.0f);  // radius 0 ends the stroke
    const TPenPoint overview = PaperToOverview(paper);
    FOverviewRenderer->LineTo(overview.x, overview.y, 0.0f);
    FRepaintNeeded = true;
  } else if (FTool == 1) {
    FillAt(tail.x, tail.y);
  }
  const int count = FDocument->GetCount();
  PlayerBar->SetMax(count);
  PlayerBar->SetPosition(count);
  PlayerBar->SetSelEnd(count);
  PaintPlayBar();
  track.Second = track.Prev;
  track.Prev = s;
  if (track.Full) {
    track.Full = false;
    SayTheSheetIsFull();
  }
}

void TZumo3Win::SayTheSheetIsFull() {
  ui::ShowMessage("The sheet is full: with more strokes or stamps its stroke file could not be opened again. "
                  "Save it, and go on in a new sheet.",
                  this);
}

void TZumo3Win::FillAt(float vx, float vy) {
  if (!FDocument->CanAddFillCmd()) {
    SayTheSheetIsFull();
    return;
  }
  const float px = vx / FZoom + FOriginX, py = vy / FZoom + FOriginY;
  // The overview's work bitmap is four times the overview: paper pixels.
  const auto fill = [](TFuzzyLine& renderer, int x, int y) {
    TCanvas& canvas = renderer.FWork->Canvas();
    canvas.FloodFill(x, y, canvas.Pixel(x, y), TFillStyle::fsSurface);
    renderer.UpdateAll();
  };
  fill(*FOverviewRenderer, TruncToInt(px), TruncToInt(py));
  fill(*FPaperRenderer, TruncToInt(vx * 4.0f), TruncToInt(vy * 4.0f));
  FDocument->AddFillCmd(FInkColor, px, py);
  FRepaintNeeded = true;
}

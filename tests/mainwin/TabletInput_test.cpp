// Pen input of the real window: synthesized tablet events on the paper view
// go through the tablet library to the writing panel's packet procedure, and
// the tests read back the recorded items and the ink on the paper view and
// the overview.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QGuiApplication>
#include <QPointingDevice>
#include <QScreen>
#include <QTabletEvent>
#include <QTest>
#include <QWindow>
#include <functional>
#include <memory>
#include <vector>

#include "engine/FuzzyLine.h"
#include "engine/ItemsBudget.h"
#include "engine/SettingsStore.h"
#include "tests/mainwin/support/WindowAccess.h"
#include "tests/mainwin/support/WindowFixture.h"
#include "tests/support/FullSheet.h"

namespace {

using A = TZumo3WinAccess;

struct TRecorded {
  float x, y, r;
};

const QPointingDevice* Pen() {
  static QPointingDevice pen("test pen", 77, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen,
                             QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3);
  return &pen;
}

bool Inked(TColor c) { return GetRValue(c) < 160 && GetGValue(c) < 160 && GetBValue(c) < 160; }

class TabletInput : public ::testing::Test {
 protected:
  // Settings the window reads at construction go in before it is made.
  void Make(int reverse = 0, int exRatio = 0) {
    RegWriteInt("Tablet_Reverse", reverse);
    RegWriteInt("Pen_ExRatio", exRatio);
    w = wintest::MakeWindow();
    ASSERT_NE(A::FTabletContext(*w), nullptr);
    reversed = reverse != 0;
    screen = QGuiApplication::primaryScreen()->geometry();
  }

  // A tablet event whose pen position lands on view point (x, y) of the
  // paper; raw is the driver's pressure 0 .. 1023.
  void Send(QEvent::Type type, double x, double y, int raw) {
    QPointF global = w->ImgA->mapToGlobal(QPointF(x, y));
    if (reversed)  // the pen is on a tablet turned by 180 degrees
      global = QPointF(2 * screen.x() + screen.width() - global.x(), 2 * screen.y() + screen.height() - global.y());
    const bool moving = type == QEvent::TabletMove;
    QTabletEvent e(type, Pen(), w->ImgA->mapFromGlobal(global), global, raw / 1023.0, 0, 0, 0, 0, 0,
                   Qt::NoModifier, moving ? Qt::NoButton : Qt::LeftButton,
                   type == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton);
    QApplication::sendEvent(w->ImgA, &e);
    QCoreApplication::sendPostedEvents(w->TabletPanel, QEvent::Type(WT_PACKET));
  }
  void Down(double x, double y, int raw) { Send(QEvent::TabletPress, x, y, raw); }
  void Move(double x, double y, int raw) { Send(QEvent::TabletMove, x, y, raw); }
  void Up(double x, double y) { Send(QEvent::TabletRelease, x, y, 0); }

  // The points of the item at index, or empty when it is no stroke.
  std::vector<TRecorded> Points(int index = 0) {
    TVEXAPenData* item = A::FDocument(*w)->FFirst;
    for (int i = 0; i < index && item; ++i) item = item->FNext;
    std::vector<TRecorded> points;
    if (!item || item->Kind() != TVEXAPenData::kStroke) return points;
    for (auto* p = static_cast<TStrokeData*>(item)->FFirstPoint; p; p = p->FNext)
      points.push_back({p->FX, p->FY, p->FRadius});
    return points;
  }
  int Items() { return A::FDocument(*w)->GetCount(); }
  TColor Paper(int x, int y) { return w->ImgA->Picture()->Pixel(x, y); }
  TColor Overview(int x, int y) { return w->ImgZoom->Picture()->Pixel(x, y); }
  static float R(int raw, float max = 10.0f) { return raw / 1023.0f * max; }

  wintest::TWindowEnv env;
  std::unique_ptr<TZumo3Win> w;
  bool reversed = false;
  QRect screen;
};

// Both packet procedures.
class BothProcedures : public TabletInput, public ::testing::WithParamInterface<int> {};
INSTANTIATE_TEST_SUITE_P(Tablet, BothProcedures, ::testing::Values(0, 5));

}  // namespace

TEST_F(TabletInput, ContextAndWritingAreaCoverThePanel) {
  Make();
  const LOGCONTEXTA& c = A::FTabletLogContext(*w);
  EXPECT_EQ(c.lcOptions & 0x0005u, 0x0005u);
  EXPECT_EQ(c.lcPktData, 0x05E0u);
  EXPECT_EQ(c.lcMoveMask, 0x05E0u);
  EXPECT_EQ(c.lcPktMode, 0x0040u);
  EXPECT_EQ(A::FTabletExtX(*w), screen.width() * kTabletUnitsPerPixel);
  EXPECT_EQ(A::FTabletExtY(*w), screen.height() * kTabletUnitsPerPixel);
  const QPoint topLeft = w->TabletPanel->mapToGlobal(QPoint(0, 0)) - screen.topLeft();
  EXPECT_EQ(A::FAreaLeft(*w), topLeft.x() * kTabletUnitsPerPixel);
  EXPECT_EQ(A::FAreaTop(*w), (screen.height() - topLeft.y()) * kTabletUnitsPerPixel);
  EXPECT_EQ(A::FAreaBottom(*w), (screen.height() - topLeft.y() - w->TabletPanel->height()) * kTabletUnitsPerPixel);
  EXPECT_GT(A::FAreaTop(*w), A::FAreaBottom(*w));
  // The area follows the panel's size (a hidden panel gets its resize
  // event only when shown, so the handler is called here).
  w->TabletPanel->resize(w->TabletPanel->width(), 300);
  w->TabletPanelResize(w->TabletPanel);
  EXPECT_EQ(A::FAreaBottom(*w), (screen.height() - topLeft.y() - 300) * kTabletUnitsPerPixel);
}

// The writing area follows the panel's place on the screen, not only its
// size: a line written after the window moved, or after the window system
// placed it elsewhere without a resize, lands under the pen.
TEST_F(TabletInput, InkLandsUnderThePenWhereverTheWindowIs) {
  struct Case {
    const char* name;
    std::function<void(TZumo3Win&)> place;
  };
  const Case cases[] = {
      {"moved", [](TZumo3Win& win) { win.move(300, 40); }},
      {"placed by the window system", [](TZumo3Win& win) { win.windowHandle()->setPosition(300, 40); }},
  };
  const int raw = 819;  // radius 8
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Make();
    w->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get(), 120000));
    // A maximized window stays where the screen puts it; this one may move.
    w->setWindowState(Qt::WindowNoState);
    w->setGeometry(0, 0, 1024, 768);
    wintest::RunEvents(50);
    ASSERT_EQ(w->windowHandle()->windowStates(), Qt::WindowNoState);
    const QSize size = w->TabletPanel->size();
    c.place(*w);
    wintest::RunEvents(50);
    ASSERT_EQ(w->TabletPanel->size(), size) << "no resize to recompute the area";
    ASSERT_EQ(w->TabletPanel->mapToGlobal(QPoint(0, 0)) - screen.topLeft(), QPoint(300, 40));
    Down(100, 100, raw);
    for (int x = 120; x <= 396; x += 20) Move(x, 100, raw);
    Move(396, 100, raw);
    Up(396, 100);
    const auto p = Points();
    ASSERT_GE(p.size(), 2u);
    EXPECT_FLOAT_EQ(p.front().x, 100.0f);
    EXPECT_FLOAT_EQ(p.front().y, 100.0f);
    EXPECT_NEAR(p[p.size() - 2].x, 396.0f, 1e-3);
    for (int x : {100, 250, 396}) EXPECT_TRUE(Inked(Paper(x, 100))) << x;
    EXPECT_EQ(Paper(400, 140), clWhite) << "ink off by the window's position";
    EXPECT_EQ(Paper(250, 140), clWhite);
    w.reset();
  }
}

TEST_P(BothProcedures, TouchAndLiftRecordsATwoPointStroke) {
  Make(GetParam());
  Down(100.5, 200.25, 512);
  EXPECT_EQ(Items(), 1);
  EXPECT_FALSE(A::FRepaintNeeded(*w));  // nothing brought to the screen yet
  Up(100.5, 200.25);
  const auto p = Points();
  ASSERT_EQ(p.size(), 2u);
  EXPECT_FLOAT_EQ(p[0].x, 100.5f);
  EXPECT_FLOAT_EQ(p[0].y, 200.25f);
  EXPECT_FLOAT_EQ(p[0].r, R(512));
  EXPECT_FLOAT_EQ(p[1].x, 100.5f);  // the tail does not move
  EXPECT_FLOAT_EQ(p[1].y, 200.25f);
  EXPECT_EQ(p[1].r, 0.0f);
  EXPECT_TRUE(A::FRepaintNeeded(*w));
  EXPECT_EQ(w->PlayerBar->Max(), 1);
  EXPECT_EQ(w->PlayerBar->Position(), 1);
  EXPECT_EQ(w->PlayerBar->SelEnd(), 1);
  // Only the down disc: ink at its centre, none a disc away.
  EXPECT_TRUE(Inked(Paper(100, 200)));
  EXPECT_EQ(Paper(100, 210), clWhite);
  EXPECT_EQ(Paper(112, 200), clWhite);
  EXPECT_NE(Overview(25, 50), clWhite);
  EXPECT_EQ(Overview(30, 50), clWhite);
}

TEST_F(TabletInput, FallingPressureTapersAheadOfTheLastSample) {
  Make();
  Down(100, 100, 800);
  Move(110, 100, 600);
  Move(120, 100, 500);
  Up(121, 100);
  const auto p = Points();
  ASSERT_EQ(p.size(), 4u);
  EXPECT_FLOAT_EQ(p[1].r, R(600));
  EXPECT_FLOAT_EQ(p[2].r, R(500));
  // 500 / (600 - 500) = 5 steps to zero, capped at 2 steps of 10 pixels.
  EXPECT_FLOAT_EQ(p[3].x, 140.0f);
  EXPECT_FLOAT_EQ(p[3].y, 100.0f);
  EXPECT_EQ(p[3].r, 0.0f);
  EXPECT_TRUE(Inked(Paper(130, 100)));  // the tapered end
  EXPECT_EQ(Paper(143, 100), clWhite);
  EXPECT_NE(Overview(33, 25), clWhite);

  // A slower fall: 900 -> 200 runs out 0.2857 of a step ahead.
  Down(100, 300, 900);
  Move(107, 300, 200);
  Up(107, 300);
  const auto q = Points(1);
  ASSERT_EQ(q.size(), 3u);
  EXPECT_NEAR(q[2].x, 107.0f + 7.0f * (200.0f / 700.0f), 1e-4);
}

TEST_F(TabletInput, SmallMoveUnderFallingPressureIsDropped) {
  Make();
  Down(100, 100, 800);
  Move(110, 100, 700);
  Move(110.25, 100.125, 600);  // |dx| + |dy| = 0.375, lighter: dropped
  Move(110.25, 100.125, 750);  // heavier: used
  Move(110.5, 100, 740);       // 0.375 again but lighter: dropped
  Up(110.5, 100);
  const auto p = Points();
  ASSERT_EQ(p.size(), 4u);
  EXPECT_FLOAT_EQ(p[1].r, R(700));
  EXPECT_FLOAT_EQ(p[2].x, 110.25f);
  EXPECT_FLOAT_EQ(p[2].r, R(750));
  // The dropped packet did not become the previous sample: rising pressure
  // (700 -> 750) gives a tail one step on from (110, 100) to (110.25, 100.125).
  EXPECT_FLOAT_EQ(p[3].x, 110.5f);
  EXPECT_FLOAT_EQ(p[3].y, 100.25f);
}

TEST_P(BothProcedures, ViewOnlyDocumentIsWrittenOnlyFromPositionZero) {
  Make(GetParam());
  A::FViewOnly(*w) = 1;
  w->PlayerBar->SetMax(3);
  w->PlayerBar->SetPosition(2);
  Down(200, 200, 700);
  Move(210, 200, 700);
  Up(210, 200);
  EXPECT_EQ(Items(), 0);
  EXPECT_EQ(A::FViewOnly(*w), 1);
  EXPECT_EQ(Paper(200, 200), clWhite);
  EXPECT_EQ(w->PlayerBar->Position(), 2);

  w->PlayerBar->SetPosition(0);
  Down(200, 200, 700);
  EXPECT_EQ(A::FViewOnly(*w), 0);
  Move(210, 200, 700);
  Up(210, 200);
  EXPECT_EQ(Items(), 1);
  EXPECT_TRUE(Inked(Paper(205, 200)));
  EXPECT_EQ(w->PlayerBar->Position(), 1);
}

TEST_P(BothProcedures, CalibrationCapturesRawPositionsAndDrawsNothing) {
  Make(GetParam());
  A::FTabletOffsetX(*w) = 7;
  A::FCalibrating(*w) = true;
  Down(300, 150.5, 600);
  Move(301, 151, 600);
  Up(301, 151);
  EXPECT_EQ(Items(), 0);
  EXPECT_EQ(Paper(300, 150), clWhite);
  // The raw position as the procedure sees it (after turning it over for a
  // reversed tablet): the screen point in tablet units, Y up.
  const QPointF g = w->ImgA->mapToGlobal(QPointF(301, 151)) - screen.topLeft();
  EXPECT_EQ(A::FTabletOffsetX(*w), std::lround(g.x() * kTabletUnitsPerPixel));
  EXPECT_EQ(A::FTabletOffsetY(*w), std::lround((screen.height() - g.y()) * kTabletUnitsPerPixel));
  // The click on the target ends calibration on that position.
  const std::int32_t rawX = A::FTabletOffsetX(*w), rawY = A::FTabletOffsetY(*w);
  w->ImgTmpClick(nullptr);
  EXPECT_EQ(A::FTabletOffsetX(*w), ((A::FAreaLeft(*w) + A::FAreaRight(*w)) >> 1) - rawX);
  EXPECT_EQ(A::FTabletOffsetY(*w), ((A::FAreaTop(*w) + A::FAreaBottom(*w)) >> 1) - rawY);
}

TEST_F(TabletInput, OffsetsShiftEveryPosition) {
  Make();
  A::FTabletOffsetX(*w) = 5 * kTabletUnitsPerPixel;
  A::FTabletOffsetY(*w) = -3 * kTabletUnitsPerPixel;  // Y up: 3 pixels lower
  Down(100, 100, 512);
  Up(100, 100);
  const auto p = Points();
  ASSERT_EQ(p.size(), 2u);
  EXPECT_FLOAT_EQ(p[0].x, 105.0f);
  EXPECT_FLOAT_EQ(p[0].y, 103.0f);
}

TEST_F(TabletInput, ZoomTwoRecordsPaperPixels) {
  Make();
  A::FZoom(*w) = 2.0f;
  A::FOriginX(*w) = 100.0f;
  A::FOriginY(*w) = 50.0f;
  Down(200, 100, 1023);
  Move(204, 100, 1023);
  Up(204, 100);
  const auto p = Points();
  ASSERT_EQ(p.size(), 3u);
  EXPECT_FLOAT_EQ(p[0].x, 200.0f);
  EXPECT_FLOAT_EQ(p[0].y, 100.0f);
  EXPECT_FLOAT_EQ(p[0].r, 5.0f);  // half the view radius
  EXPECT_FLOAT_EQ(p[1].x, 202.0f);
  // The view is drawn in view pixels, the overview at paper x 0.25.
  EXPECT_TRUE(Inked(Paper(202, 100)));
  EXPECT_TRUE(Inked(Paper(200, 108)));
  EXPECT_NE(Overview(50, 25), clWhite);
  EXPECT_EQ(Overview(50, 29), clWhite);
}

TEST_F(TabletInput, ReversedTabletLiftsWhereThePenLeaves) {
  Make(1);
  Down(100, 100, 800);
  Move(110, 100, 600);
  Move(120, 100, 500);
  Up(121, 100);
  const auto p = Points();
  ASSERT_EQ(p.size(), 4u);
  EXPECT_FLOAT_EQ(p[0].x, 100.0f);
  EXPECT_FLOAT_EQ(p[2].x, 120.0f);
  EXPECT_FLOAT_EQ(p[3].x, 121.0f);  // no extrapolated tail
  EXPECT_EQ(p[3].r, 0.0f);
  EXPECT_TRUE(Inked(Paper(110, 100)));
  EXPECT_EQ(Paper(130, 100), clWhite);
  // The normal procedure's state is untouched.
  EXPECT_EQ(A::FPenTrack(*w).Down, 0);
}

TEST_F(TabletInput, GainGrowsUnderRisingPressureWhileSlowing) {
  Make(0, 100);
  EXPECT_FLOAT_EQ(A::FExRatio(*w), 1.02f);
  Down(100, 100, 500);
  Move(106, 100, 500);  // a step of 6, no change
  Move(110, 100, 600);  // slower and harder: x 1.01
  Move(113, 100, 700);  // on: x 1.02
  Up(113, 100);
  const auto p = Points();
  ASSERT_EQ(p.size(), 5u);
  EXPECT_FLOAT_EQ(p[1].r, R(500));
  EXPECT_FLOAT_EQ(p[2].r, R(600) * 1.01f);
  EXPECT_NEAR(p[3].r, R(700) * 1.01f * 1.02f, 1e-5);
}

TEST_F(TabletInput, PacketsOutsideTheAreaOrWhileDisabledAreIgnored) {
  Make();
  // The pen comes down only inside the writing area ...
  Down(100, w->TabletPanel->height() + 5.0, 700);
  EXPECT_EQ(Items(), 0);
  // ... but once down it may leave it.
  Down(100, w->TabletPanel->height() - 10.0, 700);
  Move(100, w->TabletPanel->height() + 20.0, 700);
  Up(100, w->TabletPanel->height() + 20.0);
  EXPECT_EQ(Points().size(), 3u);

  struct Case {
    const char* what;
    bool writing, replaying;
  } cases[] = {{"writing disabled", false, false}, {"replaying", true, true}};
  for (const Case& c : cases) {
    A::FWritingEnabled(*w) = c.writing;
    A::FReplaying(*w) = c.replaying;
    Down(300, 100, 700);
    Up(300, 100);
    EXPECT_EQ(Items(), 1) << c.what;
    EXPECT_EQ(A::FPenTrack(*w).Down, 0) << c.what;
  }
  // A touch too light for the curve starts nothing.
  A::FWritingEnabled(*w) = true;
  A::FReplaying(*w) = false;
  A::FPrsMin(*w) = 100;
  w->BuildPressureCurve();
  Down(300, 100, 99);
  EXPECT_EQ(A::FPenTrack(*w).Down, 0);
  EXPECT_EQ(Items(), 1);
}

TEST_F(TabletInput, FillToolFillsTheTouchedSurface) {
  Make();
  A::FTool(*w) = 1;
  A::FInkColor(*w) = 0x0000FF;  // red
  Down(300, 200, 700);
  Move(305, 200, 700);
  EXPECT_EQ(Items(), 0);  // nothing drawn or recorded while down
  EXPECT_EQ(Paper(302, 200), clWhite);
  Up(305, 200);
  ASSERT_EQ(Items(), 1);
  const TVEXAPenData* item = A::FDocument(*w)->FFirst;
  ASSERT_EQ(item->Kind(), TVEXAPenData::kFill);
  EXPECT_EQ(item->FColor, TColor(0x0000FF));
  const auto* fill = static_cast<const TFillCmdData*>(item);
  EXPECT_FLOAT_EQ(fill->FX, 310.0f);  // the tail: rising pressure, one step on
  EXPECT_FLOAT_EQ(fill->FY, 200.0f);
  // The white sheet is one surface: all of it takes the ink.
  EXPECT_EQ(Paper(10, 10), TColor(0x0000FF));
  EXPECT_EQ(Paper(1000, 700), TColor(0x0000FF));
  EXPECT_EQ(Overview(5, 170), TColor(0x0000FF));
  EXPECT_TRUE(A::FRepaintNeeded(*w));
  EXPECT_EQ(w->PlayerBar->Position(), 1);
}

// Where the fill starts: the overview's work bitmap at the lift point's paper
// pixel (origin added at every zoom), the view's work bitmap at four times the
// view pixel. A black square is laid under each expected start; a fill read
// anywhere else takes the white sheet instead.
TEST_F(TabletInput, FillStartsUnderTheLiftPointAtEveryZoom) {
  struct Case {
    const char* what;
    int reverse;
    float zoom, ox, oy;
    float upX;          // the lift packet's x; down at (300, 200), moved to (305, 200)
    float viewX;        // the lift point in view pixels: the tail, or the lift itself
    float paperX, paperY;
  } cases[] = {
      {"zoom 2", 0, 2, 100, 50, 305, 310, 255, 150},
      {"zoom 1 with an origin", 0, 1, 30, 40, 305, 310, 340, 240},
      {"reversed at zoom 2", 1, 2, 100, 50, 307, 307, 253.5f, 150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    w.reset();
    Make(c.reverse);
    A::FTool(*w) = 1;
    A::FInkColor(*w) = 0x0000FF;
    A::FZoom(*w) = c.zoom;
    A::FOriginX(*w) = c.ox;
    A::FOriginY(*w) = c.oy;
    const auto square = [](TFuzzyLine& renderer, int x, int y) {
      TCanvas& canvas = renderer.FWork->Canvas();
      canvas.Brush = TBrush{clBlack, TBrushStyle::bsSolid};
      canvas.FillRect(TRect{x - 8, y - 8, x + 9, y + 9});
    };
    square(*A::FOverviewRenderer(*w), int(c.paperX), int(c.paperY));
    square(*A::FPaperRenderer(*w), int(c.viewX * 4), 800);
    Down(300, 200, 700);
    Move(305, 200, 700);
    Up(c.upX, 200);
    ASSERT_EQ(Items(), 1);
    const auto* fill = static_cast<const TFillCmdData*>(A::FDocument(*w)->FFirst);
    ASSERT_EQ(fill->Kind(), TVEXAPenData::kFill);
    EXPECT_FLOAT_EQ(fill->FX, c.paperX);
    EXPECT_FLOAT_EQ(fill->FY, c.paperY);
    EXPECT_EQ(Overview(int(c.paperX) / 4, int(c.paperY) / 4), TColor(0x0000FF));
    EXPECT_EQ(Overview(5, 170), clWhite);
    EXPECT_EQ(Paper(int(c.viewX), 200), TColor(0x0000FF));
    EXPECT_EQ(Paper(10, 10), clWhite);
  }
}

TEST_F(TabletInput, OtherMessagesReachThePanel) {
  Make();
  // A packet message for a serial the library no longer holds is dropped.
  ui::TMessage m;
  m.Msg = WT_PACKET;
  m.WParam = 123456;
  m.LParam = reinterpret_cast<std::intptr_t>(A::FTabletContext(*w));
  w->TabletPanelWndProc(m);
  EXPECT_EQ(Items(), 0);
  // Everything else goes to the panel's own procedure.
  int passed = 0;
  A::FOldTabletWndProc(*w) = [&](ui::TMessage&) { ++passed; };
  ui::TMessage paint;
  paint.Msg = ui::WM_PAINT;
  w->TabletPanelWndProc(paint);
  w->TabletPanelWndProcReversed(paint);
  EXPECT_EQ(passed, 2);
}

// A command that would move the play position or change the document, or
// "Panel", which would stop the writing, given while a stroke is being
// written (a hot key, or a press on the play panel with another pointer),
// waits for nothing and is not carried out: the stroke goes on, and the
// position shown, the document's current item, the paper, the close-time
// stroke file and picture all have the four strokes.
TEST_F(TabletInput, CommandsThatMoveThePositionWaitForTheLift) {
  const auto playPanel = [this](int x, int y) {
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent e(type, QPointF(x, y), w->PlayPanel->mapToGlobal(QPointF(x, y)), Qt::LeftButton,
                    type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(w->PlayPanel, &e);
    }
  };
  const auto hotKey = [this](int slot) {
    ui::TMessage m;
    m.Msg = ui::WM_HOTKEY;
    m.WParam = std::uintptr_t(A::FHotKeyIds(*w)[slot]);
    bool handled = false;
    w->AppMessage(m, handled);
  };
  struct {
    const char* Name;
    std::function<void()> Command;
  } const cases[] = {
      {"|< on the play panel", [&] { playPanel(620, 20); }},
      {"< on the play panel", [&] { playPanel(680, 20); }},
      {"the play bar", [&] { playPanel(100, 30); }},
      {"Panel on the play panel", [&] { playPanel(940, 20); }},
      {"Ctrl+B", [&] { hotKey(0); }},
      {"Ctrl+P", [&] { hotKey(4); }},
  };
  const int rows[4] = {100, 150, 200, 300};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    env.WriteMessages(20);
    Make();
    A::FWritingEnabled(*w) = true;
    for (int i = 0; i < 3; ++i) {
      Down(100, rows[i], 700);
      Move(300, rows[i], 700);
      Up(300, rows[i]);
    }
    Down(100, rows[3], 700);
    Move(200, rows[3], 700);
    c.Command();
    Move(400, rows[3], 700);
    Up(400, rows[3]);
    EXPECT_FALSE(A::FReplaying(*w));
    EXPECT_TRUE(w->ControlPanel->isHidden());
    ASSERT_EQ(Items(), 4);
    EXPECT_EQ(w->PlayerBar->Position(), 4);
    TVEXAPenData* last = A::FDocument(*w)->FFirst->FNext->FNext->FNext;
    EXPECT_EQ(A::FDocument(*w)->GetCurrent(), last);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(Inked(Paper(150, rows[i]))) << "stroke " << i + 1;
    EXPECT_TRUE(Inked(Paper(350, rows[3])));
    // Once the pen is up, the commands work again.
    hotKey(0);
    EXPECT_EQ(w->PlayerBar->Position(), 3);
    hotKey(1);

    const std::string strokes = env.Root + "out.stk", picture = env.Root + "out.bmp";
    A::FOutStrokePath(*w) = strokes;
    A::FOutPicturePath(*w) = picture;
    A::FOutWidth(*w) = 1024;
    A::FOutHeight(*w) = 718;
    EXPECT_TRUE(w->close());
    TPenReplay2 back(1024, 718);
    EXPECT_EQ(back.LoadFromFile(strokes), 0);
    EXPECT_EQ(back.GetCount(), 4);
    TBitmap written;
    written.LoadFromFile(picture);
    ASSERT_EQ(written.Width(), 1024);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(Inked(written.Pixel(150, rows[i]))) << "stroke " << i + 1;
    EXPECT_TRUE(Inked(written.Pixel(350, rows[3])));
    w.reset();
  }
}

namespace {

// Fills doc with one stroke until it has room for a new stroke of as many
// points at most (the last kept for the stroke's end); false when the
// count never got there.
bool LeaveRoomForAStrokeOf(TPenReplay& doc, int points) {
  namespace cost = stroke_image::cost;
  const std::uint64_t point = cost::Point().Memory;
  const std::uint64_t room = cost::Stroke().Memory + cost::Spread().Memory + std::uint64_t(points) * point;
  const std::int64_t added = fullsheet::FillWhile(
      [&] { return doc.ItemsCost().Memory + room + 2 * point <= stroke_image::kStrokeItemsBudget; },
      [&] { doc.AddPoint(1, 1, 1); }, fullsheet::kMostPoints);
  doc.AddPoint(1, 1, 0);
  return added >= 0;
}

}  // namespace

// A sheet whose stroke file could not be read back with more takes no more:
// a stroke or a fill is refused at the touch, and a stroke that fills the
// sheet ends at its last point taken, at the lift. Each says why, once.
TEST_F(TabletInput, AFullSheetTakesNoMore) {
  const std::string full = "The sheet is full: with more strokes or stamps its stroke file could not be opened "
                           "again. Save it, and go on in a new sheet.";
  Make();
  TPenReplay2& doc = *A::FDocument(*w);
  ASSERT_TRUE(LeaveRoomForAStrokeOf(doc, 6)) << "the points' count never filled the sheet";
  const int items = Items();
  Down(100, 200, 700);
  for (int x = 120; x <= 300; x += 20) Move(x, 200, 700);
  EXPECT_TRUE(env.Dialogs->Messages().empty()) << "nothing said in the middle of a stroke";
  Up(300, 200);
  ASSERT_EQ(Items(), items + 1);
  const auto p = Points(items);
  ASSERT_EQ(p.size(), 6u) << "the touch, four moves and the end";
  EXPECT_FLOAT_EQ(p[4].x, 180.0f);
  EXPECT_EQ(p[5].r, 0.0f);
  EXPECT_LT(p[5].x, 230.0f) << "ended where the points stopped, not at the lift";
  EXPECT_TRUE(Inked(Paper(180, 200)));
  EXPECT_EQ(Paper(270, 200), clWhite);
  EXPECT_EQ(env.Dialogs->Messages(), std::vector<std::string>({full}));

  for (const int tool : {0, 1}) {
    SCOPED_TRACE(tool);
    A::FTool(*w) = tool;
    Down(500, 400, 700);
    Move(520, 400, 700);
    Up(520, 400);
    EXPECT_EQ(Items(), items + 1);
    EXPECT_EQ(Paper(510, 400), clWhite);
  }
  EXPECT_EQ(env.Dialogs->Messages(), std::vector<std::string>({full, full, full}));
}

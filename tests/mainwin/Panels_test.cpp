// The skinned panels of the real window: presses sent as mouse events run
// their commands, the ink, brush and zoom picks, the opening and closing of
// the panels, and the pixels the skin painting leaves on the panels.
#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>
#include <functional>
#include <ostream>

#include "mainwin/SkinLayout.h"
#include "tests/mainwin/PaperViewKit.h"
#include "tests/platform/ui/QuickClicks.h"

namespace {

using namespace viewtest;

void Send(QWidget* widget, QEvent::Type type, int x, int y, Qt::MouseButton button) {
  const QPointF at(x, y);
  QMouseEvent e(type, at, widget->mapToGlobal(at), button, type == QEvent::MouseButtonRelease ? Qt::NoButton : button,
                Qt::NoModifier);
  QApplication::sendEvent(widget, &e);
}

void Press(QWidget* widget, int x, int y, Qt::MouseButton button = Qt::LeftButton) {
  Send(widget, QEvent::MouseButtonPress, x, y, button);
  Send(widget, QEvent::MouseButtonRelease, x, y, button);
}

// Counts the close requests the window gets.
class TCloseLog : public QObject {
 public:
  int closes = 0;

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Close) ++closes;
    return false;
  }
};

class Panels : public TViewFixture {
 protected:
  void Strokes(int n) {
    for (int i = 0; i < n; ++i) AddLine(Doc(), 100, 20 + 30.0f * float(i), 5);
    ShowAll();
    w->RedrawPaper();
  }
  // Panels up, as the play panel's button leaves them.
  void OpenPanels() {
    A::FWritingEnabled(*w) = true;
    w->ShowControlExecute(nullptr);
  }
  bool Shown(QWidget* panel) { return !panel->isHidden(); }
  // A new window with 3 strokes, shown at the 1024 x 768 its panels are laid
  // out for (the test screen is smaller), for presses to reach it as the
  // window system gives them.
  void ShownWhole() {
    w = wintest::MakeWindow();
    Strokes(3);
    w->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get(), 120000));
    const QRect whole(0, 0, 1024, 768);
    // Out of its maximized state first, which the platform takes in turn.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          if (w->geometry() == whole) return true;
          w->setWindowState(Qt::WindowNoState);
          w->setGeometry(whole);
          return false;
        },
        120000));
  }
  TBitmap& ControlSurface() { return A::FControlPanelCanvas(*w)->Surface(); }
  TBitmap& PlaySurface() { return A::FPlayPanelCanvas(*w)->Surface(); }
};

TEST_F(Panels, ControlPanelPressesRunTheirCommands) {
  Strokes(3);
  OpenPanels();
  TCloseLog closes;
  w->installEventFilter(&closes);

  Press(w->ControlPanel, 60, 50);  // brush sizes open, then close
  EXPECT_TRUE(Shown(w->PenWPanel));
  Press(w->ControlPanel, 113, 82, Qt::RightButton);  // any button
  EXPECT_FALSE(Shown(w->PenWPanel));

  Press(w->ControlPanel, 550, 30);  // grid on
  EXPECT_TRUE(w->CheckBox2->Checked());
  EXPECT_TRUE(A::FGridShown(*w));
  Press(w->ControlPanel, 624, 44);  // and off again
  EXPECT_FALSE(A::FGridShown(*w));

  Press(w->ControlPanel, 640, 30);
  EXPECT_TRUE(Shown(w->GridPanel));
  Press(w->ControlPanel, 60, 50);
  Press(w->ControlPanel, 600, 60);  // the stamp button closes every pop-up but the control panel
  EXPECT_TRUE(Shown(w->ControlPanel));
  for (QWidget* p : {static_cast<QWidget*>(w->ZoomPanel), static_cast<QWidget*>(w->PenWPanel),
                     static_cast<QWidget*>(w->GridPanel)})
    EXPECT_FALSE(Shown(p));

  Press(w->ControlPanel, 700, 20);
  EXPECT_EQ(Position(), 0);

  Press(w->ControlPanel, 400, 100);  // play
  EXPECT_TRUE(A::FReplaying(*w));
  EXPECT_FALSE(Shown(w->ControlPanel));
  Press(w->ControlPanel, 600, 120);  // stop
  EXPECT_FALSE(A::FReplaying(*w));

  Press(w->ControlPanel, 40, 110);
  EXPECT_TRUE(A::FCalibrating(*w));
  A::FCalibrating(*w) = false;
  w->ImgTmp->hide();

  EXPECT_EQ(closes.closes, 0);
  Press(w->ControlPanel, 1000, 50);
  EXPECT_EQ(closes.closes, 1);
}

TEST_F(Panels, ControlPanelGapsDoNothing) {
  Strokes(2);
  OpenPanels();
  const int presses[][2] = {{60, 20}, {500, 10}, {500, 88}, {52, 50}, {140, 50}, {380, 50}, {665, 50}, {600, 20}};
  for (const auto& p : presses) {
    SCOPED_TRACE(testing::Message() << "(" << p[0] << ", " << p[1] << ")");
    Press(w->ControlPanel, p[0], p[1]);
    EXPECT_EQ(Position(), 2);
    EXPECT_FALSE(A::FReplaying(*w));
    EXPECT_FALSE(A::FGridShown(*w));
    EXPECT_EQ(A::FInkColor(*w), 0u);
    for (QWidget* panel : {static_cast<QWidget*>(w->PenWPanel), static_cast<QWidget*>(w->GridPanel),
                           static_cast<QWidget*>(w->PanelBlack)})
      EXPECT_FALSE(Shown(panel));
    EXPECT_TRUE(Shown(w->ControlPanel));
  }
}

TEST_F(Panels, InkFamiliesAndShades) {
  struct TCase {
    int X;
    int Family;
    TColor Color;
    QWidget* Shown;
  } const cases[] = {
      {250, 1, 0x0000FF, w->PanelRed},
      {330, 2, 0x00A8F9, w->PanelYellow},
      {200, 0, 0x000000, w->PanelBlack},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Family);
    A::FInkShade(*w) = 3;
    Press(w->ControlPanel, c.X, 50);
    EXPECT_EQ(A::FInkFamily(*w), c.Family);
    EXPECT_EQ(A::FInkShade(*w), 0);
    EXPECT_EQ(A::FInkColor(*w), c.Color);
    for (QWidget* p : {static_cast<QWidget*>(w->PanelBlack), static_cast<QWidget*>(w->PanelRed),
                       static_cast<QWidget*>(w->PanelYellow)})
      EXPECT_EQ(Shown(p), p == c.Shown);
  }

  // Red, then its fourth shade: the red button shows that shade's picture.
  Press(w->ControlPanel, 250, 50);
  Press(w->ImageR[3], 20, 20);
  EXPECT_EQ(A::FInkFamily(*w), 1);
  EXPECT_EQ(A::FInkShade(*w), 3);
  EXPECT_EQ(A::FInkColor(*w), 0x9999FFu);
  EXPECT_FALSE(Shown(w->PanelRed));
  const TBitmap& picture = *w->ImageR[3]->Picture();
  for (const auto& at : {TPoint{22, 22}, TPoint{2, 2}, TPoint{12, 30}})
    EXPECT_EQ(ControlSurface().Pixel(251 + at.x, 28 + at.y), picture.Pixel(at.x, at.y));
  // The other two show their skin buttons.
  EXPECT_EQ(ControlSurface().Pixel(183 + 22, 28 + 22), A::FBmpBlack(*w)->Pixel(22, 22));
  EXPECT_EQ(ControlSurface().Pixel(319 + 22, 28 + 22), A::FBmpYel(*w)->Pixel(22, 22));

  // Shades of each family, by the image's Tag.
  Press(w->ImageB[5], 10, 10);
  EXPECT_EQ(A::FInkColor(*w), 0xFFFFFFu);
  Press(w->ImageY[4], 10, 10);
  EXPECT_EQ(A::FInkColor(*w), 0xCCFFFFu);
  EXPECT_EQ(A::FInkFamily(*w), 2);
}

TEST_F(Panels, PlayPanelPresses) {
  Strokes(10);
  Press(w->PlayPanel, 244, 17);  // above the bar: nothing picked
  EXPECT_EQ(Position(), 10);
  Press(w->PlayPanel, 244, 30);
  EXPECT_EQ(Position(), 4);
  Press(w->PlayPanel, 36, 30);
  EXPECT_EQ(Position(), 0);
  Press(w->PlayPanel, 453, 30);
  EXPECT_EQ(Position(), 10);
  Press(w->PlayPanel, 680, 20);  // previous
  EXPECT_EQ(Position(), 9);
  Press(w->PlayPanel, 620, 20);  // first
  EXPECT_EQ(Position(), 0);
  Press(w->PlayPanel, 740, 20);  // next
  EXPECT_EQ(Position(), 1);
  Press(w->PlayPanel, 680, 14);  // above the buttons
  EXPECT_EQ(Position(), 1);
  Press(w->PlayPanel, 800, 20);  // last
  EXPECT_EQ(Position(), 10);
  Press(w->PlayPanel, 480, 2);  // play
  EXPECT_TRUE(A::FReplaying(*w));
  Press(w->PlayPanel, 560, 2);  // stop
  EXPECT_FALSE(A::FReplaying(*w));
  EXPECT_FALSE(Shown(w->ControlPanel));
  Press(w->PlayPanel, 900, 2);
  EXPECT_TRUE(Shown(w->ControlPanel));
  EXPECT_TRUE(Shown(w->ZoomPanel));
  EXPECT_FALSE(A::FWritingEnabled(*w));
}

// A second press within the double-click time is a step of its own.
TEST_F(Panels, QuickPressesStepTwice) {
  Strokes(3);
  Press(w->PlayPanel, 620, 20);  // first
  ASSERT_EQ(Position(), 0);
  uitest::QuickClicks(w->PlayPanel, QPoint(740, 20));  // next, twice
  EXPECT_EQ(Position(), 2);
  EXPECT_EQ(Doc().GetCurrent(), Doc().FFirst->FNext);
  uitest::QuickClicks(w->PlayPanel, QPoint(680, 20));  // previous, twice
  EXPECT_EQ(Position(), 0);
  EXPECT_EQ(Doc().GetCurrent(), nullptr);
}

// A double click whose first press opens, unfolds or closes a panel: the
// second press lands on what now lies under the pointer, which must not take
// it (a save or print dialog, Close, a zoom step). Quick presses on the
// control that took the first still count twice.
TEST_F(Panels, DoubleClickPressesOnlyWhatTookTheFirstPress) {
  struct TCase {
    const char* Name;
    QPoint At;  // in the window
    std::function<void()> Before;
    std::function<void()> After;  // what the first press alone leaves
  };
  const auto panelsOpened = [&] {
    EXPECT_TRUE(Shown(w->ControlPanel));
    EXPECT_TRUE(Shown(w->ZoomPanel));
  };
  const TCase cases[] = {
      {"Panel, then Picture below", {940, 744}, [&] { A::FWritingEnabled(*w) = true; }, panelsOpened},
      {"Panel, then Print below", {870, 750}, [&] { A::FWritingEnabled(*w) = true; }, panelsOpened},
      {"Panel's top strip, then Close", {940, 718}, [&] { A::FWritingEnabled(*w) = true; }, panelsOpened},
      {"Panel's top strip, then Close", {990, 720}, [&] { A::FWritingEnabled(*w) = true; }, panelsOpened},
      {"folded overview title, then 200 %", {850, 631},
       [&] {
         OpenPanels();
         Press(w->ZoomPanel, 100, 5);
         ASSERT_FALSE(A::FZoomPanelOpen(*w));
       },
       [&] { EXPECT_TRUE(A::FZoomPanelOpen(*w)); }},
      {"grid chooser's OK, then 800 %", {972, 624},
       [&] {
         OpenPanels();
         w->ToggleGridChooser();
       },
       [&] {
         EXPECT_FALSE(Shown(w->GridPanel));
         EXPECT_TRUE(A::FGridShown(*w));
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    w = wintest::MakeWindow();
    Strokes(3);
    env->Dialogs->Calls.clear();
    TCloseLog closes;
    w->installEventFilter(&closes);
    c.Before();
    uitest::QuickClicksAt(w.get(), c.At);
    c.After();
    EXPECT_TRUE(env->Dialogs->Calls.empty()) << env->Dialogs->Calls.size() << " dialogs opened";
    EXPECT_EQ(closes.closes, 0);
    EXPECT_FLOAT_EQ(A::FZoom(*w), 1.0f);
    EXPECT_EQ(Position(), 3);
  }
  // The same double click on one control is two presses of it.
  w = wintest::MakeWindow();
  Strokes(3);
  uitest::QuickClicksAt(w.get(), {620, 738});  // |<
  uitest::QuickClicksAt(w.get(), {740, 738});  // >
  EXPECT_EQ(Position(), 2);
}

// What a press leaves that the cases of a run of quick presses look at.
struct TAfterPresses {
  int Dialogs = 0, Closes = 0, Position = 0;
  float Zoom = 0;
  bool Replaying = false, ControlPanel = false, ZoomPanel = false, ZoomOpen = false, GridPanel = false;
  bool operator==(const TAfterPresses&) const = default;
};

void PrintTo(const TAfterPresses& a, std::ostream* out) {
  *out << a.Dialogs << " dialogs, " << a.Closes << " closes, position " << a.Position << ", zoom " << a.Zoom
       << (a.Replaying ? ", replaying" : "") << (a.ControlPanel ? ", control panel" : "")
       << (a.ZoomPanel ? ", overview" : "") << (a.ZoomOpen ? ", overview unfolded" : ", overview folded")
       << (a.GridPanel ? ", grid chooser" : "");
}

// Three and four presses 80 ms apart, as the window system gives them, on a
// place whose first press opens, unfolds, closes or hides a panel: every
// press after the first would land on what now lies under the pointer (Close,
// a dialog, a zoom step, the play bar during the replay), which must not
// take it; the window is left as one press leaves it. On a control that
// stays, each press counts.
TEST_F(Panels, QuickRunsOfPressesPressOnlyWhatTookTheFirst) {
  struct TCase {
    const char* Name;
    QPoint At;  // in the window
    std::function<void()> Before;
  };
  const auto writing = [&] { A::FWritingEnabled(*w) = true; };
  const TCase cases[] = {
      {"Panel's top strip, then Close", {940, 718}, writing},
      {"Panel, then Picture below", {940, 744}, writing},
      {"Panel, then Print below", {870, 750}, writing},
      {"folded overview title, then 200 %", {850, 631},
       [&] {
         OpenPanels();
         Press(w->ZoomPanel, 100, 5);
       }},
      {"grid chooser's OK, then 800 %", {972, 624},
       [&] {
         OpenPanels();
         w->ToggleGridChooser();
       }},
      {"Play, then the play bar", {425, 749}, [&] { OpenPanels(); }},
  };
  const auto pressed = [&](const TCase& c, int presses) {
    ShownWhole();
    env->Dialogs->Calls.clear();
    TCloseLog closes;
    w->installEventFilter(&closes);
    c.Before();
    uitest::ClicksAt(w.get(), c.At, presses, 80);
    w->removeEventFilter(&closes);
    return TAfterPresses{int(env->Dialogs->Calls.size()), closes.closes, Position(), A::FZoom(*w),
                         A::FReplaying(*w), Shown(w->ControlPanel), Shown(w->ZoomPanel), A::FZoomPanelOpen(*w),
                         Shown(w->GridPanel)};
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TAfterPresses once = pressed(c, 1);
    EXPECT_NE(once, pressed(c, 0)) << "the first press did nothing";
    for (int presses : {3, 4}) EXPECT_EQ(pressed(c, presses), once) << presses << " presses";
  }
  // Quick presses on one control stay presses of it.
  for (int presses : {2, 3}) {
    SCOPED_TRACE(presses);
    ShownWhole();
    uitest::ClicksAt(w.get(), {620, 738}, 1, 80);  // |<
    uitest::ClicksAt(w.get(), {740, 738}, presses, 80);  // >
    EXPECT_EQ(Position(), presses);
  }
}

TEST_F(Panels, ZoomPanelFoldsAndPicks) {
  OpenPanels();
  Press(w->ZoomPanel, 150, 200);
  EXPECT_EQ(A::FZoomIndex(*w), 2);
  EXPECT_FLOAT_EQ(A::FZoom(*w), 4.0f);
  Press(w->ZoomPanel, 20, 220);
  EXPECT_EQ(A::FZoomIndex(*w), 0);
  EXPECT_FLOAT_EQ(A::FZoom(*w), 1.0f);
  Press(w->ZoomPanel, 250, 200);
  EXPECT_FLOAT_EQ(A::FZoom(*w), 8.0f);
  Press(w->ZoomPanel, 100, 100);  // the overview's own area: nothing here
  EXPECT_FLOAT_EQ(A::FZoom(*w), 8.0f);

  Press(w->ZoomPanel, 100, 5);
  EXPECT_FALSE(A::FZoomPanelOpen(*w));
  EXPECT_EQ(w->ZoomPanel->geometry(), QRect(745, 625, 277, 13));
  Press(w->ZoomPanel, 100, 5);
  EXPECT_TRUE(A::FZoomPanelOpen(*w));
  EXPECT_EQ(w->ZoomPanel->geometry(), QRect(745, 410, 277, 228));
}

TEST_F(Panels, BrushChooserPicksAndScrolls) {
  OpenPanels();
  Press(w->ControlPanel, 60, 50);
  ASSERT_TRUE(Shown(w->PenWPanel));
  Press(w->ImagePW, 100, 200);
  EXPECT_FLOAT_EQ(A::FMaxRadius(*w), 12.0f);
  Press(w->ImagePW, 179, 314);
  EXPECT_FLOAT_EQ(A::FMaxRadius(*w), 22.0f);
  EXPECT_TRUE(Shown(w->PenWPanel));  // stays open

  // The 315-pixel picture scrolls in its 184-pixel box, so the last row can
  // be reached by the wheel and by the scroll bar.
  w->show();
  w->PenWPanel->raise();
  wintest::RunEvents(20);
  TScrollBox* box = w->ScrollBox1;
  ASSERT_TRUE(box->VertScrollBar->isVisible());
  EXPECT_EQ(box->VertScrollBar->maximum(), 315 - box->height() + (box->HorzScrollBar->isVisible() ? 
            box->HorzScrollBar->height() : 0));
  // A wheel turned over the picture reaches the box (Qt passes it up).
  QWheelEvent wheel(QPointF(50, 50), box->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -360), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(box, &wheel);
  EXPECT_GT(box->VertScrollBar->value(), 0);
  EXPECT_EQ(w->ImagePW->y(), -box->VertScrollBar->value());
  box->VertScrollBar->setValue(box->VertScrollBar->maximum());
  EXPECT_EQ(w->ImagePW->y() + 315, box->height() - (box->HorzScrollBar->isVisible() ? box->HorzScrollBar->height() : 0));
  // The bottom row's first cell, seen at the box's bottom-left.
  const QPoint inBox(5, box->height() - 20 - (box->HorzScrollBar->isVisible() ? box->HorzScrollBar->height() : 0));
  const QPoint inImage = w->ImagePW->mapFrom(box, inBox);
  Press(w->ImagePW, inImage.x(), inImage.y());
  EXPECT_FLOAT_EQ(A::FMaxRadius(*w), 18.0f);
}

TEST_F(Panels, ShowControlInItsThreeStates) {
  // Writing: the panels come up and the ink stops.
  w->ShowControlExecute(nullptr);
  EXPECT_TRUE(Shown(w->ControlPanel));
  EXPECT_TRUE(Shown(w->ZoomPanel));
  EXPECT_FALSE(A::FWritingEnabled(*w));
  // Already up and no replay: nothing.
  w->ControlPanel->hide();
  w->ShowControlExecute(nullptr);
  EXPECT_FALSE(Shown(w->ControlPanel));
  // Replaying or placing a stamp: up, and writing stays off.
  for (bool* flag : {&A::FReplaying(*w), &A::FPlacingStamp(*w)}) {
    w->ControlPanel->hide();
    w->ZoomPanel->hide();
    *flag = true;
    w->ShowControlExecute(nullptr);
    EXPECT_TRUE(Shown(w->ControlPanel));
    EXPECT_TRUE(Shown(w->ZoomPanel));
    EXPECT_FALSE(A::FWritingEnabled(*w));
    *flag = false;
  }
}

TEST_F(Panels, PointerBackOnThePaperClosesThePanels) {
  OpenPanels();
  Press(w->ControlPanel, 60, 50);
  Press(w->ControlPanel, 250, 50);
  Press(w->ControlPanel, 640, 30);
  auto popUps = [&] {
    return std::vector<QWidget*>{w->ControlPanel, w->ZoomPanel, w->PanelBlack, w->PanelRed,
                                 w->PanelYellow,  w->PenWPanel, w->GridPanel};
  };
  Send(w->ImgA, QEvent::MouseMove, 300, 400, Qt::NoButton);  // still over the lower part
  EXPECT_TRUE(Shown(w->ControlPanel));
  EXPECT_FALSE(A::FWritingEnabled(*w));
  Send(w->ImgA, QEvent::MouseMove, 300, 399, Qt::NoButton);
  for (QWidget* p : popUps()) EXPECT_FALSE(Shown(p));
  EXPECT_TRUE(A::FWritingEnabled(*w));

  // During a replay the panels close but the pen stays off.
  A::FReplaying(*w) = true;
  A::FWritingEnabled(*w) = false;
  w->ShowControlExecute(nullptr);
  Send(w->ImgA, QEvent::MouseMove, 300, 100, Qt::NoButton);
  EXPECT_FALSE(Shown(w->ControlPanel));
  EXPECT_FALSE(A::FWritingEnabled(*w));
  A::FReplaying(*w) = false;

  // While a stamp is placed the stamp image follows and nothing closes.
  A::FPlacingStamp(*w) = true;
  w->ShowControlExecute(nullptr);
  A::FStampGrabX(*w) = 10;
  A::FStampGrabY(*w) = 20;
  Send(w->ImgA, QEvent::MouseMove, 300, 100, Qt::NoButton);
  EXPECT_EQ(w->ImgStamp->pos(), QPoint(290, 80));
  EXPECT_FALSE(A::FMovingStamp(*w));
  EXPECT_TRUE(Shown(w->ControlPanel));
  EXPECT_FALSE(A::FWritingEnabled(*w));
}

TEST_F(Panels, SampleSwitch) {
  OpenPanels();
  const TBitmap& selA = *A::FBmpSelA(*w);
  const TBitmap& selB = *A::FBmpSelB(*w);
  // No sample: the switch asks for one (the sample command) and shows none.
  Press(w->ControlPanel, 450, 30);
  EXPECT_FALSE(A::FSampleShown(*w));
  // A sample loaded: the switch shows it, and again hides it, keeping it.
  AddLine(*A::FSampleDocument(*w), 100, 300, 5);
  Press(w->ControlPanel, 450, 30);
  EXPECT_TRUE(A::FSampleShown(*w));
  EXPECT_EQ(ControlSurface().Pixel(412 + 8, 22 + 8), selB.Pixel(8, 8));  // RedrawPaper's indicator
  Press(w->ControlPanel, 520, 44);
  EXPECT_FALSE(A::FSampleShown(*w));
  EXPECT_EQ(A::FSampleDocument(*w)->GetCount(), 1);
  EXPECT_EQ(ControlSurface().Pixel(412 + 8, 22 + 8), selA.Pixel(8, 8));
}

TEST_F(Panels, ToolToggle) {
  w->Button1->click();
  EXPECT_EQ(A::FTool(*w), 1);
  EXPECT_EQ(w->Button1->Caption(), "填");
  w->Button1Click(nullptr);
  EXPECT_EQ(A::FTool(*w), 0);
  EXPECT_EQ(w->Button1->Caption(), "筆");
  EXPECT_TRUE(w->Button1->isHidden());
}

// --- pixels

TEST_F(Panels, PlayBarPixels) {
  const TBitmap& pb1 = *A::FBmpPB1(*w);
  const TBitmap& pb2 = *A::FBmpPB2(*w);
  const TBitmap& pb3 = *A::FBmpPB3(*w);
  ASSERT_NE(pb1.Pixel(3, 5), pb2.Pixel(3, 5));
  // Which picture each x of the bar shows, along its middle row.
  auto Expect = [&](int from, int to, const TBitmap& b, int px) {
    int wrong = 0;
    // Stretched along x only: the knob's 6 columns are its own.
    for (int x = from; x < to; ++x)
      wrong += PlaySurface().Pixel(x, 26) != b.Pixel(b.Width() == to - from ? x - from : px, 5);
    EXPECT_EQ(wrong, 0) << "x " << from << " to " << to;
  };
  struct TCase {
    int Max, Position;
    int KnobAt;  // -1: no knob
  } const cases[] = {{0, 0, -1}, {3, 1, 173}, {3, 3, -1}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Position << " of " << c.Max);
    w->PlayerBar->SetMax(c.Max);
    w->PlayerBar->SetPosition(c.Position);
    w->PaintPlayBar();
    if (c.Max == 0) Expect(36, 453, pb2, 3);
    if (c.Max == 3 && c.Position == 3) Expect(36, 453, pb1, 3);
    if (c.KnobAt > 0) {
      Expect(36, 173, pb1, 3);
      Expect(173, 179, pb3, 3);
      Expect(179, 453, pb2, 3);
    }
    // Above and below the bar the panel's background stays.
    EXPECT_NE(PlaySurface().Pixel(100, 20), pb1.Pixel(3, 5));
  }
}

TEST_F(Panels, PenPreviewPixels) {
  A::FInkFamily(*w) = 1;
  A::FInkShade(*w) = 3;
  A::FMaxRadius(*w) = 22;
  w->PaintPenPreview();
  const TBitmap& s = ControlSurface();
  // A light red dab centred in (53, 30) .. (98, 75), just fitting.
  EXPECT_EQ(s.Pixel(53 + 23, 30 + 30), 0x9999FFu);
  EXPECT_EQ(s.Pixel(53 + 23, 30 + 43), 0x9999FFu);
  EXPECT_EQ(s.Pixel(53 + 3, 30 + 23), 0x9999FFu);
  EXPECT_EQ(s.Pixel(53 + 44, 30 + 44), clWhite);  // corner outside the disc
  // The radius in blue at the picture's top-left.
  int blue = 0;
  for (int y = 30; y < 30 + 14; ++y)
    for (int x = 53; x < 53 + 20; ++x) {
      const TColor c = s.Pixel(x, y);
      blue += GetBValue(c) > 160 && GetRValue(c) < 120 && GetGValue(c) < 120;
    }
  EXPECT_GT(blue, 5);
}

TEST_F(Panels, BrushChooserPictureCells) {
  const TBitmap& b = *w->ImagePW->Picture();
  ASSERT_EQ(b.Width(), 180);
  ASSERT_EQ(b.Height(), 315);
  auto DarkIn = [&](int cell) {
    const int x0 = (cell % 4) * 45, y0 = (cell / 4) * 45;
    int n = 0;
    for (int y = y0 + 14; y < y0 + 45; ++y)  // below the radius text
      for (int x = x0; x < x0 + 45; ++x) n += Dark(b.Pixel(x, y));
    return n;
  };
  for (int cell = 0; cell < 28; ++cell) {
    SCOPED_TRACE(cell);
    const int x0 = (cell % 4) * 45, y0 = (cell / 4) * 45;
    EXPECT_EQ(b.Pixel(x0 + 44, y0 + 44), 0xC1D8DFu);  // beige corner
    if (cell >= 3) {
      EXPECT_TRUE(Dark(b.Pixel(x0 + 23, y0 + 23)));  // the dab's centre
    }
    if (cell > 6) {
      EXPECT_GE(DarkIn(cell), DarkIn(cell - 1));  // larger radius, more ink
    }
  }
  // The last cell's dab of 22 reaches its bottom edge; the one of 20 does not.
  EXPECT_TRUE(Dark(b.Pixel(135 + 23, 270 + 43)));
  EXPECT_FALSE(Dark(b.Pixel(90 + 23, 270 + 44)));
}

TEST_F(Panels, HooksPaintTheSkinOverThePanels) {
  w->show();
  wintest::RunEvents(30);  // activation closes the panels
  OpenPanels();
  A::FSampleShown(*w) = true;
  w->CheckBox2->SetChecked(false);
  w->ControlPanel->repaint();
  const TBitmap& s = ControlSurface();
  const TBitmap& selB = *A::FBmpSelB(*w);
  const TBitmap& selA = *A::FBmpSelA(*w);
  ASSERT_NE(selA.Pixel(8, 8), selB.Pixel(8, 8));
  EXPECT_EQ(s.Pixel(412 + 8, 22 + 8), selB.Pixel(8, 8));  // sample shown
  EXPECT_EQ(s.Pixel(531 + 8, 22 + 8), selA.Pixel(8, 8));  // grid off
  EXPECT_EQ(s.Pixel(800, 5), A::FBmpBGnd(*w)->Pixel(800, 5));
  // The zoom panel: open title bar, body, the selected zoom button.
  w->ZoomPanel->repaint();
  const TBitmap& z = A::FZoomPanelCanvas(*w)->Surface();
  EXPECT_EQ(z.Pixel(200, 6), A::FBmpBZoomTopB(*w)->Pixel(200, 6));
  EXPECT_EQ(z.Pixel(5, 100), A::FBmpBZoom(*w)->Pixel(5, 87));
  EXPECT_EQ(z.Pixel(21 + 8, 207 + 8), A::FBmpSelD(*w)->Pixel(8, 8));
  EXPECT_EQ(z.Pixel(141 + 8, 207 + 8), A::FBmpSelC(*w)->Pixel(8, 8));
}

TEST_F(Panels, PaperViewScrollsOnANarrowWindow) {
  w->show();
  w->resize(800, 600);
  wintest::RunEvents(20);
  TScrollBox* box = w->TabletPanel;
  ASSERT_TRUE(box->HorzScrollBar->isVisible());
  box->ScrollTo(150, 0);
  EXPECT_EQ(w->ImgA->x(), -150);
  box->ScrollTo(0, 0);
  EXPECT_EQ(w->ImgA->x(), 0);
  w->resize(1024, 768);
  wintest::RunEvents(20);
  EXPECT_FALSE(box->HorzScrollBar->isVisible());
}

}  // namespace

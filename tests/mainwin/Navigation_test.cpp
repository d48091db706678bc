// Navigation and replay of the real window: the play position, the current
// item, the unfinished stroke and the paper after every command, and the
// replay driven tick by tick.
#include <QCoreApplication>
#include <QKeyEvent>

#include "platform/ui/HotKeys.h"
#include "tests/mainwin/PaperViewKit.h"

namespace {

using namespace viewtest;

class Navigation : public TViewFixture {
 protected:
  // n strokes, stroke i on row 20 + 30 i, each of `points` points plus the
  // lifted one.
  void Strokes(int n, int points = 5) {
    for (int i = 0; i < n; ++i) AddLine(Doc(), 100, 20 + 30.0f * float(i), points);
    ShowAll();
  }
  bool Drawn(int i) { return Dark(PaperAt(104, 20 + 30 * i)); }
  TVEXAPenData* Item(int number) { return Doc().GotoIndex(number - 1, false); }
  void ExpectAt(int position) {
    EXPECT_EQ(Position(), position);
    EXPECT_EQ(w->PlayerBar->SelEnd(), position);
    EXPECT_EQ(Doc().GetCurrent(), position == 0 ? nullptr : Item(position));
  }
  // Exactly the first `shown` of n strokes are on the paper.
  void ExpectShown(int shown, int n) {
    for (int i = 0; i < n; ++i) EXPECT_EQ(Drawn(i), i < shown) << "stroke " << i + 1;
  }
  void GotoPoint(int t) {
    A::FGotoTarget(*w) = t;
    w->GotoPointExecute(nullptr);
  }
  void Tick() { w->Timer2Timer(nullptr); }
  bool Unfinished() { return A::FStrokeUnfinished(*w); }
  void Play(int rate) {
    RegWriteInt("Replay_Rate", rate);
    w->DataPlayExecute(nullptr);
    w->Timer2->stop();  // the test drives the ticks
  }
};

TEST_F(Navigation, EmptyDocument) {
  w->GotoNextExecute(nullptr);
  ExpectAt(0);
  w->GotoLastExecute(nullptr);
  ExpectAt(0);
  w->GotoPrevExecute(nullptr);
  ExpectAt(0);
  EXPECT_EQ(PaperAt(300, 300), clWhite);
  Play(3);
  EXPECT_TRUE(A::FReplaying(*w));
  Tick();
  EXPECT_FALSE(A::FReplaying(*w));
  EXPECT_FALSE(w->Timer2->isActive());
}

TEST_F(Navigation, StepBackAndForward) {
  Strokes(3);
  w->RedrawPaper();
  w->GotoPrevExecute(nullptr);
  ExpectAt(2);
  ExpectShown(2, 3);
  w->GotoPrevExecute(nullptr);
  ExpectAt(1);
  w->GotoPrevExecute(nullptr);
  ExpectAt(0);
  ExpectShown(0, 3);
  w->GotoPrevExecute(nullptr);
  ExpectAt(0);
  w->GotoNextExecute(nullptr);
  ExpectAt(1);
  ExpectShown(1, 3);
  w->GotoNextExecute(nullptr);
  w->GotoNextExecute(nullptr);
  ExpectAt(3);
  ExpectShown(3, 3);
  w->GotoNextExecute(nullptr);
  ExpectAt(3);
}

TEST_F(Navigation, GotoPrevAtOneLeavesTheBareLayer) {
  Strokes(1);
  A::FGridShown(*w) = true;
  w->RedrawPaper();
  w->GotoPrevExecute(nullptr);
  ExpectAt(0);
  EXPECT_FALSE(Drawn(0));
  EXPECT_EQ(PaperAt(261, 300), 0xBDBDFFu);
}

TEST_F(Navigation, FirstAndLast) {
  Strokes(4);
  w->RedrawPaper();
  w->GotoFirstExecute(nullptr);
  ExpectAt(0);
  ExpectShown(0, 4);
  w->GotoNextExecute(nullptr);
  w->GotoLastExecute(nullptr);
  ExpectAt(4);
  ExpectShown(4, 4);
  w->GotoLastExecute(nullptr);
  ExpectAt(4);
}

TEST_F(Navigation, GotoLastDrawsOnlyTheMissingItems) {
  Strokes(4);
  w->RedrawPaper();
  GotoPoint(1);
  // Paint over stroke 1: GotoLast must not redraw it.
  Paper().Canvas().Brush.Color = 0x00FF00;
  Paper().Canvas().FillRect({90, 10, 200, 30});
  A::FPaperRenderer(*w)->LoadFromTarget();
  w->GotoLastExecute(nullptr);
  EXPECT_EQ(PaperAt(104, 20), 0x00FF00u);
  for (int i = 1; i < 4; ++i) EXPECT_TRUE(Drawn(i)) << "stroke " << i + 1;
  ExpectAt(4);
}

TEST_F(Navigation, GotoPointEveryWay) {
  Strokes(5);
  w->RedrawPaper();
  const struct {
    int from, to;
  } cases[] = {{5, 2}, {2, 4}, {4, 0}, {0, 5}, {5, 5}, {0, 3}, {3, 1}, {1, 1}};
  for (const auto& c : cases) {
    GotoPoint(c.from);
    GotoPoint(c.to);
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
    ExpectAt(c.to);
    ExpectShown(c.to, 5);
    if (c.to < 5) {
      w->GotoNextExecute(nullptr);
      ExpectAt(c.to + 1);
      ExpectShown(c.to + 1, 5);
      GotoPoint(c.to);
    }
    w->GotoPrevExecute(nullptr);
    ExpectAt(c.to > 0 ? c.to - 1 : 0);
    ExpectShown(c.to > 0 ? c.to - 1 : 0, 5);
  }
}

TEST_F(Navigation, GotoPointBeyondTheDocumentStopsAtItsEnd) {
  Strokes(3);
  GotoPoint(0);
  GotoPoint(99);
  ExpectAt(3);
  ExpectShown(3, 3);
  GotoPoint(-4);
  ExpectAt(0);
}

TEST_F(Navigation, ReplayTimingTickByTick) {
  // A stroke of 4 points (3 drawn + the lift) at rate 3, then a fill.
  AddStroke(Doc(), {{100, 100, 5}, {110, 100, 5}, {120, 100, 5}});
  Doc().AddFillCmd(0x00FF00, 900, 600);
  ShowAll();
  Play(3);
  ExpectAt(0);
  Tick();  // 1: the first point, nothing visible yet
  ExpectAt(1);
  EXPECT_TRUE(Unfinished());
  EXPECT_FALSE(A::FRepaintNeeded(*w));
  EXPECT_EQ(PaperAt(100, 100), clWhite);
  Tick();  // 2: points 2 to 4
  EXPECT_TRUE(Unfinished());
  EXPECT_TRUE(A::FRepaintNeeded(*w));
  EXPECT_TRUE(Dark(PaperAt(100, 100)));
  EXPECT_TRUE(Dark(PaperAt(120, 100)));
  A::FRepaintNeeded(*w) = false;
  Tick();  // 3: finds the end
  EXPECT_FALSE(Unfinished());
  ExpectAt(1);
  EXPECT_FALSE(A::FRepaintNeeded(*w));
  Tick();  // 4: the fill, whole
  ExpectAt(2);
  EXPECT_EQ(PaperAt(900, 600), 0x00FF00u);
  EXPECT_TRUE(A::FRepaintNeeded(*w));
  EXPECT_TRUE(A::FReplaying(*w));
  Tick();  // 5: nothing left: stop
  EXPECT_FALSE(A::FReplaying(*w));
  ExpectAt(2);
}

TEST_F(Navigation, ReplayMarkerShowsOnlyAtTheLastPointDrawn) {
  AddStroke(Doc(), {{100, 100, 8}, {140, 100, 8}, {180, 100, 8}, {220, 100, 8}});
  ShowAll();
  Play(1);
  Tick();
  Tick();  // point 2 at (140, 100), r 8: the marker inverts its edge ring
  const TColor edge = PaperAt(140, 92);
  Tick();  // point 3: the segment's update wipes the old marker
  EXPECT_NE(PaperAt(140, 92), edge);
  EXPECT_TRUE(Dark(PaperAt(140, 100)));
  EXPECT_FALSE(Dark(PaperAt(180, 92))) << "the new marker inverts the dark edge";
}

TEST_F(Navigation, RateZeroPausesInsideTheStroke) {
  Doc().AddFillCmd(0x00FF00, 900, 600);
  AddLine(Doc(), 100, 100, 6);
  ShowAll();
  Play(0);
  Tick();  // the fill comes all the same
  ExpectAt(1);
  Tick();  // the stroke's first point
  ExpectAt(2);
  for (int i = 0; i < 5; ++i) Tick();
  EXPECT_TRUE(Unfinished());
  EXPECT_TRUE(A::FReplaying(*w));
  EXPECT_FALSE(Dark(PaperAt(110, 100)));
  A::FReplayRate(*w) = 20;  // the rate-up hot key
  Tick();
  Tick();
  EXPECT_FALSE(Unfinished());
  EXPECT_TRUE(Dark(PaperAt(110, 100)));
}

TEST_F(Navigation, RateChangedByHotKeyLastsUntilPlayOrStop) {
  Strokes(2);
  Play(3);
  A::FReplayRate(*w) = 9;
  w->DataStopExecute(nullptr);
  EXPECT_EQ(A::FReplayRate(*w), 3);
  A::FReplayRate(*w) = 9;
  RegWriteInt("Replay_Rate", 5);
  w->DataPlayExecute(nullptr);
  EXPECT_EQ(A::FReplayRate(*w), 5);
  w->DataStopExecute(nullptr);
}

TEST_F(Navigation, StopAndResumeInsideAStroke) {
  Strokes(2, 10);  // strokes of 11 points
  Play(2);
  Tick();
  Tick();
  Tick();  // points 1 to 5 of stroke 1
  w->DataStopExecute(nullptr);
  EXPECT_FALSE(A::FReplaying(*w));
  EXPECT_FALSE(w->Timer2->isActive());
  EXPECT_TRUE(Unfinished());
  EXPECT_TRUE(A::FWritingEnabled(*w));
  ExpectAt(1);
  EXPECT_TRUE(Dark(PaperAt(112, 20)));
  EXPECT_FALSE(Dark(PaperAt(124, 20)));
  w->DataPlayExecute(nullptr);
  w->Timer2->stop();
  Tick();  // points 6 and 7: no new position step
  ExpectAt(1);
  EXPECT_TRUE(Dark(PaperAt(124, 20)));
  EXPECT_FALSE(Dark(PaperAt(130, 20)));
}

TEST_F(Navigation, GotoNextCompletesTheStrokeInReplay) {
  Strokes(2, 10);
  Play(2);
  Tick();
  Tick();
  w->DataStopExecute(nullptr);
  w->GotoNextExecute(nullptr);
  EXPECT_FALSE(Unfinished());
  ExpectAt(1);
  EXPECT_TRUE(Dark(PaperAt(136, 20)));
  EXPECT_FALSE(Drawn(1));
  w->GotoNextExecute(nullptr);
  ExpectAt(2);
  ExpectShown(2, 2);
}

TEST_F(Navigation, StopDuringTheLastStrokeThenPlayStartsOver) {
  Strokes(2, 10);
  GotoPoint(1);
  Play(2);
  Tick();
  Tick();
  w->DataStopExecute(nullptr);
  ExpectAt(2);
  EXPECT_TRUE(Unfinished());
  Play(2);
  ExpectAt(0);
  EXPECT_FALSE(Unfinished());
  ExpectShown(0, 2);
  Tick();
  ExpectAt(1);
}

TEST_F(Navigation, GotoPointWithAnUnfinishedStroke) {
  Strokes(3, 10);
  GotoPoint(0);
  Play(2);
  Tick();
  Tick();
  w->DataStopExecute(nullptr);
  GotoPoint(1);  // the present position: nothing happens
  EXPECT_TRUE(Unfinished());
  EXPECT_FALSE(Dark(PaperAt(136, 20)));
  GotoPoint(2);  // forward: the stroke whole, then stroke 2
  EXPECT_FALSE(Unfinished());
  ExpectAt(2);
  EXPECT_TRUE(Dark(PaperAt(136, 20)));
  ExpectShown(2, 3);
}

TEST_F(Navigation, NavigationDuringReplay) {
  Strokes(3, 10);
  GotoPoint(0);
  Play(2);
  Tick();
  Tick();
  w->GotoPrevExecute(nullptr);  // back over the stroke in replay
  ExpectAt(0);
  EXPECT_FALSE(Unfinished());
  Tick();
  ExpectAt(1);
  EXPECT_TRUE(Unfinished()) << "the stroke stepped back over starts again";
  w->GotoLastExecute(nullptr);
  ExpectAt(3);
  Tick();
  EXPECT_FALSE(A::FReplaying(*w)) << "after GotoLast the replay stops at the next tick";
}

TEST_F(Navigation, ProgressPanelCounts) {
  enum TCommand { kLast, kPrev, kPoint };
  struct TCase {
    const char* name;
    int items, position;
    TCommand command;
    int target;
    bool shown;
  } cases[] = {
      {"last 16", 20, 4, kLast, 0, false},
      {"last 17", 20, 3, kLast, 0, true},
      {"prev, 17 items", 17, 2, kPrev, 0, false},
      {"prev, 18 items", 18, 2, kPrev, 0, true},
      {"prev at 1", 30, 1, kPrev, 0, false},
      {"point forward 16", 30, 4, kPoint, 20, false},
      {"point forward 17", 30, 3, kPoint, 20, true},
      {"point back to 16", 30, 25, kPoint, 16, false},
      {"point back to 17", 30, 25, kPoint, 17, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    Doc().Reset(1024, 718);
    for (int i = 0; i < c.items; ++i) AddLine(Doc(), 10, 10, 2);
    ShowAll();
    GotoPoint(c.position);
    TProgressLog log;
    Log(log);
    if (c.command == kLast) w->GotoLastExecute(nullptr);
    if (c.command == kPrev) w->GotoPrevExecute(nullptr);
    if (c.command == kPoint) GotoPoint(c.target);
    EXPECT_EQ(log.Shown(), c.shown);
    if (c.shown) {
      EXPECT_TRUE(ProgressAway());
    }
  }
}

// GotoLast from inside a stroke redraws that stroke too: 15 items to go
// draw 16 without the panel. After a long redraw the bar's range is empty,
// and its 16th-item move must keep within it instead of leaving the bar at
// 16 for the start of the next long redraw.
TEST_F(Navigation, HiddenProgressBarKeepsWithinItsRange) {
  for (int i = 0; i < 20; ++i) AddLine(Doc(), 10, 10, 2);
  ShowAll();
  w->RedrawPaper();  // 20 items: shown and taken away
  ASSERT_TRUE(ProgressAway());
  GotoPoint(4);
  Play(1);
  Tick();
  w->DataStopExecute(nullptr);
  ASSERT_TRUE(Unfinished());
  TProgressLog log;
  Log(log);
  w->GotoLastExecute(nullptr);
  EXPECT_FALSE(log.Shown());
  EXPECT_TRUE(ProgressAway());
}

// "<" held on a large sheet: the key's auto-repeats that queue up while a
// step is drawn are one press, so the sheet stops within one step of the
// release instead of running on through the queue; and a step drawn from
// the nearest snapshot, a few milliseconds, shows no progress panel.
TEST_F(Navigation, HeldStepBackKeepsPaceWithTheScreen) {
  constexpr int kSheet = 3000;
  for (int i = 0; i < kSheet; ++i)
    AddLine(Doc(), float(20 + (i % 40) * 24), float(20 + (i / 40 % 20) * 34), 12, 4.0f + float(i % 5));
  ShowAll();
  w->RedrawPaper();
  A::FormActivate(*w);  // the hot keys are registered
  const auto ctrlB = [&](int times) {
    for (int i = 0; i < times; ++i) {
      if (ui::HotKeysSystemWide()) {
        ui::DispatchHotKey(A::FHotKeyIds(*w)[0]);
      } else {
        QCoreApplication::postEvent(w->ImgA, new QKeyEvent(QEvent::KeyPress, Qt::Key_B, Qt::ControlModifier,
                                                           QString(), i > 0));
      }
    }
  };
  const auto takeQueue = [] {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents();
  };
  TProgressLog log;
  Log(log);
  ctrlB(1);  // pressed
  takeQueue();
  EXPECT_EQ(Position(), kSheet - 1);
  ctrlB(25);  // repeats that came while that step was drawn
  takeQueue();
  EXPECT_EQ(Position(), kSheet - 2);
  takeQueue();  // released: nothing more
  EXPECT_EQ(Position(), kSheet - 2);
  EXPECT_EQ(Doc().GetCurrent(), Item(kSheet - 2));
  EXPECT_FALSE(log.Shown());
}

TEST_F(Navigation, PaperAfterPrevThenNextEqualsPaperDrawnOnce) {
  Strokes(3, 12);
  Doc().AddStamp2(Solid(20, 20, 0xFF0000), 300, 40, 60, 30);
  Doc().AddFillCmd(0x00FFFF, 900, 600);
  AddLine(Doc(), 400, 300, 30, 7, 0x0000FF);
  ShowAll();
  for (ui::TRadioButton* zoom : {w->RadioButton1, w->RadioButton2}) {
    w->RadioButton1Click(zoom);
    w->RedrawPaper();
    const TBitmap once = Paper(), onceOverview = Overview();
    w->GotoPrevExecute(nullptr);
    EXPECT_FALSE(SameBitmap(Paper(), once));
    w->GotoNextExecute(nullptr);
    EXPECT_TRUE(SameBitmap(Paper(), once));
    EXPECT_TRUE(SameBitmap(Overview(), onceOverview));
  }
}

TEST_F(Navigation, ReplayToTheEndLeavesThePaperOfGotoLast) {
  Strokes(2, 9);
  Doc().AddStamp2(Solid(20, 20, 0xFF0000), 300, 40, 60, 30);
  AddLine(Doc(), 400, 300, 25, 7, 0x0000FF);
  Doc().AddFillCmd(0x00FFFF, 900, 600);
  AddLine(Doc(), 420, 320, 7, 4, 0x00FF00);
  ShowAll();
  A::FGridShown(*w) = true;
  w->GotoFirstExecute(nullptr);
  w->GotoLastExecute(nullptr);
  const TBitmap last = Paper(), lastOverview = Overview();
  Play(3);
  int ticks = 0;
  while (A::FReplaying(*w) && ticks < 1000) Tick(), ++ticks;
  EXPECT_EQ(ticks, 1 + 4 + 1 + 4 + 1 + 1 + 9 + 1 + 1 + 3 + 1);
  ExpectAt(6);
  EXPECT_TRUE(SameBitmap(Paper(), last));
  EXPECT_TRUE(SameBitmap(Overview(), lastOverview));
}

TEST_F(Navigation, WriteClearEmptiesTheSheet) {
  Strokes(3);
  A::FBackImage(*w) = Solid(10, 10, 0x00FF00);
  A::FBackKind(*w) = 1;
  w->RadioButton1Click(w->RadioButton3);
  w->WriteClearExecute(nullptr);
  EXPECT_EQ(Doc().GetCount(), 0);
  EXPECT_EQ(w->PlayerBar->Max(), 0);
  ExpectAt(0);
  EXPECT_EQ(A::FZoom(*w), 1.0f);
  EXPECT_EQ(A::FBackImage(*w), nullptr);
  EXPECT_EQ(A::FBackKind(*w), 0);
  EXPECT_EQ(PaperAt(500, 500), clWhite) << "every layer composed again on white";
  EXPECT_TRUE(w->RadioButton1->Checked());
}

TEST_F(Navigation, WriteClearAtFullSizeKeepsTheComposedLayer) {
  Strokes(2);
  A::FBackImage(*w) = Solid(10, 10, 0x00FF00);
  A::FBackKind(*w) = 1;
  A::FGridShown(*w) = true;
  w->RenderBackground();
  w->RenderSample();
  w->RenderGridOverlay();
  w->RedrawPaper();
  w->WriteClearExecute(nullptr);
  EXPECT_EQ(Doc().GetCount(), 0);
  EXPECT_EQ(PaperAt(500, 500), 0x00FF00u) << "the dropped picture stays in the grid layer";
  EXPECT_FALSE(Drawn(0));
  A::FGridShown(*w) = false;
  w->WriteClearExecute(nullptr);
  EXPECT_EQ(PaperAt(500, 500), clWhite);
}

TEST_F(Navigation, WriteClearWhileCalibratingOnlyRestartsIt) {
  Strokes(2);
  w->WriteCenterCheckExecute(nullptr);
  A::FTabletOffsetX(*w) = 1234;
  w->WriteClearExecute(nullptr);
  EXPECT_EQ(Doc().GetCount(), 2);
  EXPECT_TRUE(A::FCalibrating(*w));
  EXPECT_TRUE(w->ImgA->isHidden());
  EXPECT_EQ(A::FTabletOffsetX(*w), 1234);
}

TEST_F(Navigation, HotKeysRunTheCommands) {
  Strokes(3);
  w->RedrawPaper();
  auto press = [&](int slot) {  // slots in the order of the hot-key atoms
    ui::TMessage m;
    m.Msg = ui::WM_HOTKEY;
    m.WParam = std::uintptr_t(A::FHotKeyIds(*w)[slot]);
    bool handled = false;
    w->AppMessage(m, handled);
    EXPECT_TRUE(handled);
  };
  press(0);  // Ctrl+B
  ExpectAt(2);
  ExpectShown(2, 3);
  press(1);  // Ctrl+F
  ExpectAt(3);
  press(0);
  press(0);
  press(5);  // Ctrl+S
  ExpectAt(3);
  ExpectShown(3, 3);
  RegWriteInt("Replay_Rate", 3);
  press(4);  // Ctrl+P plays from the start: everything was shown
  EXPECT_TRUE(A::FReplaying(*w));
  ExpectAt(0);
  press(3);  // Ctrl+Shift+F
  EXPECT_EQ(A::FReplayRate(*w), 4);
  press(4);  // and stops
  EXPECT_FALSE(A::FReplaying(*w));
  EXPECT_EQ(A::FReplayRate(*w), 3);
}

TEST_F(Navigation, StopWithTheControlPanelOpenLeavesWritingAlone) {
  Play(3);
  w->ControlPanel->show();
  A::FWritingEnabled(*w) = false;
  w->DataStopExecute(nullptr);
  EXPECT_FALSE(A::FWritingEnabled(*w));
}

}  // namespace

// The grid chooser of the real window: opening on the grid in use, the list
// and its scroll thumb, the split toggles, previous, next and OK, and the
// preview over the overview.
#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include "tests/mainwin/PaperViewKit.h"

namespace {

using namespace viewtest;

void Send(QWidget* widget, QEvent::Type type, int x, int y, Qt::MouseButton button = Qt::LeftButton) {
  const QPointF at(x, y);
  QMouseEvent e(type, at, widget->mapToGlobal(at), button, type == QEvent::MouseButtonRelease ? Qt::NoButton : button,
                Qt::NoModifier);
  QApplication::sendEvent(widget, &e);
}

class GridChooser : public TViewFixture {
 protected:
  // A press and release on the chooser's own surface.
  void Click(int x, int y, Qt::MouseButton button = Qt::LeftButton) {
    Send(w->GridPanel, QEvent::MouseButtonPress, x, y, button);
    Send(w->GridPanel, QEvent::MouseButtonRelease, x, y, button);
  }
  void Next() { Click(290, 210); }
  void Prev() { Click(270, 210); }
  void Ok() { Click(350, 210); }
  void ColsToggle() { Click(40, 210); }
  void RowsToggle() { Click(90, 210); }
  int Preset() { return A::FPreset(*w); }
  int First() { return A::FFirstPreset(*w); }
  bool SplitCols() { return A::FSplitCols(*w); }
  bool SplitRows() { return A::FSplitRows(*w); }
  const TBitmap& List() { return *w->ImgGridSelect->Picture(); }
  // Which skin picture a list row shows, by a pixel inside its frame.
  bool RowChosen(int k) { return List().Pixel(5, 36 * k + 10) == A::FBmpGridSelectB(*w)->Pixel(5, 9); }
  // The thumb's top on the track, by the first thumb-coloured pixel.
  int ThumbTop() {
    const TColor thumb = A::FBmpGridTrackB(*w)->Pixel(9, 25);
    for (int y = 0; y < 180; ++y)
      if (List().Pixel(102 + 9, y + 25) == thumb && List().Pixel(102 + 9, y) == A::FBmpGridTrackB(*w)->Pixel(9, 0))
        return y;
    return -1;
  }
};

TEST_F(GridChooser, OpensOnTheGridInUse) {
  w->ToggleGridChooser();
  EXPECT_FALSE(w->GridPanel->isHidden());
  EXPECT_EQ(Preset(), 2);
  EXPECT_EQ(First(), 0);
  EXPECT_TRUE(SplitCols());
  EXPECT_TRUE(SplitRows());
  for (int k = 0; k < 5; ++k) EXPECT_EQ(RowChosen(k), k == 2) << "row " << k;
  // Each row carries its text, centred in the row's 92 pixels.
  for (int k = 0; k < 5; ++k) {
    int ink = 0, left = 92, right = 0;
    for (int y = 36 * k + 4; y < 36 * k + 32; ++y)
      for (int x = 0; x < 92; ++x)
        if (Dark(List().Pixel(x, y))) ++ink, left = std::min(left, x), right = std::max(right, x);
    EXPECT_GT(ink, 20) << "row " << k;
    EXPECT_LE(std::abs((left + right) / 2 - 46), 4) << "row " << k;
  }
  w->ToggleGridChooser();
  EXPECT_TRUE(w->GridPanel->isHidden());
}

// "Set" pressed again within the double-click time closes the chooser.
TEST_F(GridChooser, SetPressedAgainQuicklyCloses) {
  A::FWritingEnabled(*w) = true;
  w->ShowControlExecute(nullptr);
  Send(w->ControlPanel, QEvent::MouseButtonPress, 640, 30);
  Send(w->ControlPanel, QEvent::MouseButtonRelease, 640, 30);
  EXPECT_FALSE(w->GridPanel->isHidden());
  Send(w->ControlPanel, QEvent::MouseButtonDblClick, 640, 30);
  Send(w->ControlPanel, QEvent::MouseButtonRelease, 640, 30);
  EXPECT_TRUE(w->GridPanel->isHidden());
}

// The chooser opens over the overview panel, whose title reaches 4 rows
// higher: none of it may show above the chooser, and once the chooser
// closes (again, or with OK) the panel is back as it was.
TEST_F(GridChooser, LeavesNoneOfTheOverviewPanelShowing) {
  w->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get(), 120000));
  const QRect strip(w->ZoomPanel->x(), w->ZoomPanel->y(), w->ZoomPanel->width(),
                    w->GridPanel->y() - w->ZoomPanel->y());
  ASSERT_FALSE(strip.isEmpty());
  const auto shown = [&] { return w->grab(strip).toImage(); };
  const QImage paper = shown();
  A::FWritingEnabled(*w) = true;
  w->ShowControlExecute(nullptr);
  const QImage title = shown();
  ASSERT_TRUE(title != paper) << "the overview panel's title is not in the strip";
  w->ToggleGridChooser();
  ASSERT_FALSE(w->GridPanel->isHidden());
  EXPECT_TRUE(shown() == paper) << "the overview panel's title shows above the chooser";
  w->ToggleGridChooser();
  EXPECT_TRUE(shown() == title) << "the overview panel is not back";
  w->ToggleGridChooser();
  Ok();
  EXPECT_TRUE(w->GridPanel->isHidden());
  EXPECT_TRUE(shown() == title) << "the overview panel is not back after OK";
}

TEST_F(GridChooser, OpeningOnMergedColumnsOrAGridOfNoPreset) {
  A::FGridCellW(*w) = 1000;
  A::FGridCellH(*w) = 250;
  A::FPreset(*w) = 7;
  w->ToggleGridChooser();
  EXPECT_EQ(Preset(), 2);
  EXPECT_FALSE(SplitCols());
  EXPECT_TRUE(SplitRows());
  w->ToggleGridChooser();
  // Merged rows: the width is found, the height not.
  A::FGridCellW(*w) = 100;
  A::FGridCellH(*w) = 700;
  w->ToggleGridChooser();
  EXPECT_EQ(Preset(), 8);
  EXPECT_TRUE(SplitCols());
  EXPECT_FALSE(SplitRows());
  EXPECT_EQ(First(), 4);
  w->ToggleGridChooser();
  // Neither found: nothing changes.
  A::FGridCellW(*w) = 345;
  A::FGridCellH(*w) = 444;
  w->ToggleGridChooser();
  EXPECT_EQ(Preset(), 8);
  EXPECT_FALSE(SplitRows());
}

TEST_F(GridChooser, NextAndPreviousStopAtTheEnds) {
  w->ToggleGridChooser();
  for (int i = 0; i < 17; ++i) Next();
  EXPECT_EQ(Preset(), 19);
  Next();
  EXPECT_EQ(Preset(), 19);
  EXPECT_EQ(First(), 15);
  EXPECT_EQ(ThumbTop(), 130);
  EXPECT_TRUE(RowChosen(4));
  for (int i = 0; i < 25; ++i) Prev();
  EXPECT_EQ(Preset(), 0);
  EXPECT_EQ(First(), 0);
  EXPECT_EQ(ThumbTop(), 0);
  Click(250, 210);  // between the toggles and previous
  Click(150, 197);  // above the row of buttons
  EXPECT_EQ(Preset(), 0);
}

TEST_F(GridChooser, AtLeastOneSplitStaysOn) {
  w->ToggleGridChooser();
  RowsToggle();
  EXPECT_TRUE(SplitCols());
  EXPECT_FALSE(SplitRows());
  ColsToggle();  // both would be off: rows come back
  EXPECT_FALSE(SplitCols());
  EXPECT_TRUE(SplitRows());
  RowsToggle();
  EXPECT_TRUE(SplitCols());
  EXPECT_FALSE(SplitRows());
  // The toggles show their state.
  EXPECT_EQ(A::FGridPanelCanvas(*w)->Surface().Pixel(20 + 8, 202 + 8), A::FBmpSel2B(*w)->Pixel(8, 8));
  EXPECT_EQ(A::FGridPanelCanvas(*w)->Surface().Pixel(75 + 8, 202 + 8), A::FBmpSel2A(*w)->Pixel(8, 8));
}

TEST_F(GridChooser, OkWithPresetEightAndColumnsOff) {
  w->ToggleGridChooser();
  for (int i = 0; i < 6; ++i) Next();
  ColsToggle();
  ASSERT_FALSE(A::FGridShown(*w));
  Ok();
  EXPECT_TRUE(w->GridPanel->isHidden());
  EXPECT_EQ(A::FGridCellW(*w), 1000);
  EXPECT_EQ(A::FGridCellH(*w), 100);
  EXPECT_EQ(A::FGridCols(*w), 1);
  EXPECT_EQ(A::FGridRows(*w), 7);
  EXPECT_EQ(A::FGridLeft(*w), 11);
  EXPECT_EQ(A::FGridTop(*w), 9);
  EXPECT_TRUE(A::FGridShown(*w));
  EXPECT_TRUE(w->CheckBox2->Checked());
  // The lines are on the paper: rows 100 apart from 9, no column inside.
  EXPECT_NE(PaperAt(500, 109), clWhite);
  EXPECT_NE(PaperAt(500, 709), clWhite);
  EXPECT_EQ(PaperAt(500, 150), clWhite);
  EXPECT_EQ(PaperAt(111, 300), clWhite);
  EXPECT_NE(PaperAt(11, 300), clWhite);
  // A second OK with the grid on leaves it on.
  w->ToggleGridChooser();
  Ok();
  EXPECT_TRUE(A::FGridShown(*w));
}

TEST_F(GridChooser, ScrollThumbAndList) {
  w->ToggleGridChooser();
  struct TCase {
    int Y, Thumb, First;
  } const cases[] = {{90, 65, 7}, {160, 129, 15}, {10, 0, 0}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Y);
    Send(w->ImgGridSelect, QEvent::MouseButtonPress, 110, c.Y);
    EXPECT_TRUE(A::FPresetScrolling(*w));
    EXPECT_EQ(ThumbTop(), c.Thumb);
    EXPECT_EQ(First(), c.First);
    Send(w->ImgGridSelect, QEvent::MouseButtonRelease, 110, c.Y);
    EXPECT_FALSE(A::FPresetScrolling(*w));
  }
  // Dragging: the thumb follows until the release, then moves no more.
  Send(w->ImgGridSelect, QEvent::MouseButtonPress, 110, 30);
  Send(w->ImgGridSelect, QEvent::MouseMove, 110, 60);
  EXPECT_EQ(ThumbTop(), 35);
  EXPECT_EQ(First(), 4);
  Send(w->ImgGridSelect, QEvent::MouseButtonRelease, 110, 60);
  Send(w->ImgGridSelect, QEvent::MouseMove, 110, 150);
  EXPECT_EQ(First(), 4);
  // A press on the list with the list at preset 3 chooses preset 5.
  A::FFirstPreset(*w) = 3;
  Send(w->ImgGridSelect, QEvent::MouseButtonPress, 40, 100);
  Send(w->ImgGridSelect, QEvent::MouseButtonRelease, 40, 100);
  EXPECT_EQ(Preset(), 5);
  EXPECT_TRUE(RowChosen(2));
  EXPECT_EQ(ThumbTop(), 26);  // snapped back to the list's step (3 x 130 / 15)
}

TEST_F(GridChooser, PreviewShowsTheCandidateOverTheOverview) {
  A::FGridShown(*w) = true;
  w->ToggleGridChooser();
  for (int i = 0; i < 6; ++i) Next();  // preset 8: cell 100, 10 x 7 at (11, 9)
  const TBitmap& p = *w->ImgGrid->Picture();
  const TColor red = 0x0000FF, inUse = 0xF0F0FF;
  EXPECT_EQ(p.Pixel((11 + 100) >> 2, 50), red);   // a column line
  EXPECT_EQ(p.Pixel(100, (9 + 300) >> 2), red);   // a row line
  // The grid in use (250, 4 x 2 at (11, 109)) where the candidate has no line.
  EXPECT_EQ(p.Pixel((11 + 750) >> 2, 100), inUse);
  ColsToggle();
  w->PaintGridPanel();
  EXPECT_NE(p.Pixel((11 + 100) >> 2, 50), red);  // merged columns: no inner line
  EXPECT_EQ(p.Pixel(11 >> 2, 50), red);
  EXPECT_EQ(p.Pixel((11 + 1000) >> 2, 50), red);
}

}  // namespace

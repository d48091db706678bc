// The paper view's arithmetic: zoom frames, snapping while dragging,
// picture placements, texture tiles, grid lines and the progress rhythm.
#include <gtest/gtest.h>

#include "mainwin/ViewMath.h"

namespace {

using view::TGrid;

void ExpectRect(const TRect& r, int l, int t, int rt, int b) {
  EXPECT_EQ(r.Left, l);
  EXPECT_EQ(r.Top, t);
  EXPECT_EQ(r.Right, rt);
  EXPECT_EQ(r.Bottom, b);
}

TEST(ViewMath, FrameSizesPerZoom) {
  const struct {
    float zoom;
    int w, h;
  } cases[] = {{1, 256, 180}, {2, 128, 90}, {4, 64, 45}, {8, 32, 22}};
  for (const auto& c : cases) {
    EXPECT_EQ(view::FrameWidth(c.zoom), c.w) << c.zoom;
    EXPECT_EQ(view::FrameHeight(c.zoom), c.h) << c.zoom;
  }
}

TEST(ViewMath, ZoomKeepsTheFrameCentreWhereTheEdgesAllow) {
  const struct {
    TRect old;
    float zoom;
    TRect expected;
  } cases[] = {
      {{0, 0, 256, 180}, 2, {64, 45, 192, 135}},
      {{64, 45, 192, 135}, 8, {112, 79, 144, 101}},
      {{128, 0, 256, 90}, 4, {160, 23, 224, 68}},
      // back to 100 % always covers the whole overview
      {{112, 79, 144, 101}, 1, {0, 0, 256, 180}},
      // clamped at each edge
      {{0, 0, 32, 22}, 2, {0, 0, 128, 90}},
      {{224, 158, 256, 180}, 2, {128, 90, 256, 180}},
  };
  for (const auto& c : cases) {
    const TRect r = view::ZoomFrame(c.old, c.zoom);
    SCOPED_TRACE(testing::Message() << c.old.Left << "," << c.old.Top << " zoom " << c.zoom);
    ExpectRect(r, c.expected.Left, c.expected.Top, c.expected.Right, c.expected.Bottom);
  }
}

// The default grid: 4 x 2 cells of 250 at (11, 109): overview column lines
// at 2, 65, 127, 190 and row lines at 27, 89.
const TGrid kDefaultGrid{11, 109, 250, 250, 4, 2};

TEST(ViewMath, DragSnapsToGridColumnsAndEdges) {
  const struct {
    int x;
    bool snap;
    int left;
  } cases[] = {
      {72, true, 2},     // would-be left 8, the line at 2 is 6 away
      {77, true, 13},    // nearest candidate 11 away: follows the pointer
      {125, true, 65},   // would-be left 61
      {200, true, 128},  // 8 from the right-edge position: against the edge
      {72, false, 8},    // Shift held or grid hidden
      {10, true, 0},     // sticking out to the left snaps to the edge
      {10, false, 0},    // clamped
      {250, false, 128},
  };
  for (const auto& c : cases) {
    const TRect r = view::DragFrame(c.x, 90, 2, c.snap, kDefaultGrid);
    EXPECT_EQ(r.Left, c.left) << "x " << c.x << " snap " << c.snap;
    EXPECT_EQ(r.Right - r.Left, 128);
  }
}

TEST(ViewMath, DragSnapsRowsOnTheirOwn) {
  // 200 %: frame height 90, so the pointer is 45 below the would-be top.
  const struct {
    int y;
    int top;
  } cases[] = {
      {45 + 25, 27},  // the row line at 27
      {45 + 40, 40},  // 13 from the nearest line: follows the pointer
      {45 + 85, 89},  // line 89 is 4 away, the bottom edge (90) 5
      {45 + 88, 89},  // line 1 away, edge 2
      {45 + 91, 90},  // edge 1 away, line 2: against the bottom edge
  };
  for (const auto& c : cases) {
    const TRect r = view::DragFrame(160, c.y, 2, true, kDefaultGrid);
    EXPECT_EQ(r.Top, c.top) << "y " << c.y;
    EXPECT_EQ(r.Left, 96) << "31 from the nearest column line: follows";
  }
}

TEST(ViewMath, DragTieKeepsTheEarlierCandidate) {
  const TGrid grid{40, 0, 40, 100, 2, 1};  // overview column lines at 10 and 20
  EXPECT_EQ(view::DragFrame(64 + 15, 45, 2, true, grid).Left, 10);  // 5 from both
  EXPECT_EQ(view::DragFrame(64 + 16, 45, 2, true, grid).Left, 20);
  // 5 from the overview's left edge and from the line at 10: the edge wins
  const TGrid near{40, 0, 100, 100, 1, 1};
  EXPECT_EQ(view::DragFrame(64 + 5, 45, 2, true, near).Left, 0);
  // exactly 10 away from everything: no snap
  const TGrid far{80, 0, 100, 100, 1, 1};  // line at 20
  EXPECT_EQ(view::DragFrame(64 + 10, 45, 2, true, far).Left, 10);
}

TEST(ViewMath, PlacementsAtZoomOne) {
  const struct {
    int mode, iw, ih;
    TRect view, overview;
  } cases[] = {
      {0, 2000, 500, {0, 0, 1024, 256}, {0, 0, 256, 64}},
      {0, 512, 1436, {0, 0, 256, 718}, {0, 0, 64, 179}},
      {1, 300, 200, {0, 0, 1024, 718}, {0, 0, 256, 179}},
      {2, 2048, 1436, {-512, -359, 1536, 1077}, {-128, -90, 384, 269}},
      {2, 100, 100, {462, 309, 562, 409}, {115, 77, 140, 102}},
      {3, 300, 201, {0, 0, 300, 201}, {0, 0, 75, 50}},
      {7, 300, 201, {0, 0, 300, 201}, {0, 0, 75, 50}},
  };
  for (const auto& c : cases) {
    const view::TPlacement p = view::PlaceImage(c.mode, c.iw, c.ih, 1, 0, 0);
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " " << c.iw << "x" << c.ih);
    ASSERT_FALSE(p.Empty);
    ExpectRect(p.View, c.view.Left, c.view.Top, c.view.Right, c.view.Bottom);
    ExpectRect(p.Overview, c.overview.Left, c.overview.Top, c.overview.Right, c.overview.Bottom);
  }
}

TEST(ViewMath, PlacementsZoomedFollowTheOrigin) {
  // 200 % with the frame at (64, 45): origin (256, 180).
  const struct {
    int mode, iw, ih;
    TRect view;
  } cases[] = {
      {0, 2000, 500, {-512, -360, 1536, 152}},
      {1, 300, 200, {-512, -360, 1536, 1076}},
      {2, 100, 100, {412, 258, 612, 458}},
      {3, 300, 201, {-512, -360, 88, 42}},
  };
  for (const auto& c : cases) {
    const view::TPlacement p = view::PlaceImage(c.mode, c.iw, c.ih, 2, 256, 180);
    SCOPED_TRACE(testing::Message() << "mode " << c.mode);
    ExpectRect(p.View, c.view.Left, c.view.Top, c.view.Right, c.view.Bottom);
  }
  // Fractional scaled sizes: left and top truncated first, then added.
  const view::TPlacement fit = view::PlaceImage(0, 2000, 500, 8, 448, 316);
  ExpectRect(fit.View, -3584, -2528, -3584 + 8192, -2528 + 2048);
}

TEST(ViewMath, EmptyPicturePlacesNothing) {
  EXPECT_TRUE(view::PlaceImage(0, 0, 10, 1, 0, 0).Empty);
  EXPECT_TRUE(view::PlaceImage(2, 10, 0, 2, 0, 0).Empty);
}

TEST(ViewMath, TextureTiles) {
  const auto view = view::TextureTiles(1024, 718, 100, 100);
  EXPECT_EQ(view.size(), 11u * 8u);
  EXPECT_EQ(view.front().x, 0);
  EXPECT_EQ(view.back().x, 1000);
  EXPECT_EQ(view.back().y, 700);
  EXPECT_EQ(view::TextureTiles(256, 180, 100, 100).size(), 3u * 2u);
  EXPECT_EQ(view::TextureTiles(256, 180, 256, 180).size(), 1u);
  EXPECT_TRUE(view::TextureTiles(256, 180, 0, 5).empty());
  EXPECT_TRUE(view::TextureTiles(256, 180, 5, 0).empty());
}

TEST(ViewMath, GridLines) {
  const auto overview = view::OverviewGridLines(kDefaultGrid);
  ASSERT_EQ(overview.size(), 5u + 3u);
  const int columns[] = {2, 65, 127, 190, 252};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(overview[i].From.x, columns[i]);
    EXPECT_EQ(overview[i].From.y, 27);
    EXPECT_EQ(overview[i].To.y, 152);  // (109 + 500) >> 2
  }
  EXPECT_EQ(overview[5].From.y, 27);
  EXPECT_EQ(overview[6].From.y, 89);
  EXPECT_EQ(overview[7].To.x, 252);  // (11 + 1000) >> 2

  const auto flat = view::ViewGridLines(kDefaultGrid, 1, 0, 0);
  EXPECT_EQ(flat[1].From.x, 261);
  EXPECT_EQ(flat[1].To.y, 609);
  EXPECT_EQ(flat[6].From.y, 359);

  // 200 % at origin (256, 180): x = (261 - 256) x 2.
  const auto zoomed = view::ViewGridLines(kDefaultGrid, 2, 256, 180);
  EXPECT_EQ(zoomed[0].From.x, -490);
  EXPECT_EQ(zoomed[1].From.x, 10);
  EXPECT_EQ(zoomed[1].From.y, -142);
  EXPECT_EQ(zoomed[1].To.y, 858);
  EXPECT_EQ(zoomed[6].From.y, 358);
  EXPECT_EQ(zoomed[6].To.x, 1510);
}

TEST(ViewMath, GridWordsAtTheirLargestKeepLinesInRange) {
  // Every field of a grid word from a file can be 65535; the far edge then
  // passes what an int holds. Visible lines stay where they are, the far
  // ones lie beyond the paper on its side.
  const view::TGrid huge{10, 20, 65535, 65535, 3, 2};
  const auto flat = view::ViewGridLines(huge, 1, 0, 0);
  ASSERT_EQ(flat.size(), 4u + 3u);
  EXPECT_EQ(flat[0].From.x, 10);
  EXPECT_EQ(flat[1].From.x, 10 + 65535);
  EXPECT_GT(flat[0].To.y, 718);
  EXPECT_EQ(flat[4].From.y, 20);
  EXPECT_GT(flat[4].To.x, 1024);
  const view::TGrid widest{65535, 65535, 65535, 65535, 65535, 1};
  for (const auto& line : view::OverviewGridLines(widest)) {
    EXPECT_GE(line.To.x, line.From.x);
    EXPECT_GT(line.From.x, 256);
  }
}

TEST(ViewMath, ProgressRhythm) {
  EXPECT_FALSE(view::ProgressShown(16));
  EXPECT_TRUE(view::ProgressShown(17));
  EXPECT_FALSE(view::ProgressShown(0));
  EXPECT_TRUE(view::ProgressMoves(16));
  EXPECT_TRUE(view::ProgressMoves(32));
  EXPECT_FALSE(view::ProgressMoves(17));
}

}  // namespace

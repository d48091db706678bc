// The paper view of the real window: layers, their composition, the items
// drawn over them, the zoom change and the zoom frame dragged on the
// overview.
#include "tests/mainwin/PaperViewKit.h"

#include <QPaintEvent>
#include <QScreen>
#include <limits>
#include <QTest>

namespace {

using namespace viewtest;

// Fixture for the paper view tests. Zoom passes the radio button as the sender, so the click
// handler picks the zoom from whichever button it is given.
class PaperView : public TViewFixture {
 protected:
  void Zoom(ui::TRadioButton* button) { w->RadioButton1Click(button); }
  // The frame is checked twice: the stored rectangle as left, top, right, bottom, and the frame
  // widget's geometry as left, top, width, height. For example, (64, 45, 192, 135) must match
  // QRect(64, 45, 128, 90).
  void ExpectFrame(int l, int t, int r, int b) {
    const std::int32_t* f = A::FZoomRect(*w);
    EXPECT_EQ(f[0], l);
    EXPECT_EQ(f[1], t);
    EXPECT_EQ(f[2], r);
    EXPECT_EQ(f[3], b);
    EXPECT_EQ(w->ShapeZoom->geometry(), QRect(l, t, r - l, b - t));
  }
  // Only sets the picture, kind and mode, handing the picture to the window. Nothing changes on a
  // layer until RenderBackground or another render runs with the zoom current at that time.
  void Background(std::unique_ptr<TBitmap> picture, int kind, int mode = 0) {
    A::FBackImage(*w) = std::move(picture);
    A::FBackKind(*w) = kind;
    A::FBackMode(*w) = mode;
  }
};

// At 200 % the frame is half the 256 x 180 overview and centred: (256 - 128) / 2 = 64 and (180 -
// 90) / 2 = 45. The origin is the frame corner times 4: 64 x 4 = 256 and 45 x 4 = 180.
TEST_F(PaperView, ZoomChangesFrameAndOrigin) {
  Zoom(w->RadioButton2);
  EXPECT_EQ(A::FZoom(*w), 2.0f);
  ExpectFrame(64, 45, 192, 135);
  EXPECT_EQ(A::FOriginX(*w), 256.0f);
  EXPECT_EQ(A::FOriginY(*w), 180.0f);
  // This button gives a 32 x 22 frame. Centred, its left is (256 - 32) / 2 = 112, its top rounds
  // to 79, and the origin is 112 x 4 = 448 and 79 x 4 = 316.
  Zoom(w->RadioButton4);
  ExpectFrame(112, 79, 144, 101);
  EXPECT_EQ(A::FOriginX(*w), 448.0f);
  EXPECT_EQ(A::FOriginY(*w), 316.0f);
  Zoom(w->RadioButton1);
  ExpectFrame(0, 0, 256, 180);
  EXPECT_EQ(A::FOriginX(*w), 0.0f);
}

TEST_F(PaperView, ZoomToTheSameFactorRedrawsNothing) {
  AddLine(Doc(), 100, 100, 10);
  ShowAll();
  w->RedrawPaper();
  // A marker pixel that only a redraw would overwrite.
  Paper().SetPixel(5, 5, 0x123456);
  Zoom(w->RadioButton1);
  EXPECT_EQ(PaperAt(5, 5), 0x123456u);
  Zoom(w->RadioButton2);
  EXPECT_EQ(PaperAt(5, 5), clWhite) << "a real change redraws the paper";
}

TEST_F(PaperView, ZoomedItemsLandAtViewCoordinates) {
  // Paper point (300, 200) at 200 % with origin (256, 180): view (88, 40).
  AddLine(Doc(), 296, 200, 3, 4);
  ShowAll();
  // The line runs from paper x 296 to 304 at y 200. Paper (300, 200) maps to view ((300 - 256) x
  // 2, (200 - 180) x 2) = (88, 40), and radius 4 becomes 8.
  Zoom(w->RadioButton2);
  EXPECT_TRUE(Dark(PaperAt(88, 40)));
  // 20 view pixels below the centre is outside the doubled radius, while 6 below (the next check)
  // is inside.
  EXPECT_EQ(PaperAt(88, 60), clWhite);  // radius 8 on the view
  EXPECT_TRUE(Dark(PaperAt(88, 46)));
  // Overview (75, 50) is paper (300, 200) divided by 4, whatever the zoom.
  EXPECT_TRUE(Dark(OverviewAt(75, 50)));  // the overview never zooms
}

TEST_F(PaperView, TextureTilesKeepTheirPixelSize) {
  auto tile = Solid(100, 100, 0x00FF00);
  tile->SetPixel(0, 0, 0x0000FF);
  tile->SetPixel(99, 99, 0xFF0000);
  Background(std::move(tile), 1);
  // Each pass renders at a different zoom and expects the same pixels, so tiles are laid from the
  // layer's corner at their own size on both layers.
  for (ui::TRadioButton* zoom : {w->RadioButton1, w->RadioButton4}) {
    Zoom(zoom);
    w->RenderBackground();
    const TBitmap& view = *A::FBackLayer(*w);
    const TBitmap& overview = *A::FOverviewBackLayer(*w);
    // (1000, 700) is the top-left of the tile in column 10, row 7, counting from 0. The pixel just
    // before it is the previous tile's bottom-right corner.
    EXPECT_EQ(view.Pixel(1000, 700), 0x0000FFu);  // tile 11 x 8 begins here
    EXPECT_EQ(view.Pixel(999, 699), 0xFF0000u);
    EXPECT_EQ(view.Pixel(1023, 717), 0x00FF00u);
    // The overview layer is tiled at the same 100-pixel size, not shrunk by 4.
    EXPECT_EQ(overview.Pixel(200, 100), 0x0000FFu);  // 3 x 2 tiles
    EXPECT_EQ(overview.Pixel(199, 99), 0xFF0000u);
    EXPECT_EQ(overview.Pixel(255, 179), 0x00FF00u);
  }
}

TEST_F(PaperView, EmptyOrUnusedBackgroundLeavesWhite) {
  struct TCase {
    int w, h, kind;
  } cases[] = {{0, 0, 1}, {50, 50, 0}, {50, 50, 5}};
  for (const TCase& c : cases) {
    Background(Solid(c.w, c.h, 0x0000FF), c.kind);
    // Dirties the pixel first, so the check proves the render wrote white rather than left the
    // pixel alone.
    A::FBackLayer(*w)->SetPixel(3, 3, 0);
    w->RenderBackground();
    EXPECT_EQ(A::FBackLayer(*w)->Pixel(3, 3), clWhite) << c.kind;
    EXPECT_EQ(A::FOverviewBackLayer(*w)->Pixel(3, 3), clWhite) << c.kind;
  }
}

// The case data show the modes. Mode 0 fits the picture inside 1024 x 718 keeping its shape (2000
// x 500 becomes 1024 x 256). Mode 1 stretches it over the whole layer. Mode 2 centres it at its
// own size ((1024 - 100) / 2 = 462). Mode 3 puts it at the corner at its own size.
TEST_F(PaperView, ImagePlacementsOnViewAndOverview) {
  // Red picture; (x, y) inside and the first pixels outside on each layer.
  struct TCase {
    int mode, iw, ih;
    bool zoomed;
    TPoint viewIn, viewOut, overIn, overOut;
  } cases[] = {
      {0, 2000, 500, false, {1023, 255}, {0, 256}, {255, 63}, {0, 64}},
      {0, 512, 1436, false, {255, 717}, {256, 0}, {63, 178}, {64, 0}},
      {1, 30, 20, false, {1023, 717}, {1023, 717}, {255, 178}, {255, 179}},
      {2, 100, 100, false, {462, 309}, {461, 309}, {115, 77}, {114, 77}},
      {2, 100, 100, false, {561, 408}, {562, 408}, {139, 101}, {140, 101}},
      {3, 300, 201, false, {299, 200}, {300, 200}, {74, 49}, {75, 49}},
      // 200 %, origin (256, 180): the fit picture ends at view row 151
      {0, 2000, 500, true, {0, 151}, {0, 152}, {255, 63}, {0, 64}},
      {2, 100, 100, true, {412, 258}, {411, 258}, {115, 77}, {114, 77}},
      {3, 300, 201, true, {87, 41}, {88, 41}, {74, 49}, {75, 49}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " " << c.iw << "x" << c.ih << " zoomed " << c.zoomed);
    // The zoom is set before the render so that the view placement uses it. The overview entries
    // are the same in both zoom states because the overview is never zoomed.
    Zoom(c.zoomed ? w->RadioButton2 : w->RadioButton1);
    Background(Solid(c.iw, c.ih, 0x0000FF), 2, c.mode);
    w->RenderBackground();
    const TBitmap& view = *A::FBackLayer(*w);
    const TBitmap& overview = *A::FOverviewBackLayer(*w);
    EXPECT_EQ(view.Pixel(c.viewIn.x, c.viewIn.y), 0x0000FFu);
    // A stretched picture covers the whole view layer, so that case has no outside pixel to test.
    if (c.mode != 1) {
      EXPECT_EQ(view.Pixel(c.viewOut.x, c.viewOut.y), clWhite);
    }
    EXPECT_EQ(overview.Pixel(c.overIn.x, c.overIn.y), 0x0000FFu);
    EXPECT_EQ(overview.Pixel(c.overOut.x, c.overOut.y), clWhite);
  }
}

// The sample renders every item in one pale colour and skips stamps of both kinds. It keeps its
// items, so the count still includes the two stamps.
TEST_F(PaperView, SampleIsPaleAndWithoutStamps) {
  TPenReplay2& sample = *A::FSampleDocument(*w);
  AddLine(sample, 100, 100, 20, 6, 0x000000);
  AddLine(sample, 100, 300, 20, 6, 0x0000FF);
  sample.AddStamp2(Solid(50, 50, 0xFF0000), 500, 500, 50, 50);
  sample.AddStamp(600, 100, Solid(40, 40, 0xFF0000));
  A::FSampleShown(*w) = true;
  w->RenderSample();
  const TBitmap& layer = *A::FSampleLayer(*w);
  EXPECT_EQ(layer.Pixel(130, 100), 0xB0B0FFu);
  EXPECT_EQ(layer.Pixel(130, 300), 0xB0B0FFu) << "whatever the item's own colour";
  EXPECT_EQ(layer.Pixel(525, 525), clWhite);
  EXPECT_EQ(layer.Pixel(620, 120), clWhite);
  // (32, 25) is paper (130, 100) divided by 4 and rounded down.
  EXPECT_EQ(A::FOverviewSampleLayer(*w)->Pixel(32, 25), 0xB0B0FFu);
  EXPECT_EQ(sample.GetCount(), 4);
  EXPECT_EQ(sample.GetCurrent(), sample.FLast) << "the walk leaves the last item current";
}

// The sample layer starts as a copy of the background layer: (500, 500) lies far from the line and
// shows the green tile. Rendering with the sample hidden empties the sample document.
TEST_F(PaperView, SampleOverBackgroundAndDroppedWhenHidden) {
  Background(Solid(10, 10, 0x00FF00), 1);
  w->RenderBackground();
  A::FSampleShown(*w) = true;
  AddLine(*A::FSampleDocument(*w), 100, 100, 5);
  w->RenderSample();
  EXPECT_EQ(A::FSampleLayer(*w)->Pixel(500, 500), 0x00FF00u);
  A::FSampleShown(*w) = false;
  w->RenderSample();
  EXPECT_EQ(A::FSampleDocument(*w)->GetCount(), 0);
}

TEST_F(PaperView, SampleFillIsPale) {
  TPenReplay2& sample = *A::FSampleDocument(*w);
  // A fill seeded at (10, 10) on an empty sample floods the whole white layer in the pale colour,
  // on the view and on the overview.
  sample.AddFillCmd(0x000000, 10, 10);
  A::FSampleShown(*w) = true;
  w->RenderSample();
  EXPECT_EQ(A::FSampleLayer(*w)->Pixel(1000, 700), 0xB0B0FFu);
  EXPECT_EQ(A::FOverviewSampleLayer(*w)->Pixel(250, 170), 0xB0B0FFu);
}

TEST_F(PaperView, GridLinesOnBothLayers) {
  // Default grid: 4 x 2 cells of 250 at (11, 109).
  w->RenderGridOverlay();
  // With cells of 250 from (11, 109), lines lie at x 11, 261, 511, 761, 1011 and y 109, 359, 609.
  // Each line is one pixel wide, and lines do not run past the grid, so (10, 359) stays white.
  const TBitmap& view = *A::FGridLayer(*w);
  const TBitmap& overview = *A::FOverviewGridLayer(*w);
  EXPECT_EQ(view.Pixel(261, 300), 0xBDBDFFu);
  EXPECT_EQ(view.Pixel(262, 300), clWhite);
  EXPECT_EQ(view.Pixel(500, 359), 0xBDBDFFu);
  EXPECT_EQ(view.Pixel(10, 359), clWhite);
  EXPECT_EQ(view.Pixel(1011, 300), 0xBDBDFFu);
  // Overview lines are a quarter of the position, rounded down (261 / 4 = 65, 359 / 4 = 89), and
  // use a darker colour.
  EXPECT_EQ(overview.Pixel(65, 50), 0x5555FFu);
  EXPECT_EQ(overview.Pixel(100, 89), 0x5555FFu);
  EXPECT_EQ(overview.Pixel(66, 50), clWhite);
  EXPECT_EQ(A::FBackLayer(*w)->Pixel(261, 300), clWhite) << "the background layer stays bare";
  // 200 %: column 1 at view x (261 - 256) x 2 = 10, row 1 at (359 - 180) x 2
  Zoom(w->RadioButton2);
  // No RenderGridOverlay call follows the zoom, so the zoom change itself re-renders the grid
  // layers.
  EXPECT_EQ(view.Pixel(10, 300), 0xBDBDFFu);
  EXPECT_EQ(view.Pixel(261, 300), clWhite);
  EXPECT_EQ(view.Pixel(300, 358), 0xBDBDFFu);
  EXPECT_EQ(overview.Pixel(65, 50), 0x5555FFu);
}

TEST_F(PaperView, GridOverSampleWhenShown) {
  // When the sample is shown, the grid layer is built on top of the sample layer, so the pale ink
  // shows through where there is no grid line. Hidden again, the same pixel is white.
  A::FSampleShown(*w) = true;
  AddLine(*A::FSampleDocument(*w), 100, 100, 20, 6);
  w->RenderSample();
  w->RenderGridOverlay();
  EXPECT_EQ(A::FGridLayer(*w)->Pixel(130, 100), 0xB0B0FFu);
  A::FSampleShown(*w) = false;
  w->RenderGridOverlay();
  EXPECT_EQ(A::FGridLayer(*w)->Pixel(130, 100), clWhite);
}

TEST_F(PaperView, RestorePaperChoosesTheTopLayer) {
  // Each layer gets its own marker value, so the pixel copied to the picture shows which layer
  // RestorePaper took.
  A::FGridLayer(*w)->SetPixel(1, 1, 0x000001);
  A::FSampleLayer(*w)->SetPixel(1, 1, 0x000002);
  A::FBackLayer(*w)->SetPixel(1, 1, 0x000003);
  A::FOverviewGridLayer(*w)->SetPixel(1, 1, 0x000011);
  A::FOverviewSampleLayer(*w)->SetPixel(1, 1, 0x000012);
  A::FOverviewBackLayer(*w)->SetPixel(1, 1, 0x000013);
  struct TCase {
    bool grid, sample, back;
    TColor view, overview;
  } cases[] = {
      {true, true, true, 0x000001, 0x000011},   {false, true, true, 0x000002, 0x000012},
      {false, false, true, 0x000003, 0x000013}, {false, false, false, clWhite, clWhite},
      {true, false, false, 0x000001, 0x000011},
  };
  for (const TCase& c : cases) {
    A::FGridShown(*w) = c.grid;
    A::FSampleShown(*w) = c.sample;
    A::FBackImage(*w) = c.back ? Solid(4, 4, 0) : nullptr;
    // Dirties the picture so the check sees a real copy.
    Paper().SetPixel(1, 1, 0x777777);
    w->RestorePaper();
    EXPECT_EQ(PaperAt(1, 1), c.view) << c.grid << c.sample << c.back;
    EXPECT_EQ(OverviewAt(1, 1), c.overview) << c.grid << c.sample << c.back;
    // The renderers start again from what the pictures show.
    w->DrawItem(nullptr);
    // Pushes the paper renderer's work area back onto the picture. The pixel still holds the layer
    // value, not 0x777777, so RestorePaper also reloaded the renderer's work copy.
    A::FPaperRenderer(*w)->UpdateRect(0, 0, 4, 4);
    EXPECT_EQ(PaperAt(1, 1), c.view);
  }
}

TEST_F(PaperView, DrawItemOfEveryKind) {
  // This stroke spans x 100 to 136 at y 100. (118, 100) is inside it, and (29, 25) is that point
  // divided by 4.
  AddLine(Doc(), 100, 100, 10, 5, 0x0000FF);
  auto stamp = Solid(40, 40, 0x00FF00);
  stamp->Canvas().Brush.Color = clWhite;
  stamp->Canvas().FillRect({0, 0, 20, 40});  // the left half is white: see-through
  Doc().AddStamp(200, 200, std::move(stamp));
  // A 10 x 10 picture stretched to 80 x 40 at (400, 400) covers x 400 to 479. So 470 is inside and
  // 481 is outside. On the overview, (110, 105) is (440, 420) divided by 4.
  Doc().AddStamp2(Solid(10, 10, 0xFF0000), 400, 400, 80, 40);
  for (TVEXAPenData* item = Doc().GotoFirst(); item; item = Doc().GotoNext()) w->DrawItem(item);
  EXPECT_EQ(PaperAt(118, 100), 0x0000FFu);
  EXPECT_EQ(OverviewAt(29, 25), 0x0000FFu);
  EXPECT_EQ(PaperAt(230, 220), 0x00FF00u);
  EXPECT_EQ(PaperAt(210, 220), clWhite);
  EXPECT_EQ(OverviewAt(56, 53), 0x00FF00u);  // (200 + 25) / 4, (200 + 12) / 4
  EXPECT_EQ(PaperAt(470, 430), 0xFF0000u);
  EXPECT_EQ(PaperAt(481, 430), clWhite);
  EXPECT_EQ(OverviewAt(110, 105), 0xFF0000u);
  // A fill of the white paper outside the ink covers everything white.
  Doc().AddFillCmd(0x00FFFF, 900, 600);
  w->DrawItem(Doc().FLast);
  EXPECT_EQ(PaperAt(1000, 10), 0x00FFFFu);
  EXPECT_EQ(PaperAt(118, 100), 0x0000FFu);
  EXPECT_EQ(OverviewAt(250, 170), 0x00FFFFu);
}

TEST_F(PaperView, FillSeedOutsideAndStrangeItemsDrawNothing) {
  // Three items that must leave the paper blank: a fill seeded outside the paper, a stretched
  // stamp with no picture, and a stroke whose type is changed afterwards.
  Doc().AddFillCmd(0x00FFFF, 2000, -5);
  Doc().AddStamp2(nullptr, 10, 10, 50, 50);
  AddLine(Doc(), 100, 100, 5);
  Doc().FLast->FType = 9;  // a type no kind has
  for (TVEXAPenData* item = Doc().GotoFirst(); item; item = Doc().GotoNext()) w->DrawItem(item);
  EXPECT_EQ(PaperAt(500, 500), clWhite);
  EXPECT_EQ(PaperAt(100, 100), clWhite);
  EXPECT_EQ(OverviewAt(100, 100), clWhite);
}

TEST_F(PaperView, RedrawPaperAtPositionZeroShowsOnlyTheLayer) {
  AddLine(Doc(), 100, 100, 10);
  // Position 0, with the document's current item moved before the first. The redraw then copies
  // only the top layer, here the grid: the stroke is missing while the grid line at (261, 300)
  // shows.
  w->PlayerBar->SetMax(1);
  w->PlayerBar->SetPosition(0);
  Doc().GotoFirst();
  Doc().GotoPrev();
  A::FGridShown(*w) = true;
  w->RedrawPaper();
  EXPECT_EQ(PaperAt(110, 100), clWhite);
  EXPECT_EQ(PaperAt(261, 300), 0xBDBDFFu);
}

TEST_F(PaperView, RedrawPaperDrawsUpToTheCurrentItem) {
  AddLine(Doc(), 100, 100, 10);
  AddLine(Doc(), 100, 200, 10);
  AddLine(Doc(), 100, 300, 10);
  w->PlayerBar->SetMax(3);
  w->PlayerBar->SetPosition(2);
  // The current item is index 1 and the position is 2, so the first two strokes are drawn and the
  // third is not.
  Doc().GotoIndex(1, true);
  w->RedrawPaper();
  EXPECT_TRUE(Dark(PaperAt(110, 100)));
  EXPECT_TRUE(Dark(PaperAt(110, 200)));
  EXPECT_EQ(PaperAt(110, 300), clWhite);
  // The redraw walks the items but leaves the document's current item where it found it.
  EXPECT_EQ(Doc().GetCurrent(), Doc().GotoIndex(1, false));
}

// A redraw refreshes exactly what drawing each stroke segment by segment
// refreshes. A one-point stroke leaves its disc in the work bitmaps only;
// it lies inside the bounds of the L-shaped stroke drawn after it but
// outside every segment of it, so it must stay off the pictures. Strokes
// also run off the view when zoomed.
TEST_F(PaperView, RedrawRefreshesWhatSegmentBySegmentDrawingRefreshes) {
  // The first stroke is one point at (380, 320), 80 pixels from each leg of the L but inside the
  // L's 300..400 box. The third runs from x -20 to 1100, past the 1024-wide layer. Strokes 1 to 3
  // end with their repeated last point at radius 0.
  const std::vector<std::vector<TPt>> strokes = {
      {{380, 320, 8}},
      {{300, 300, 3}, {300, 400, 3}, {400, 400, 3}, {400, 400, 0}},
      {{-20, 150, 6}, {200, 152, 9}, {250, 60, 4}, {1100, 40, 7}, {1100, 40, 0}},
      {{600, 10, 2}, {604, 11, 12}, {607, 9, 1}, {607, 9, 0}},
  };
  const TColor colors[] = {0x000000, 0x0000FF, 0x00A000, 0xFF0000};
  // The first stroke is added by hand because it has no lift point; the stamp after it ends it.
  Doc().SetPenColor(colors[0]);
  Doc().AddPoint(380, 320, 8);
  Doc().AddStamp(0, 0, std::make_unique<TBitmap>());  // ends the stroke, draws nothing
  for (std::size_t i = 1; i < strokes.size(); ++i) {
    Doc().SetPenColor(colors[i]);
    for (const TPt& p : strokes[i]) Doc().AddPoint(p.x, p.y, p.r);
  }
  ShowAll();
  for (ui::TRadioButton* zoom : {w->RadioButton1, w->RadioButton2}) {
    w->RadioButton1Click(zoom);
    SCOPED_TRACE(testing::Message() << "zoom " << A::FZoom(*w));
    // Read after the click, so the reference drawing uses the same zoom and origin as the window.
    const float z = A::FZoom(*w), ox = A::FOriginX(*w), oy = A::FOriginY(*w);
    // Both pictures are reset to the layers first, and the reference copies start from them, just
    // as the redraw does.
    w->RestorePaper();
    TBitmap paper(Paper()), overview(Overview());
    // LoadFromTarget fills each model's work bitmap from its copy. Each StartAt and LineTo then
    // updates the copy only where it draws, the same refresh the test expects from the redraw.
    TFuzzyLine p(&paper), o(&overview);
    p.LoadFromTarget();
    o.LoadFromTarget();
    for (std::size_t i = 0; i < strokes.size(); ++i) {
      p.SetColor(colors[i]);
      o.SetColor(colors[i]);
      for (std::size_t k = 0; k < strokes[i].size(); ++k) {
        const TPt& q = strokes[i][k];
        if (k == 0) {
          // View = (paper - origin) x zoom and overview = paper / 4. At 200 %, (380, 320, 8)
          // becomes (248, 280, 16) on the view and (95, 80, 2) on the overview.
          p.StartAt((q.x - ox) * z, (q.y - oy) * z, q.r * z);
          o.StartAt(q.x * 0.25f, q.y * 0.25f, q.r * 0.25f);
        } else {
          p.LineTo((q.x - ox) * z, (q.y - oy) * z, q.r * z);
          o.LineTo(q.x * 0.25f, q.y * 0.25f, q.r * 0.25f);
        }
      }
    }
    w->RedrawPaper();
    EXPECT_TRUE(SameBitmap(Paper(), paper));
    EXPECT_TRUE(SameBitmap(Overview(), overview));
  }
  // Back at 100 %, the zoom change redraws the paper before the check.
  w->RadioButton1Click(w->RadioButton1);
  EXPECT_FALSE(Dark(PaperAt(380, 320))) << "the lone disc never reaches the picture";
}

// A NaN radius from a damaged file: the redraw refreshes exactly what
// LineTo refreshes. A one-point stroke under the path leaves work ink that
// only a box other than LineTo's would bring to the picture.
TEST_F(PaperView, NanRadiusRefreshesWhatLineToRefreshes) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The NaN radius sits on the second point, inside the segment, not at the stroke's start or end.
  const std::vector<TPt> stroke = {{300, 300, 5}, {330, 305, nan}, {360, 310, 6}, {390, 300, 4}, {390, 300, 0}};
  // The lone point at (345, 306) lies under the path between (330, 305) and (360, 310); the empty
  // stamp after it ends that one-point stroke.
  Doc().AddPoint(345, 306, 8);
  Doc().AddStamp(0, 0, std::make_unique<TBitmap>());
  for (const TPt& q : stroke) Doc().AddPoint(q.x, q.y, q.r);
  ShowAll();
  w->RestorePaper();
  TBitmap paper(Paper());
  TFuzzyLine p(&paper);
  p.LoadFromTarget();
  // No zoom was chosen, so view and paper coordinates are the same and the reference needs no
  // origin.
  p.StartAt(345, 306, 8);
  p.StartAt(stroke[0].x, stroke[0].y, stroke[0].r);
  for (std::size_t k = 1; k < stroke.size(); ++k) p.LineTo(stroke[k].x, stroke[k].y, stroke[k].r);
  w->RedrawPaper();
  EXPECT_TRUE(SameBitmap(Paper(), paper));
}

TEST_F(PaperView, ProgressPanelFrom17Items) {
  for (int n : {16, 17, 40}) {
    SCOPED_TRACE(n);
    // Empties the document between rounds. Each AddLine adds one item, so n is the item count.
    Doc().Reset(1024, 718);
    for (int i = 0; i < n; ++i) AddLine(Doc(), 10, 10 + float(i), 2);
    ShowAll();
    // The log is destroyed at the end of each round, which removes its event filter and its
    // connection, so rounds do not add to each other's records.
    TProgressLog log;
    Log(log);
    w->RedrawPaper();
    // The panel appears only above 16 items.
    EXPECT_EQ(log.Shown(), n > 16);
    if (n == 40) {
      ASSERT_GE(log.steps.size(), 3u);
      // With 40 items the bar advances in steps of 16 against a maximum of 40. Afterwards the
      // panel is hidden and the bar, its maximum and the caption are cleared.
      EXPECT_EQ(log.steps[0].value, 16);
      EXPECT_EQ(log.steps[0].max, 40);
      EXPECT_EQ(log.steps[1].value, 32);
      EXPECT_TRUE(ProgressAway());
    }
  }
}

TEST_F(PaperView, ProgressCaptionIsMessage16) {
  // 17 items: the smallest count that shows the panel.
  for (int i = 0; i < 17; ++i) AddLine(Doc(), 10, 10, 2);
  ShowAll();
  QString caption;
  // Keeps only the caption seen at the first move of the bar. SetUp wrote 20 messages into the
  // private store, and the expected caption is the one for number 16.
  QObject::connect(w->ProgressBar1, &QProgressBar::valueChanged, w->ProgressBar1,
                   [&] { if (caption.isEmpty()) caption = w->ProgressMsg->text(); });
  w->RedrawPaper();
  EXPECT_EQ(caption.toStdString(), "message 16");
}

// The redraw keeps the event loop away, so the panel must be painted whole
// (its face, not only its caption and bar) before the first item is drawn.
TEST_F(PaperView, ProgressPanelIsPaintedWholeBeforeTheWork) {
  // Records whether the panel received a paint covering its whole rectangle while the bar was
  // still at 0 or below, that is, before any item was counted.
  struct TPaintLog : QObject {
    QWidget* panel = nullptr;
    QProgressBar* bar = nullptr;
    bool wholeBeforeWork = false;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint && bar->value() <= 0 &&
          static_cast<QPaintEvent*>(e)->region().boundingRect().contains(panel->rect()))
        wholeBeforeWork = true;
      return false;
    }
  } log;
  log.panel = w->PanelProgress;
  log.bar = w->ProgressBar1;
  // The window must be exposed for paint events to reach the panel at all.
  w->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get(), 120000));
  // Drains the paints from showing the window, so only paints during the redraw are counted.
  wintest::RunEvents(20);
  for (int i = 0; i < 40; ++i) AddLine(Doc(), 10, 10 + float(i), 2);
  ShowAll();
  // The filter is attached only around the redraw.
  w->PanelProgress->installEventFilter(&log);
  w->RedrawPaper();
  w->PanelProgress->removeEventFilter(&log);
  EXPECT_TRUE(log.wholeBeforeWork);
  EXPECT_TRUE(ProgressAway());
}

// What the window system holds of the overview after a zoom change with
// the progress panel up: the panel's painting at the start of the redraw
// flushes the window's pending paints while the overview still holds the
// bare layer, and the overview's screen copy must not stay at that.
TEST_F(PaperView, OverviewOnScreenAfterALongRedraw) {
  w->Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get(), 120000));
  // The test screen is narrower than the window: the zoom panel moves
  // into sight.
  w->ZoomPanel->move(w->width() - w->ZoomPanel->width() - 2, w->ZoomPanel->y());
  A::FWritingEnabled(*w) = true;
  w->ShowControlExecute(nullptr);
  // 16 items redraw without the panel and 17 with it. Both rounds must leave the overview's screen
  // copy equal to its picture.
  for (int n : {16, 17}) {
    SCOPED_TRACE(n);
    Doc().Reset(1024, 718);
    // 60 points 12 pixels apart with radius 6 make dark ink that survives the quarter scale on the
    // overview.
    for (int i = 0; i < n; ++i) AddLine(Doc(), 40, 40 + 12.0f * float(i), 60, 6);
    ShowAll();
    // Starts each round at 100 % with a fully drawn, settled screen.
    Zoom(w->RadioButton1);
    w->RedrawPaper();
    wintest::RunEvents(30);
    // The zoom panel's 200 % button, as a user presses it.
    w->ZoomPanelMouseDown(w->ZoomPanel, mbLeft, ssLeft, 100, 200);
    wintest::RunEvents(30);
    // Confirms the press hit the 200 % button, so the long redraw really ran.
    ASSERT_FLOAT_EQ(A::FZoom(*w), 2.0f);
    // Grabs the overview's area from the window and converts it to RGB32, so the pixel values
    // compare channel by channel.
    const QPoint at = w->ImgZoom->mapTo(w.get(), QPoint(0, 0));
    const QImage screen = w->screen()
                              ->grabWindow(w->winId(), at.x(), at.y(), w->ImgZoom->width(), w->ImgZoom->height())
                              .toImage()
                              .convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(screen.size(), w->ImgZoom->size());
    // The zoom frame lies over the overview.
    const QRect frame(w->ImgZoom->mapFromGlobal(w->ShapeZoom->mapToGlobal(QPoint(0, 0))), w->ShapeZoom->size());
    int differing = 0, inked = 0;
    for (int y = 0; y < screen.height(); ++y)
      for (int x = 0; x < screen.width(); ++x) {
        if (frame.contains(x, y)) continue;
        const QRgb s = screen.pixel(x, y);
        const TColor held = OverviewAt(x, y);
        differing += RGB(qRed(s), qGreen(s), qBlue(s)) != held;
        inked += Dark(RGB(qRed(s), qGreen(s), qBlue(s)));
      }
    // Equality alone would pass if both the screen and the picture were blank. The ink count
    // requires the redrawn strokes to be on screen.
    EXPECT_EQ(differing, 0);
    EXPECT_GT(inked, 0);
  }
}

// Starts at 200 % with the grid shown, so presses on the overview snap.
class ZoomDrag : public PaperView {
 protected:
  void SetUp() override {
    PaperView::SetUp();
    Zoom(w->RadioButton2);  // frame (64, 45, 192, 135)
    A::FGridShown(*w) = true;
  }
  int ShapeLeft() { return w->ShapeZoom->x(); }
};

TEST_F(ZoomDrag, PressSnapsAndReleaseMovesTheOrigin) {
  // Without snapping, a press centres the 128-wide frame on x, giving 72 - 64 = 8, as
  // GridHiddenNoSnap shows. With the grid shown it snaps to 2.
  w->ImgZoomMouseDown(nullptr, mbLeft, 0, 72, 90);
  EXPECT_EQ(ShapeLeft(), 2);
  EXPECT_TRUE(A::FZoomDragging(*w));
  EXPECT_EQ(A::FZoomRect(*w)[0], 64) << "the frame field waits for the release";
  EXPECT_EQ(A::FOriginX(*w), 256.0f);
  w->ImgZoomMouseMove(nullptr, 0, 125, 90);
  // 125 - 64 = 61 snaps to 65, the overview position of the grid line at paper x 261.
  EXPECT_EQ(ShapeLeft(), 65);
  w->ImgZoomMouseMove(nullptr, 0, 200, 90);
  // 200 - 64 = 136 is held to 256 - 128 = 128, keeping the frame inside the overview.
  EXPECT_EQ(ShapeLeft(), 128);
  // With Shift held the frame does not snap, giving 8. The next move, 77 - 64 = 13, is too far
  // from a line to snap.
  w->ImgZoomMouseMove(nullptr, ssShift, 72, 90);
  EXPECT_EQ(ShapeLeft(), 8);
  w->ImgZoomMouseMove(nullptr, 0, 77, 90);
  EXPECT_EQ(ShapeLeft(), 13);
  w->ImgZoomMouseUp(nullptr, mbLeft, 0, 77, 90);
  EXPECT_FALSE(A::FZoomDragging(*w));
  ExpectFrame(13, 45, 141, 135);
  // The release commits the frame: origin = 13 x 4 = 52, and y stays 45 x 4 = 180.
  EXPECT_EQ(A::FOriginX(*w), 52.0f);
  EXPECT_EQ(A::FOriginY(*w), 180.0f);
}

TEST_F(ZoomDrag, ClickInPlaceEndsWithoutRedraw) {
  Paper().SetPixel(5, 5, 0x123456);
  // A press at the frame's own centre, x 128, leaves the left at 64. The release at the same point
  // ends the drag without redrawing, so the marker survives.
  w->ImgZoomMouseDown(nullptr, mbRight, ssShift, 128, 90);
  w->ImgZoomMouseUp(nullptr, mbRight, ssShift, 128, 90);
  EXPECT_FALSE(A::FZoomDragging(*w));
  EXPECT_EQ(PaperAt(5, 5), 0x123456u);
  w->ImgZoomMouseMove(nullptr, 0, 20, 20);
  EXPECT_EQ(ShapeLeft(), 64) << "no button held: the frame stays";
}

TEST_F(ZoomDrag, GridHiddenNoSnap) {
  A::FGridShown(*w) = false;
  w->ImgZoomMouseDown(nullptr, mbLeft, 0, 72, 90);
  EXPECT_EQ(ShapeLeft(), 8);
}

TEST_F(ZoomDrag, FrameEventsActAtOverviewPositions) {
  // A press at (8, 45) of the frame is (72, 90) of the overview.
  w->ShapeZoomMouseDown(nullptr, mbLeft, 0, 8, 45);
  EXPECT_EQ(ShapeLeft(), 2);
  // With the frame now at 2, frame x 70 is overview x 72. With Shift held, 72 - 64 = 8.
  w->ShapeZoomMouseMove(nullptr, ssShift, 70, 45);  // overview x 72
  EXPECT_EQ(ShapeLeft(), 8);
  A::FZoomShapeMoving(*w) = true;
  w->ShapeZoomMouseMove(nullptr, ssShift, 100, 45);
  w->ShapeZoomMouseUp(nullptr, mbLeft, 0, 100, 45);
  EXPECT_EQ(ShapeLeft(), 8) << "events of the frame being moved are ignored";
  EXPECT_TRUE(A::FZoomDragging(*w));
  A::FZoomShapeMoving(*w) = false;
  w->ShapeZoomMouseUp(nullptr, mbLeft, 0, 0, 0);
  // The frame is still at left 8, and the committed origin is 8 x 4 = 32.
  EXPECT_EQ(A::FOriginX(*w), 32.0f);
}

}  // namespace

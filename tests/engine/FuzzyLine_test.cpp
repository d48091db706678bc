/*
 * Tests a line renderer that draws discs and joints into a work bitmap four times the target's
 * size in each direction. It then averages each 4 x 4 block down into the target, which gives
 * antialiased edges. The tests check sizing, clearing, the truncating average, and how UpdateRect
 * clamps its box. They also cover disc and joint shapes, contour rings, far-off and non-finite
 * input, and that LineTo updates a box holding all the ink it adds. Coordinates passed to StartAt
 * and LineTo are in target pixels; work pixels are four times larger in number.
 */
#include "engine/FuzzyLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Image.h"

namespace {

// Compares the whole pixel buffers, including any row padding, so both bitmaps must have the same
// size.
bool SameBytes(const TBitmap& a, const TBitmap& b) {
  return a.ImageSize() == b.ImageSize() && std::memcmp(a.Bits(), b.Bits(), a.ImageSize()) == 0;
}

bool AllWhite(const TBitmap& b) {
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if (b.Pixel(x, y) != clWhite) return false;
  return true;
}

// A cleared renderer on a 40 x 30 target.
struct Renderer {
  // The 40 x 30 target gives a 160 x 120 work bitmap; `line` is declared after `target` so it
  // binds to an already built bitmap.
  TBitmap target{40, 30};
  TFuzzyLine line{&target};
  Renderer() { line.Clear(); }
  TBitmap& Work() { return *line.FWork; }
};

}  // namespace

TEST(FuzzyLine, BindsToTheTargetWithAWorkBitmapFourTimesLarger) {
  TBitmap target(10, 7);
  TFuzzyLine line(&target);
  EXPECT_EQ(line.FTarget, &target);
  EXPECT_EQ(line.FWidth, 10);
  EXPECT_EQ(line.FHeight, 7);
  // A 10 x 7 target gives a 40 x 28 work bitmap: four times each side.
  EXPECT_EQ(line.FWork->Width(), 40);
  EXPECT_EQ(line.FWork->Height(), 28);
  EXPECT_EQ(line.FColor, 0u);
  EXPECT_EQ(line.FX, 0.0f);
  const TCanvas& c = line.FWork->Canvas();
  EXPECT_EQ(c.Pen.Color, 0u);
  EXPECT_EQ(c.Brush.Color, 0u);
  EXPECT_EQ(c.Brush.Style, TBrushStyle::bsSolid);
}

// When the image has no picture yet, the renderer creates one of the image's size and draws into
// it.
TEST(FuzzyLine, ImageWithoutPictureGetsOneOfItsOwnSize) {
  TImage image(12, 5);
  TFuzzyLine line(&image);
  ASSERT_NE(image.Picture(), nullptr);
  EXPECT_EQ(line.FTarget, image.Picture());
  EXPECT_EQ(line.FWidth, 12);
  EXPECT_EQ(line.FHeight, 5);
}

TEST(FuzzyLine, WorkBitmapBeyondTheCapRaisesGraphicsError) {
  TBitmap target(6000, 6000);
  // A 6000 x 6000 target would need a 24000 x 24000 work bitmap, which exceeds the size cap and
  // throws.
  EXPECT_THROW(TFuzzyLine line(&target), EGraphicsError);
}

TEST(FuzzyLine, ClearWhitensBothBitmaps) {
  TBitmap target(5, 4);
  TFuzzyLine line(&target);
  target.Canvas().Brush.Color = clBlack;
  target.Canvas().FillRect({0, 0, 5, 4});
  // Blackens the work bitmap too, 20 x 16 being its full size for a 5 x 4 target.
  line.FWork->Canvas().FillRect({0, 0, 20, 16});
  line.Clear();
  EXPECT_TRUE(AllWhite(target));
  EXPECT_TRUE(AllWhite(*line.FWork));
  // Averaging the cleared work bitmap must keep the target white.
  line.UpdateAll();
  EXPECT_TRUE(AllWhite(target));
}

TEST(FuzzyLine, AveragesSixteenSamplesTruncated) {
  struct Case {
    int zeros;  // blue samples of the block set to 0, the rest 255
    int blue;
  } cases[] = {{0, 255}, {1, 239}, {8, 127}, {15, 15}, {16, 0}};
  for (const Case& c : cases) {
    Renderer r;
    // Work rows 4 to 7 and columns 8 to 11 form the block behind target pixel (2, 1); at three
    // bytes a pixel, offset 3 * x is the pixel's blue byte.
    for (int i = 0; i < c.zeros; ++i) r.Work().ScanLine(4 + i / 4)[3 * (8 + i % 4)] = 0;
    r.line.UpdateAll();
    // Blue comes first in the byte order, so p[0] is blue and p[1], p[2] must stay white.
    const std::uint8_t* p = r.target.ScanLine(1) + 3 * 2;
    EXPECT_EQ(p[0], c.blue) << c.zeros;
    EXPECT_EQ(p[1], 255);
    EXPECT_EQ(p[2], 255);
    EXPECT_EQ(r.target.Pixel(3, 1), clWhite) << "neighbours unaffected";
  }
}

TEST(FuzzyLine, UpdateRectEmptyAfterClampingChangesNothing) {
  // The rects are: zero width, zero height, right before left, wholly above-left, wholly right of
  // x 40, and wholly below y 30; each clamps to an empty box.
  const TRect rects[] = {{5, 0, 5, 10}, {0, 5, 10, 5}, {8, 0, 3, 10}, {-10, -10, 0, 0}, {40, 0, 50, 30}, {0, 30, 40, 99}};
  for (const TRect& rc : rects) {
    Renderer r;
    r.Work().Canvas().FillRect({0, 0, 160, 120});
    r.line.UpdateRect(rc.Left, rc.Top, rc.Right, rc.Bottom);
    EXPECT_TRUE(AllWhite(r.target)) << rc.Left << "," << rc.Top << "," << rc.Right << "," << rc.Bottom;
  }
}

TEST(FuzzyLine, UpdateRectTouchesOnlyItsClampedBox) {
  Renderer r;
  r.Work().Canvas().FillRect({0, 0, 160, 120});
  // Clamped to the 40 x 30 target this is (0, 28, 3, 30), so only columns 0 to 2 of rows 28 and 29
  // turn black.
  r.line.UpdateRect(-5, 28, 3, 100);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) EXPECT_EQ(r.target.Pixel(x, y), (x < 3 && y >= 28) ? clBlack : clWhite) << x << "," << y;
}

TEST(FuzzyLine, LoadFromTargetThenUpdateAllGivesTheTargetBack) {
  TBitmap target(7, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) target.SetPixel(x, y, RGB(std::uint8_t(x * 30), std::uint8_t(y * 50), 77));
  const TBitmap original(target);
  TFuzzyLine line(&target);
  line.LoadFromTarget();
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 28; ++x) ASSERT_EQ(line.FWork->Pixel(x, y), original.Pixel(x / 4, y / 4));
  target.Canvas().Brush.Color = clBlack;
  target.Canvas().FillRect({0, 0, 7, 5});
  line.UpdateAll();
  EXPECT_TRUE(SameBytes(target, original));
}

TEST(FuzzyLine, StartAtDrawsASymmetricDiscWithoutUpdating) {
  Renderer r;
  // Center (10.5, 8.5) with radius 3 becomes work center (42, 34) with radius 12; mirroring about
  // x 41.5 and y 33.5 maps x to 83 - x and y to 67 - y.
  r.line.StartAt(10.5f, 8.5f, 3.0f);  // box (30, 22, 54, 46) in work pixels
  EXPECT_TRUE(AllWhite(r.target));
  int inked = 0;
  for (int y = 22; y < 46; ++y)
    for (int x = 30; x < 54; ++x) {
      const bool ink = r.Work().Pixel(x, y) == clBlack;
      inked += ink;
      EXPECT_EQ(ink, r.Work().Pixel(83 - x, y) == clBlack) << x << "," << y;
      EXPECT_EQ(ink, r.Work().Pixel(x, 67 - y) == clBlack) << x << "," << y;
    }
  // About pi * 12 * 12, roughly 452 work pixels, allowing 30 either way for the pixel edge.
  EXPECT_NEAR(inked, 3.14159 * 12 * 12, 30);
  EXPECT_EQ(r.Work().Pixel(29, 34), clWhite);
  EXPECT_EQ(r.Work().Pixel(54, 34), clWhite);
  EXPECT_EQ(r.Work().Pixel(30, 34), clBlack);
  EXPECT_EQ(r.Work().Pixel(53, 34), clBlack);
}

TEST(FuzzyLine, StartAtOutsideTheWorkBitmapDrawsNothing) {
  Renderer r;
  // x -5 lies at work x -20 and y 50 at work y 200, both off the 160 x 120 sheet; the point is
  // still recorded as the last one.
  r.line.StartAt(-5.0f, 10.0f, 2.0f);
  r.line.StartAt(10.0f, 50.0f, 2.0f);
  EXPECT_TRUE(AllWhite(r.Work()));
  EXPECT_EQ(r.line.FY, 50.0f);
}

TEST(FuzzyLine, SegmentOutsideDrawsNothingButBecomesTheLastPoint) {
  Renderer r;
  r.line.StartAt(-100.0f, -100.0f, 2.0f);
  r.line.LineTo(-50.0f, -50.0f, 2.0f);
  EXPECT_TRUE(AllWhite(r.Work()));
  EXPECT_EQ(r.line.FX, -50.0f);
  EXPECT_EQ(r.line.FY, -50.0f);
  // Work pixel (4, 4) lies within the joint's band, and target pixel (1, 1) shows that LineTo also
  // averaged it into the target.
  r.line.LineTo(5.0f, 5.0f, 2.0f);  // the joint from (-50, -50) reaches into the target
  EXPECT_EQ(r.Work().Pixel(4, 4), clBlack);
  EXPECT_EQ(r.target.Pixel(1, 1), clBlack);
}

TEST(FuzzyLine, DiscInsideTheOtherAddsNoJoint) {
  struct Case {
    float r0, x1, r1;
  } cases[] = {{5.0f, 11.0f, 1.0f}, {1.0f, 11.0f, 5.0f}};
  for (const Case& c : cases) {
    Renderer joined, discs;
    joined.line.StartAt(10.0f, 10.0f, c.r0);
    joined.line.AddSegment(c.x1, 10.0f, c.r1);
    discs.line.StartAt(10.0f, 10.0f, c.r0);
    discs.line.StartAt(c.x1, 10.0f, c.r1);
    EXPECT_TRUE(SameBytes(joined.Work(), discs.Work())) << c.r0 << " -> " << c.r1;
  }
}

TEST(FuzzyLine, RadiusDifferenceEqualToTheDistanceIsHarmless) {
  Renderer r;
  r.line.StartAt(10.0f, 10.0f, 5.0f);
  // Distance 3 equals the radius difference 5 - 2, so the small disc touches the big one from
  // inside; in work pixels the big disc has center (40, 40) and radius 20, and one pixel of slack
  // is allowed.
  r.line.LineTo(13.0f, 10.0f, 2.0f);
  EXPECT_EQ(r.line.FX, 13.0f);
  // Only the discs and their touching point: nothing beyond the big disc.
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x) {
      if (r.Work().Pixel(x, y) != clBlack) continue;
      EXPECT_LE((x - 40) * (x - 40) + (y - 40) * (y - 40), 21 * 21) << x << "," << y;
    }
}

// Discs of radius 1 around (10, 10) cover work rows 36 to 43; a joint
// between the diameters at right angles to the step reaches row 44.
TEST(FuzzyLine, ShortStepsUseDiametersAndTinyStepsCollapse) {
  struct Case {
    float step;
    bool rowBelowInked;
  } cases[] = {{0.25f, true}, {0.05f, false}};
  for (const Case& c : cases) {
    Renderer r;
    r.line.StartAt(10.0f, 10.0f, 1.0f);
    r.line.AddSegment(10.0f + c.step, 10.0f, 1.0f);
    EXPECT_EQ(r.Work().Pixel(40, 44) == clBlack, c.rowBelowInked) << c.step;
    EXPECT_EQ(r.Work().Pixel(40, 45), clWhite);
  }
}

TEST(FuzzyLine, JointFillsBetweenTheOuterTangents) {
  Renderer r;
  r.line.StartAt(5.0f, 10.0f, 2.0f);
  // In work pixels the stroke runs along y 40 with radius 8, so rows 32 to 48 are inked and row 31
  // is not.
  r.line.LineTo(30.0f, 10.0f, 2.0f);
  for (int x = 20; x < 120; x += 10) {
    EXPECT_EQ(r.Work().Pixel(x, 33), clBlack) << x;
    EXPECT_EQ(r.Work().Pixel(x, 47), clBlack) << x;
    EXPECT_EQ(r.Work().Pixel(x, 31), clWhite) << x;
  }
  // Target row 10 is the stroke's center line; row 7 is 3 away, beyond the radius of 2.
  EXPECT_EQ(r.target.Pixel(15, 10), clBlack);
  EXPECT_EQ(r.target.Pixel(15, 7), clWhite);
}

TEST(FuzzyLine, LineToUpdatesOnlyTheSegmentBox) {
  Renderer r;
  // Ink at work 0 to 7 maps to target (0, 0), which lies outside the segment's box, so LineTo must
  // not average it in.
  r.Work().Canvas().FillRect({0, 0, 8, 8});  // ink far from the segment
  r.line.StartAt(30.0f, 20.0f, 1.0f);
  r.line.LineTo(32.0f, 20.0f, 1.0f);
  EXPECT_EQ(r.target.Pixel(0, 0), clWhite);
  EXPECT_EQ(r.target.Pixel(31, 20), clBlack);
}

TEST(FuzzyLine, RingsMoveWithTheStrokeAndRadiusZeroLeavesNone) {
  Renderer ringed, plain;
  // The ring makes the sheet differ from a fresh one even before any segment.
  ringed.line.StartAtWithContour(10.0f, 10.0f, 3.0f);
  EXPECT_FALSE(SameBytes(ringed.Work(), plain.Work()));
  // Radius 0 erases the previous ring without drawing a new one, leaving just the disc.
  ringed.line.LineToWithContour(10.0f, 10.0f, 0.0f);
  plain.line.StartAt(10.0f, 10.0f, 3.0f);
  EXPECT_TRUE(SameBytes(ringed.Work(), plain.Work())) << "the ring is erased, none drawn";

  Renderer moved, expected;
  moved.line.StartAtWithContour(10.0f, 10.0f, 3.0f);
  moved.line.LineToWithContour(20.0f, 12.0f, 2.0f);
  expected.line.StartAt(10.0f, 10.0f, 3.0f);
  expected.line.AddSegment(20.0f, 12.0f, 2.0f);
  expected.line.StartAtWithContour(20.0f, 12.0f, 2.0f);
  // A ringed move equals the same segment drawn plainly with the ring then drawn at the new end
  // only.
  EXPECT_TRUE(SameBytes(moved.Work(), expected.Work()));
}

TEST(FuzzyLine, RingRestoresTheWorkCanvas) {
  Renderer r;
  r.line.SetColor(RGB(200, 10, 10));
  r.line.StartAtWithContour(10.0f, 10.0f, 3.0f);
  const TCanvas& c = r.Work().Canvas();
  // After the ring, the work canvas returns to copy mode, a one-pixel pen, and a solid brush in
  // the current color.
  EXPECT_EQ(c.Pen.Mode, TPenMode::pmCopy);
  EXPECT_EQ(c.Pen.Width, 1);
  EXPECT_EQ(c.Pen.Color, RGB(200, 10, 10));
  EXPECT_EQ(c.Brush.Color, RGB(200, 10, 10));
  EXPECT_EQ(c.Brush.Style, TBrushStyle::bsSolid);
  // The disc's center at work (40, 40) is filled in the set color.
  EXPECT_EQ(r.Work().Pixel(40, 40), RGB(200, 10, 10));
}

// Points no int can hold, or no number at all, land nowhere on the sheet.
TEST(FuzzyLine, FarAwayAndNonFinitePointsDrawNothing) {
  const float huge = 3e38f, nan = std::nanf("");
  struct Case {
    const char* what;
    void (*draw)(TFuzzyLine&, float huge, float nan);
  } cases[] = {
      {"a huge disc with its ring", [](TFuzzyLine& l, float h, float) { l.StartAtWithContour(h, -h, h); }},
      {"a ring to nowhere", [](TFuzzyLine& l, float h, float n) {
         l.StartAtWithContour(h, -h, h);
         l.LineToWithContour(n, n, n);
       }},
      {"a segment from nowhere", [](TFuzzyLine& l, float, float n) {
         l.StartAt(n, n, n);
         l.LineTo(1e9f, 5.0f, 1e9f);
       }},
      {"a disc far to the left", [](TFuzzyLine& l, float h, float) { l.StartAt(-h, 5.0f, 2.0f); }},
      {"a segment far below", [](TFuzzyLine& l, float h, float) {
         l.StartAt(5.0f, h, 2.0f);
         l.LineTo(30.0f, h, 2.0f);
       }},
  };
  for (const Case& c : cases) {
    Renderer r;
    c.draw(r.line, huge, nan);
    r.line.UpdateAll();
    EXPECT_TRUE(AllWhite(r.Work())) << c.what;
    EXPECT_TRUE(AllWhite(r.target)) << c.what;
  }
}

// A stroke from a point far outside, even one whose distance no float can
// square, ends in its last disc and inks nothing outside its band.
TEST(FuzzyLine, StrokeFromFarAwayKeepsToItsBand) {
  Renderer disc;
  disc.line.StartAt(5.0f, 5.0f, 2.0f);
  disc.line.UpdateAll();
  // The last start, -3e38, is far enough that squaring the distance to (5, 5) overflows a float.
  for (float from : {-50.0f, -1e9f, -1e20f, -3e38f}) {
    Renderer r;
    r.line.StartAt(from, 5.0f, 2.0f);
    r.line.LineTo(5.0f, 5.0f, 2.0f);
    EXPECT_EQ(r.line.FX, 5.0f);
    EXPECT_EQ(r.line.FY, 5.0f);
    EXPECT_EQ(r.line.FRadius, 2.0f);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) {
        // The cast keeps the colour's lowest byte, the red channel, as a darkness measure.
        const std::uint8_t ink = std::uint8_t(r.target.Pixel(x, y)), alone = std::uint8_t(disc.target.Pixel(x, y));
        // Each target pixel must be at least as dark as with the final disc alone.
        ASSERT_LE(ink, alone) << "the last disc at " << x << "," << y << " from " << from;
        // Rows 2 to 7 and columns up to 7 hold the disc at (5, 5) of radius 2 and the band leading
        // to it; everywhere else must stay white.
        if (y < 2 || y > 7 || x > 7) {
          ASSERT_EQ(ink, 255) << "outside the band at " << x << "," << y << " from " << from;
        }
      }
  }
}

// The box LineTo updates must hold all the ink the segment adds: a stroke
// drawn with LineTo gives the same target as the same segments added and
// averaged all at once.
TEST(FuzzyLine, LineToBoxHoldsAllNewInk) {
  unsigned seed = 3;
  // A small linear congruential generator with a fixed seed keeps the strokes repeatable; `next`
  // returns multiples of range / 10000 in [0, range).
  auto next = [&](float range) {
    seed = seed * 1103515245u + 12345u;
    return float((seed >> 8) % 10000u) / 10000.0f * range;
  };
  for (int stroke = 0; stroke < 20; ++stroke) {
    Renderer live, batch;
    // Starts may fall up to 5 outside the target, so clipping is exercised too.
    const float x = next(40.0f) - 5, y = next(30.0f) - 5, r = next(6.0f);
    live.line.StartAt(x, y, r);
    live.line.UpdateAll();
    batch.line.StartAt(x, y, r);
    for (int i = 0; i < 15; ++i) {
      const float nx = next(50.0f) - 5, ny = next(40.0f) - 5, nr = next(6.0f);
      live.line.LineTo(nx, ny, nr);
      batch.line.AddSegment(nx, ny, nr);
    }
    batch.line.UpdateAll();
    // Any ink that LineTo adds outside its updated box would leave the live target behind the
    // batch one.
    ASSERT_TRUE(SameBytes(live.target, batch.target)) << "stroke " << stroke;
  }
}

TEST(FuzzyLine, DiscEdgesAreGreyInTheTarget) {
  Renderer r;
  // Radius 6.3 is 25.2 work pixels, so edge blocks are only partly covered and average to greys.
  r.line.StartAt(20.0f, 15.0f, 6.3f);
  r.line.UpdateAll();
  int grey = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      const int v = GetRValue(r.target.Pixel(x, y));
      grey += v > 0 && v < 255;
    }
  EXPECT_GT(grey, 20);
  EXPECT_EQ(r.target.Pixel(20, 15), clBlack);
}

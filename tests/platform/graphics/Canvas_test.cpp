/*
 * Checks TCanvas drawing on TBitmap by counting and comparing pixels: ellipses, polygons,
 * rectangles, lines, flood fill and copies between bitmaps. The helpers Count, SameBytes and Ink
 * set up the inks and inspect the result. NOT-XOR drawing done twice must give back the original
 * bytes. Flood fill is compared with ReferenceFill, a breadth-first fill, on many small bitmaps
 * and one full-size one, once for each register width that UseFillRegisters accepts; a guard
 * resets that choice afterwards.
 */
#include "platform/graphics/Canvas.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "PictureFiles.h"

namespace {

constexpr TColor kRed = RGB(255, 0, 0);
constexpr TColor kBlue = RGB(0, 0, 255);

// Counts pixels exactly equal to c by visiting every row and column.
int Count(const TBitmap& b, TColor c) {
  int n = 0;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) n += b.Pixel(x, y) == c;
  return n;
}

bool SameBytes(const TBitmap& a, const TBitmap& b) { return BitmapToRgb(a) == BitmapToRgb(b); }

// Also forces a solid brush, so closed shapes are filled in the brush colour.
void Ink(TCanvas& c, TColor pen, TColor brush) {
  c.Pen.Color = pen;
  c.Brush.Color = brush;
  c.Brush.Style = TBrushStyle::bsSolid;
}

}  // namespace

TEST(CanvasEllipse, FillsInsideItsBoxSymmetricallyAndTouchesEveryEdge) {
  // The boxes mix odd and even sizes, a 1x1 box, one-pixel-wide and one-pixel-tall boxes, and
  // boxes that reach the bitmap's edges.
  const TRect boxes[] = {{2, 3, 12, 9}, {2, 3, 13, 10}, {5, 5, 6, 6}, {4, 1, 5, 20}, {1, 7, 30, 8}, {0, 0, 31, 31}, {3, 3, 40, 9}};
  for (const TRect& box : boxes) {
    SCOPED_TRACE(std::to_string(box.Left) + "," + std::to_string(box.Top) + "," + std::to_string(box.Right) + "," +
                 std::to_string(box.Bottom));
    TBitmap b(42, 32);
    Ink(b.Canvas(), clBlack, clBlack);
    b.Canvas().Ellipse(box.Left, box.Top, box.Right, box.Bottom);
    bool left = false, right = false, top = false, bottom = false;
    for (int y = 0; y < b.Height(); ++y)
      for (int x = 0; x < b.Width(); ++x) {
        if (b.Pixel(x, y) != clBlack) continue;
        // Right and Bottom are exclusive: box {2,3,12,9} allows x 2..11 and y 3..8.
        ASSERT_TRUE(x >= box.Left && x < box.Right && y >= box.Top && y < box.Bottom) << x << "," << y;
        // The mirror column is Left+Right-1-x; in box {2,3,12,9}, x=2 maps to 11.
        ASSERT_EQ(b.Pixel(box.Left + box.Right - 1 - x, y), clBlack) << x << "," << y;
        ASSERT_EQ(b.Pixel(x, box.Top + box.Bottom - 1 - y), clBlack) << x << "," << y;
        left |= x == box.Left, right |= x == box.Right - 1, top |= y == box.Top, bottom |= y == box.Bottom - 1;
      }
    EXPECT_TRUE(left && right && top && bottom);
  }
}

TEST(CanvasEllipse, EmptyOrInvertedBoxDrawsNothing) {
  // The boxes have zero width, zero height, or Right below Left; the last lies about two billion
  // pixels off the bitmap.
  const TRect boxes[] = {{5, 5, 5, 9}, {5, 5, 9, 5}, {9, 5, 5, 9}, {-2000000000, -2000000000, -1999999990, -1999999990}};
  for (const TRect& box : boxes) {
    TBitmap b(20, 20);
    Ink(b.Canvas(), clBlack, clBlack);
    b.Canvas().Ellipse(box.Left, box.Top, box.Right, box.Bottom);
    EXPECT_EQ(Count(b, clBlack), 0);
  }
}

TEST(CanvasEllipse, OnePixelOutlineAroundTheBrushFill) {
  TBitmap b(30, 30);
  Ink(b.Canvas(), kRed, kBlue);
  b.Canvas().Ellipse(3, 4, 25, 20);
  // Pixel reads outside the bitmap return white, so the bitmap's border counts as outside the
  // shape.
  auto inside = [&](int x, int y) { return b.Pixel(x, y) != clWhite; };
  EXPECT_GT(Count(b, kBlue), 150);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x) {
      // A drawn pixel is on the edge when any of its four neighbours is undrawn. Edge pixels must
      // carry the pen and no brush pixel may touch the edge, so the outline is exactly one pixel
      // thick.
      const bool edge = !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
      if (b.Pixel(x, y) == kBlue) {
        EXPECT_FALSE(edge) << x << "," << y;
      }
      if (inside(x, y) && edge) {
        EXPECT_EQ(b.Pixel(x, y), kRed) << x << "," << y;
      }
    }
}

TEST(CanvasEllipse, ClippingKeepsTheSameShape) {
  TBitmap small(20, 20), large(60, 60);
  Ink(small.Canvas(), clBlack, clBlack);
  Ink(large.Canvas(), clBlack, clBlack);
  // This box is the large one shifted by -20 on both axes (5-20=-15, 13-20=-7, 32-20=12,
  // 50-20=30), so small(x,y) must equal large(x+20,y+20).
  small.Canvas().Ellipse(-15, -7, 12, 30);
  large.Canvas().Ellipse(5, 13, 32, 50);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) ASSERT_EQ(small.Pixel(x, y), large.Pixel(x + 20, y + 20)) << x << "," << y;
}

TEST(CanvasEllipse, NotXorRingTwiceRestoresAndLeavesTheInsideAlone) {
  TBitmap b(40, 40);
  FillPattern(b);
  const TBitmap before(b);
  TCanvas& c = b.Canvas();
  // NOT-XOR with a black pen gives NOT(dst XOR 0), so each ring pixel becomes 255 minus each
  // channel; the second ellipse inverts it back.
  c.Pen.Mode = TPenMode::pmNotXor;
  c.Pen.Color = clBlack;
  c.Pen.Width = 4;
  c.Brush.Style = TBrushStyle::bsClear;
  c.Ellipse(5, 5, 35, 35);
  EXPECT_EQ(b.Pixel(20, 20), before.Pixel(20, 20)) << "no fill";
  const TColor p = before.Pixel(5, 20);
  EXPECT_EQ(b.Pixel(5, 20), RGB(255 - GetRValue(p), 255 - GetGValue(p), 255 - GetBValue(p))) << "inverted";
  c.Ellipse(5, 5, 35, 35);
  EXPECT_TRUE(SameBytes(b, before));
}

TEST(CanvasPolygon, FillAndOutlineOfASquare) {
  TBitmap b(10, 10);
  Ink(b.Canvas(), kRed, kBlue);
  // Polygon vertices are inclusive: x and y run 2..6, giving 25 pixels, 16 red on the border and 9
  // blue inside.
  const TPoint square[] = {{2, 2}, {6, 2}, {6, 6}, {2, 6}};
  b.Canvas().Polygon(square, 4);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      const bool on = x >= 2 && x <= 6 && y >= 2 && y <= 6;
      const bool border = on && (x == 2 || x == 6 || y == 2 || y == 6);
      EXPECT_EQ(b.Pixel(x, y), border ? kRed : on ? kBlue : clWhite) << x << "," << y;
    }
}

// With a white pen NOT-XOR leaves pixels alone, so only the fill shows: two
// triangles sharing an edge must paint every pixel of their square once.
TEST(CanvasPolygon, NeighboursSharingAnEdgePaintEachPixelOnce) {
  TBitmap b(30, 30);
  TCanvas& c = b.Canvas();
  c.Pen.Mode = TPenMode::pmNotXor;
  c.Pen.Color = clWhite;
  c.Brush.Color = clBlack;
  // The triangles split the square along its diagonal from (25,4) to (3,21). The expected black
  // area is x 3..24 and y 4..20, so the fill leaves out the right and bottom edges of the union.
  const std::vector<TPoint> first{{3, 4}, {25, 4}, {3, 21}}, second{{25, 4}, {25, 21}, {3, 21}};
  c.Polygon(first);
  c.Polygon(second);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x)
      EXPECT_EQ(b.Pixel(x, y), (x >= 3 && x < 25 && y >= 4 && y < 21) ? clBlack : clWhite) << x << "," << y;
}

TEST(CanvasPolygon, DegenerateAndFarPolygonsAreSafe) {
  TBitmap b(20, 20);
  Ink(b.Canvas(), clBlack, clBlack);
  // None of these draws anything: four equal points, a null array with count 3, and a count of 0.
  const std::vector<TPoint> point{{5, 5}, {5, 5}, {5, 5}, {5, 5}};
  b.Canvas().Polygon(point);
  b.Canvas().Polygon(nullptr, 3);
  b.Canvas().Polygon(point.data(), 0);
  EXPECT_EQ(Count(b, clBlack), 0);
  // A polygon flattened onto y=5 from x 2 to 9 draws both ends, so 8 pixels.
  const std::vector<TPoint> line{{2, 5}, {9, 5}, {9, 5}, {2, 5}};
  b.Canvas().Polygon(line);
  EXPECT_EQ(Count(b, clBlack), 8);
  // The vertices lie about two billion pixels away, yet (10,10) is inside the triangle and must be
  // filled. The time limit checks that the work depends on the visible area.
  const std::vector<TPoint> far{{-2000000000, -2000000000}, {2000000000, -1000}, {10, 2000000000}};
  const auto start = std::chrono::steady_clock::now();
  b.Canvas().Polygon(far);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << "clipped, not walked";
  EXPECT_EQ(b.Pixel(10, 10), clBlack);
}

TEST(CanvasRectangle, FillOutlineAndClipping) {
  TBitmap b(10, 8);
  Ink(b.Canvas(), kRed, kBlue);
  // Right and Bottom are exclusive here: the outline covers x 1..4 and y 1..3, leaving only (2,2)
  // and (3,2) for the brush.
  b.Canvas().Rectangle(1, 1, 5, 4);
  EXPECT_EQ(b.Pixel(1, 1), kRed);
  EXPECT_EQ(b.Pixel(4, 3), kRed);
  EXPECT_EQ(b.Pixel(2, 2), kBlue);
  EXPECT_EQ(b.Pixel(5, 2), clWhite);
  EXPECT_EQ(Count(b, kBlue), 2);
  // The outline of a rectangle one pixel larger than the bitmap falls outside.
  b.Canvas().Rectangle(-1, -1, 11, 9);
  // The fill covers all 10 x 8 = 80 pixels, while the outline lies one pixel outside on every
  // side.
  EXPECT_EQ(Count(b, kBlue), 80);
  b.Canvas().Brush.Color = clBlack;
  // Clipped to x 0..2 and y 6..7, the fill covers 3 x 2 = 6 pixels.
  b.Canvas().FillRect({-5, 6, 3, 100});
  EXPECT_EQ(Count(b, clBlack), 6);
  b.Canvas().Brush.Color = kRed;
  // FrameRect paints in the brush colour. Rows 0 and 7 give 6 pixels each and columns 4 and 9 add
  // rows 1..6, 6 each, for 24 in all.
  b.Canvas().FrameRect({4, 0, 10, 8});
  EXPECT_EQ(Count(b, kRed), 2 * 6 + 2 * 6);
}

TEST(CanvasLine, EndPixelIsNotDrawn) {
  struct Case {
    TPoint from, to;
    int pixels;
  } cases[] = {{{1, 1}, {8, 1}, 7}, {{1, 1}, {1, 8}, 7}, {{8, 8}, {1, 1}, 7}, {{1, 2}, {8, 5}, 7}, {{3, 3}, {3, 3}, 0}};
  for (const Case& c : cases) {
    TBitmap b(10, 10);
    b.Canvas().MoveTo(c.from.x, c.from.y);
    b.Canvas().LineTo(c.to.x, c.to.y);
    EXPECT_EQ(Count(b, clBlack), c.pixels);
    EXPECT_EQ(b.Pixel(c.to.x, c.to.y), clWhite);
    if (c.pixels) {
      EXPECT_EQ(b.Pixel(c.from.x, c.from.y), clBlack);
    }
    // LineTo leaves the pen position at the end point, ready for the next LineTo.
    EXPECT_EQ(b.Canvas().PenPos().x, c.to.x);
  }
}

// The default black pen in NOT-XOR inverts each pixel it touches. Two identical passes touch every
// pixel an even number of times, so the bitmap gets back its bytes.
TEST(CanvasLine, NotXorPolylineTwiceRestores) {
  TBitmap b(20, 20);
  FillPattern(b);
  const TBitmap before(b);
  TCanvas& c = b.Canvas();
  c.Pen.Mode = TPenMode::pmNotXor;
  for (int pass = 0; pass < 2; ++pass) {
    c.MoveTo(2, 2);
    c.LineTo(15, 7);
    c.LineTo(3, 18);
    c.LineTo(2, 2);
  }
  EXPECT_TRUE(SameBytes(b, before));
}

TEST(CanvasLine, WidePenCoversItsWidth) {
  // Both even and odd widths are used; one column across the horizontal line and one row across
  // the vertical line must each count exactly width black pixels.
  for (int width : {2, 4, 5, 8}) {
    TBitmap b(40, 40);
    b.Canvas().Pen.Width = width;
    b.Canvas().MoveTo(5, 20);
    b.Canvas().LineTo(30, 20);
    int rows = 0;
    for (int y = 0; y < 40; ++y) rows += b.Pixel(17, y) == clBlack;
    EXPECT_EQ(rows, width);
    b.Canvas().MoveTo(20, 5);
    b.Canvas().LineTo(20, 35);
    int columns = 0;
    for (int x = 0; x < 40; ++x) columns += b.Pixel(x, 10) == clBlack;
    EXPECT_EQ(columns, width);
  }
}

// The endpoints are four billion apart, more than an int can hold as a difference; only the time
// taken and two visible pixels are checked.
TEST(CanvasLine, FarLinesAreClippedQuickly) {
  TBitmap b(50, 50);
  const auto start = std::chrono::steady_clock::now();
  b.Canvas().MoveTo(-2000000000, 25);
  b.Canvas().LineTo(2000000000, 25);
  b.Canvas().MoveTo(-2000000000, -2000000000);
  b.Canvas().LineTo(2000000000, 2000000000);
  b.Canvas().Pen.Width = 3;
  b.Canvas().LineTo(-2000000000, 2000000000);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(b.Pixel(10, 25), clBlack);
  EXPECT_EQ(b.Pixel(10, 10), clBlack);
}

// The board has a red line at x=10 over all 10 rows, since LineTo to y=10 leaves out only row 10,
// which is off the bitmap. The left half has 100 pixels, 99 white plus the blue one. So the
// surface fill reaches 99, the border fill reaches all 100, and the other two seeds fill nothing.
TEST(CanvasFloodFill, SurfaceAndBorderFills) {
  auto board = [] {
    TBitmap b(20, 10);
    b.Canvas().Pen.Color = kRed;
    b.Canvas().MoveTo(10, 0);
    b.Canvas().LineTo(10, 10);
    b.SetPixel(3, 3, kBlue);  // a different colour inside the left half
    return b;
  };
  struct Case {
    const char* what;
    int x, y;
    TColor colour;
    TFillStyle style;
    int filled;  // pixels of the brush colour afterwards
  } cases[] = {
      {"surface left of the line", 2, 2, clWhite, TFillStyle::fsSurface, 99},
      {"surface, seed of another colour", 3, 3, clWhite, TFillStyle::fsSurface, 0},
      {"border up to the red line", 2, 2, kRed, TFillStyle::fsBorder, 100},
      {"seed outside", -1, 2, clWhite, TFillStyle::fsSurface, 0},
      {"seed on the border colour", 10, 5, kRed, TFillStyle::fsBorder, 0},
  };
  for (const Case& c : cases) {
    TBitmap b = board();
    b.Canvas().Brush.Color = RGB(0, 200, 0);
    b.Canvas().FloodFill(c.x, c.y, c.colour, c.style);
    EXPECT_EQ(Count(b, RGB(0, 200, 0)), c.filled) << c.what;
    EXPECT_EQ(b.Pixel(15, 5), clWhite) << c.what;
  }
  TBitmap same = board();
  same.Canvas().Brush.Color = clWhite;  // filling white with white
  same.Canvas().FloodFill(2, 2, clWhite, TFillStyle::fsSurface);
  // Of 20 x 10 = 200 pixels, 10 are red and 1 is blue, so all 189 white ones stay white.
  EXPECT_EQ(Count(same, clWhite), 189);
}

namespace {

// The fill as its definition says: every pixel 4-connected to the seed
// through pixels of `color` (fsSurface) or not of `color` (fsBorder), in the
// colours the bitmap had before, takes the brush colour.
void ReferenceFill(TBitmap& b, int x, int y, TColor color, TFillStyle style, TColor brush) {
  const int w = b.Width(), h = b.Height();
  if (x < 0 || y < 0 || x >= w || y >= h) return;
  // A surface fill whose brush equals the colour would change nothing, so it stops at once.
  if (style == TFillStyle::fsSurface && brush == color) return;
  // The snapshot keeps the original colours for the membership test while b is repainted.
  const TBitmap before = b;
  // fsSurface takes pixels equal to color, fsBorder takes pixels that differ, by comparing the
  // match against the style.
  auto in = [&](int px, int py) { return (before.Pixel(px, py) == color) == (style == TFillStyle::fsSurface); };
  if (!in(x, y)) return;
  // Marking a pixel when it is queued lets each pixel enter the queue only once. The queue is read
  // by index as it grows, so nothing is removed and no recursion is needed.
  std::vector<bool> seen(std::size_t(w) * h);
  std::vector<TPoint> queue{{x, y}};
  seen[std::size_t(y) * w + x] = true;
  for (std::size_t i = 0; i < queue.size(); ++i) {
    const TPoint p = queue[i];
    b.SetPixel(p.x, p.y, brush);
    const TPoint next[] = {{p.x - 1, p.y}, {p.x + 1, p.y}, {p.x, p.y - 1}, {p.x, p.y + 1}};
    for (const TPoint& n : next) {
      if (n.x < 0 || n.y < 0 || n.x >= w || n.y >= h || seen[std::size_t(n.y) * w + n.x] || !in(n.x, n.y)) continue;
      seen[std::size_t(n.y) * w + n.x] = true;
      queue.push_back(n);
    }
  }
}

// Rows of characters, top row first: '.' white, '#' black, 'r' red, 'b' blue.
TBitmap Drawn(std::initializer_list<const char*> rows) {
  // Every row must be as long as the first, which sets the width.
  const int h = int(rows.size()), w = int(std::strlen(*rows.begin()));
  TBitmap b(w, h);
  int y = 0;
  for (const char* row : rows) {
    for (int x = 0; x < w; ++x)
      b.SetPixel(x, y, row[x] == '#' ? clBlack : row[x] == 'r' ? kRed : row[x] == 'b' ? kBlue : clWhite);
    ++y;
  }
  return b;
}

// A square spiral wall of black on white, one pixel wide with one-pixel
// corridors: one long region that turns back on itself at every corner.
TBitmap Spiral(int w, int h) {
  TBitmap b(w, h);
  // Each side draws one wall along the current bound, then moves that bound in by 2, leaving a
  // one-pixel corridor. In 23 x 21 the top wall runs at y=0 over x 0..22, then t becomes 2 and the
  // right wall at x=22 starts back at y=0 to join it.
  int l = 0, t = 0, r = w - 1, btm = h - 1;
  for (int side = 0; l <= r && t <= btm; ++side) {
    switch (side % 4) {
      case 0: for (int x = l; x <= r; ++x) b.SetPixel(x, t, clBlack); t += 2; break;
      case 1: for (int y = t - 2; y <= btm; ++y) b.SetPixel(r, y, clBlack); r -= 2; break;
      case 2: for (int x = r + 2; x >= l; --x) b.SetPixel(x, btm, clBlack); btm -= 2; break;
      case 3: for (int y = btm + 2; y >= t; --y) b.SetPixel(l, y, clBlack); l += 2; break;
    }
  }
  return b;
}

TBitmap Checkerboard(int w, int h, int cell) {
  TBitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if ((x / cell + y / cell) % 2) b.SetPixel(x, y, clBlack);
  return b;
}

// Blobs of three colours from a fixed seed: runs of every length, ending at
// every offset of an eight-pixel block.
TBitmap Blobs(int w, int h, unsigned seed, int percentWhite) {
  TBitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // A fixed linear congruential step makes every bitmap repeatable. (seed>>16)%100 gives
      // 0..99: values below percentWhite are white, odd values black and even values red.
      seed = seed * 1103515245u + 12345u;
      const int v = int((seed >> 16) % 100);
      b.SetPixel(x, y, v < percentWhite ? clWhite : v % 2 ? clBlack : kRed);
    }
  return b;
}

void ExpectFillsMatchThePlainFill() {
  struct Case {
    const char* what;
    TBitmap bitmap;
  } cases[] = {
      {"single pixel", TBitmap(1, 1)},
      {"one row", Drawn({"..#....#..........r......."})},
      {"one column", Spiral(1, 19)},
      {"spiral", Spiral(23, 21)},
      {"wide spiral", Spiral(61, 9)},
      {"checkerboard of pixels", Checkerboard(19, 11, 1)},
      {"checkerboard of 3-pixel cells", Checkerboard(37, 14, 3)},
      {"whole sheet of one colour", TBitmap(45, 13)},
      {"pockets reached only round a bend",
       Drawn({"..........", ".########.", ".#......#.", ".#.####.#.", ".#.#..#.#.", ".#.#.##.#.", ".#.#....#.",
              ".#.######.", ".#........", ".#########"})},
      {"colours along the edges",
       Drawn({"r.......b", "#.#.#.#.#", ".........", "b#r#b#r#.", "........r"})},
      {"thin blobs", Blobs(29, 17, 7, 55)},
      {"dense blobs", Blobs(33, 12, 11, 75)},
      {"sparse blobs", Blobs(17, 23, 3, 40)},
      {"long runs with rare breaks", Blobs(203, 7, 13, 97)},
  };
  // Black and white brushes often equal the seed colour, covering fills that repaint a region in
  // its own colour and the surface early-out.
  const TColor brushes[] = {RGB(0, 200, 0), clBlack, clWhite};
  for (Case& c : cases) {
    const TBitmap& b = c.bitmap;
    for (int y = 0; y < b.Height(); ++y)
      for (int x = 0; x < b.Width(); ++x)
        for (TFillStyle style : {TFillStyle::fsSurface, TFillStyle::fsBorder})
          for (TColor color : {b.Pixel(x, y), clBlack})
            for (TColor brush : brushes) {
              TBitmap ours = b, expected = b;
              ours.Canvas().Brush.Color = brush;
              ours.Canvas().FloodFill(x, y, color, style);
              ReferenceFill(expected, x, y, color, style, brush);
              // Comparing ImageSize bytes also compares each row's padding, not only the visible
              // pixels.
              ASSERT_TRUE(std::memcmp(ours.Bits(), expected.Bits(), ours.ImageSize()) == 0)
                  << c.what << ": seed " << x << ", " << y << (style == TFillStyle::fsSurface ? " surface" : " border")
                  << " of " << std::hex << color << " with " << brush;
            }
  }
  // The work bitmap, every pixel and the rows' padding compared.
  TBitmap sheet = Blobs(4096, 2872, 5, 70), expected = sheet;
  sheet.Canvas().Brush.Color = kBlue;
  sheet.Canvas().FloodFill(2000, 1400, sheet.Pixel(2000, 1400), TFillStyle::fsSurface);
  ReferenceFill(expected, 2000, 1400, expected.Pixel(2000, 1400), TFillStyle::fsSurface, kBlue);
  EXPECT_TRUE(std::memcmp(sheet.Bits(), expected.Bits(), sheet.ImageSize()) == 0);
}

}  // namespace

// On each width of registers the fill may take, not only the widest this
// processor has.
TEST(CanvasFloodFill, MatchesAPlainFillOnAwkwardBitmaps) {
  struct TWidest {
    // The destructor calls UseFillRegisters(-1) when the test ends, however it ends.
    ~TWidest() { UseFillRegisters(-1); }
  } widest;
  for (const int registers : {32, 16, 0}) {
    // When a width is not available, UseFillRegisters returns false and that width is skipped with
    // a printed note.
    if (!UseFillRegisters(registers)) {
      std::printf("no %d-byte registers here: that fill is not tried\n", registers);
      continue;
    }
    SCOPED_TRACE(registers ? std::to_string(registers) + "-byte registers" : "plain bytes");
    ExpectFillsMatchThePlainFill();
  }
}

TEST(CanvasFloodFill, WholeWorkBitmapWithoutRecursion) {
  TBitmap b(4096, 2872);
  b.Canvas().Pen.Width = 1;
  // Walls stand at every even column. Those with x%4 of 0 cover rows 0..2870 and leave row 2871
  // open; the others cover rows 1..2871 and leave row 0 open. The gaps alternate, so the white odd
  // columns join into one winding region about 2048 columns of 2872 rows.
  for (int x = 0; x < 4096; x += 2) {  // a comb: one long winding region
    b.Canvas().MoveTo(x, x % 4 ? 1 : 0);
    b.Canvas().LineTo(x, x % 4 ? 2872 : 2871);
  }
  b.Canvas().Brush.Color = kBlue;
  b.Canvas().FloodFill(1, 5, clWhite, TFillStyle::fsSurface);
  EXPECT_EQ(b.Pixel(4095, 100), kBlue);
  EXPECT_EQ(b.Pixel(1, 2871), kBlue);
}

TEST(CanvasCopy, DrawClipsAndHonoursTransparency) {
  TBitmap stamp(3, 2);
  stamp.SetPixel(0, 0, kRed);
  stamp.SetPixel(1, 0, kBlue);
  // Drawn at (-1,1), stamp column 0 falls off the bitmap, so red and the bottom-left blue are
  // clipped away. Blue (1,0) lands at (0,1) and three white pixels land on the bitmap. Auto
  // transparency then drops the blue, since it is the bottom-left colour; fixed white drops the
  // whites instead.
  stamp.SetPixel(0, 1, kBlue);  // bottom-left: the automatic transparent colour
  struct Case {
    bool transparent;
    TTransparentMode mode;
    int red, blue, white;  // on a black 4 x 4 bitmap with the stamp at (-1, 1)
  } cases[] = {
      {false, TTransparentMode::tmAuto, 0, 1, 3},
      {true, TTransparentMode::tmAuto, 0, 0, 3},
      {true, TTransparentMode::tmFixed, 0, 1, 0},
  };
  for (const Case& c : cases) {
    TBitmap dest(4, 4);
    dest.Canvas().Brush.Color = clBlack;
    dest.Canvas().FillRect({0, 0, 4, 4});
    stamp.Transparent = c.transparent;
    stamp.TransparentMode = c.mode;
    stamp.TransparentColor = clWhite;
    dest.Canvas().Draw(-1, 1, stamp);
    EXPECT_EQ(Count(dest, kRed), c.red);
    EXPECT_EQ(Count(dest, kBlue), c.blue);
    EXPECT_EQ(Count(dest, clWhite), c.white);
  }
}

TEST(CanvasCopy, StretchPicksNearestPixels) {
  TBitmap src(2, 2);
  src.SetPixel(0, 0, kRed);
  src.SetPixel(1, 1, kBlue);
  TBitmap dest(10, 10);
  // Each source pixel becomes a 4 x 2 block: red covers x 1..4, y 1..2 and blue covers x 5..8, y
  // 3..4, 8 pixels each.
  dest.Canvas().StretchDraw({1, 1, 9, 5}, src);  // 4x wide, 2x high
  EXPECT_EQ(dest.Pixel(1, 1), kRed);
  EXPECT_EQ(dest.Pixel(4, 2), kRed);
  EXPECT_EQ(dest.Pixel(5, 2), clWhite);
  EXPECT_EQ(dest.Pixel(8, 4), kBlue);
  EXPECT_EQ(dest.Pixel(5, 3), kBlue);
  EXPECT_EQ(Count(dest, kRed), 8);
  EXPECT_EQ(Count(dest, kBlue), 8);
  // Shrinking, with white transparent.
  TBitmap big(8, 8);
  big.Canvas().Brush.Color = kRed;
  big.Canvas().FillRect({0, 0, 4, 8});
  big.Transparent = true;
  big.TransparentMode = TTransparentMode::tmFixed;
  big.TransparentColor = clWhite;
  TBitmap blackDest(2, 2);
  blackDest.Canvas().Brush.Color = clBlack;
  blackDest.Canvas().FillRect({0, 0, 2, 2});
  // Shrinking 8 x 8 to 2 x 2 takes one source pixel per target pixel: the left column gets red,
  // and the right one gets transparent white, so black stays.
  blackDest.Canvas().StretchDraw({0, 0, 2, 2}, big);
  EXPECT_EQ(blackDest.Pixel(0, 1), kRed);
  EXPECT_EQ(blackDest.Pixel(1, 1), clBlack);
}

TEST(CanvasCopy, CopyRectOfAPartAndOfItself) {
  TBitmap b(6, 6);
  FillPattern(b);
  const TBitmap before(b);
  // The source and target overlap in one bitmap. The expected values come from before, so the copy
  // must read each source pixel before it is overwritten.
  b.Canvas().CopyRect({2, 2, 6, 6}, b, {0, 0, 4, 4});  // overlapping, onto itself
  for (int y = 2; y < 6; ++y)
    for (int x = 2; x < 6; ++x) EXPECT_EQ(b.Pixel(x, y), before.Pixel(x - 2, y - 2));
  TBitmap dest(3, 3);
  // Only source x and y 4..5 exist on the 6 x 6 bitmap, so target (2,2) maps to source (6,6) and
  // stays white.
  dest.Canvas().CopyRect({0, 0, 3, 3}, before, {4, 4, 7, 7});  // source partly outside
  EXPECT_EQ(dest.Pixel(1, 1), before.Pixel(5, 5));
  EXPECT_EQ(dest.Pixel(2, 2), clWhite);
  // An empty source leaves the target as the last copy left it.
  dest.Canvas().CopyRect({0, 0, 3, 3}, before, {3, 3, 3, 3});  // empty source: nothing
  EXPECT_EQ(dest.Pixel(0, 0), before.Pixel(4, 4));
}

// One ink for fill and outline takes a row-by-row path; it must cover
// exactly what the fill and the outline cover when drawn apart.
TEST(CanvasPolygon, OneInkPathCoversFillAndOutlineExactly) {
  unsigned seed = 7;
  auto next = [&](int range) {
    seed = seed * 1103515245u + 12345u;
    return int((seed >> 8) % unsigned(range));
  };
  for (int round = 0; round < 300; ++round) {
    std::vector<TPoint> points(std::size_t(3 + next(6)));
    for (TPoint& p : points) p = {next(50) - 5, next(50) - 5};
    TBitmap together(40, 40), apart(40, 40);
    Ink(together.Canvas(), clBlack, clBlack);
    // A pen of RGB(1,0,0) differs from the black brush, so outline and fill are drawn apart, while
    // equal inks take the one-ink path. Points range from -5 to 44, so some polygons are clipped.
    Ink(apart.Canvas(), RGB(1, 0, 0), clBlack);
    together.Canvas().Polygon(points);
    apart.Canvas().Polygon(points);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x)
        ASSERT_EQ(together.Pixel(x, y) == clBlack, apart.Pixel(x, y) != clWhite) << "round " << round << " at " << x << "," << y;
  }
}

/*
 * Checks TBitmap's memory layout and lifetime. Rows are stored bottom-up, each padded to a
 * multiple of four bytes, with pixels in blue-green-red order. New pixels are white, reads outside
 * the bitmap give white, and writes outside are ignored. A failed resize raises EGraphicsError and
 * leaves the bitmap as it was. Copies are deep, and a move empties its source while each canvas
 * stays tied to its own bitmap.
 */
#include "platform/graphics/Bitmap.h"

#include <gtest/gtest.h>

#include "PictureFiles.h"
#include "platform/graphics/Canvas.h"

TEST(Bitmap, RowsAreBottomUpAndPadded) {
  struct Case {
    int width, stride;
  } cases[] = {{1, 4}, {2, 8}, {3, 12}, {4, 12}, {5, 16}, {6, 20}};
  for (const Case& c : cases) {
    TBitmap b(c.width, 3);
    EXPECT_EQ(b.Stride(), c.stride) << c.width;
    EXPECT_EQ(b.ImageSize(), std::size_t(c.stride) * 3);
    // Bottom-up storage puts the last row of a 3-row bitmap at Bits(), so row 0 starts two strides
    // higher.
    EXPECT_EQ(b.ScanLine(2), b.Bits()) << "bottom row at the lowest address";
    EXPECT_EQ(b.ScanLine(0), b.Bits() + 2 * c.stride);
  }
}

TEST(Bitmap, PixelsAreBlueGreenRed) {
  TBitmap b(2, 2);
  b.SetPixel(1, 0, RGB(10, 20, 30));
  // Adding 3 skips pixel 0's three bytes, landing on pixel 1 of the top row.
  const std::uint8_t* p = b.ScanLine(0) + 3;
  EXPECT_EQ(p[0], 30);
  EXPECT_EQ(p[1], 20);
  EXPECT_EQ(p[2], 10);
  EXPECT_EQ(b.Pixel(1, 0), RGB(10, 20, 30));
  EXPECT_EQ(b.Pixel(0, 0), clWhite) << "new pixels are white";
  EXPECT_EQ(b.Pixel(-1, 0), clWhite);
  b.SetPixel(5, 5, clBlack);  // outside: ignored
}

TEST(Bitmap, ResizeKeepsTopLeftPixels) {
  TBitmap b(3, 3);
  FillPattern(b);
  const TBitmap before(b);
  b.SetSize(5, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(b.Pixel(x, y), x < 3 ? before.Pixel(x, y) : clWhite) << x << "," << y;
  b.SetSize(0, 0);
  EXPECT_TRUE(b.Empty());
}

TEST(Bitmap, SizesBeyondTheCapRaiseGraphicsError) {
  TBitmap b(2, 2);
  EXPECT_THROW(b.SetSize(-1, 5), EGraphicsError);
  // Both sizes are refused; the second also makes width times 3 exceed the int range.
  EXPECT_THROW(b.SetSize(100000, 100000), EGraphicsError);
  EXPECT_THROW(b.SetSize(0x7FFFFFFF, 0x7FFFFFFF), EGraphicsError);
  EXPECT_EQ(b.Width(), 2) << "a failed resize leaves the bitmap as it was";
  TBitmap print(8192, 5956);  // the largest surface the program draws on
  EXPECT_EQ(print.Height(), 5956);
}

TEST(Bitmap, CopyIsDeepAndKeepsTransparency) {
  TBitmap a(2, 1);
  a.Transparent = true;
  a.TransparentMode = TTransparentMode::tmFixed;
  a.TransparentColor = RGB(1, 2, 3);
  TBitmap b(a);
  b.SetPixel(0, 0, clBlack);
  EXPECT_EQ(a.Pixel(0, 0), clWhite);
  EXPECT_TRUE(b.Transparent);
  EXPECT_EQ(b.EffectiveTransparentColor(), RGB(1, 2, 3));
}

TEST(Bitmap, AutomaticTransparentColourIsBottomLeftPixel) {
  TBitmap b(3, 2);
  b.SetPixel(0, 1, RGB(9, 8, 7));
  EXPECT_EQ(b.EffectiveTransparentColor(), RGB(9, 8, 7));
  // A default bitmap has no bottom-left pixel, so the automatic colour falls back to white.
  EXPECT_EQ(TBitmap().EffectiveTransparentColor(), clWhite);
}

TEST(Bitmap, MoveTakesThePixelsAndLeavesAnEmptyBitmap) {
  TBitmap a(3, 2);
  FillPattern(a);
  const TBitmap copy(a);
  // The reference is taken before the move and checked at the end to still name the moved-from
  // bitmap.
  TCanvas& own = a.Canvas();
  TBitmap b(std::move(a));
  EXPECT_EQ(b.Pixel(2, 1), copy.Pixel(2, 1));
  EXPECT_TRUE(a.Empty());  // NOLINT: moved-from state is defined here
  TBitmap c(1, 1);
  c = std::move(b);
  EXPECT_EQ(c.Width(), 3);
  EXPECT_EQ(&c.Canvas().Bitmap(), &c) << "the canvas stays with its bitmap";
  EXPECT_EQ(&own.Bitmap(), &a);
}

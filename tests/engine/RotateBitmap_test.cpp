/*
 * Checks RotateBitmap24, which turns a 24-bit picture by one, two or three quarter turns into a
 * destination of the turned size. Pattern gives pixels distinct colours, Destination presets every
 * byte so that row padding can be checked, and Turn sizes the destination, swapping width and
 * height for odd turns.
 */
#include "engine/RotateBitmap.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/graphics/Bitmap.h"

namespace {

constexpr std::uint8_t kFiller = 0xAB;

TBitmap Pattern(int w, int h) {
  TBitmap b(w, h);
  // Red and green alone tell every pixel of the small sizes tested apart.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, RGB(std::uint8_t(x + 1), std::uint8_t(y + 1), std::uint8_t(x * 16 + y)));
  return b;
}

// A destination whose every byte, filler included, holds kFiller.
TBitmap Destination(int w, int h) {
  TBitmap b(w, h);
  std::memset(b.Bits(), kFiller, b.ImageSize());
  return b;
}

bool FillerKept(const TBitmap& b) {
  // Only the bytes past Width x 3 in each row, the padding up to Stride, are checked.
  for (int y = 0; y < b.Height(); ++y)
    for (int i = b.Width() * 3; i < b.Stride(); ++i)
      if (b.ScanLine(y)[i] != kFiller) return false;
  return true;
}

TBitmap Turn(const TBitmap& src, int turns) {
  TBitmap dst = turns == 2 ? Destination(src.Width(), src.Height()) : Destination(src.Height(), src.Width());
  EXPECT_EQ(RotateBitmap24(src.Bits(), src.Width(), src.Height(), dst.Bits(), turns), 0);
  return dst;
}

}  // namespace

TEST(RotateBitmap24, MapsEveryPixelAndKeepsTheFiller) {
  struct Size {
    int w, h;
  } sizes[] = {{1, 1}, {5, 3}, {4, 4}, {6, 2}, {3, 7}};
  for (const Size& s : sizes)
    for (int turns : {1, 2, 3}) {
      SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h) + " turns " + std::to_string(turns));
      const TBitmap src = Pattern(s.w, s.h);
      const TBitmap dst = Turn(src, turns);
      for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) {
          // One turn takes (x, y) to (y, w-1-x), a quarter turn left; two turns take it to the
          // mirrored corner; three to (h-1-y, x).
          const int dx = turns == 1 ? y : turns == 2 ? s.w - 1 - x : s.h - 1 - y;
          const int dy = turns == 1 ? s.w - 1 - x : turns == 2 ? s.h - 1 - y : x;
          ASSERT_EQ(dst.Pixel(dx, dy), src.Pixel(x, y)) << x << "," << y;
        }
      EXPECT_TRUE(FillerKept(dst));
    }
}

TEST(RotateBitmap24, QuarterTurnLeftOfThreeByTwo) {
  TBitmap src(3, 2);
  for (int i = 0; i < 6; ++i) src.SetPixel(i % 3, i / 3, TColor(i + 1));  // top row 1 2 3, bottom 4 5 6
  const TBitmap dst = Turn(src, 1);
  // Traced: pixel 3 at (2, 0) goes to (0, 3-1-2) = (0, 0), and pixel 4 at (0, 1) goes to (1, 2).
  const TColor expected[3][2] = {{3, 6}, {2, 5}, {1, 4}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 2; ++x) EXPECT_EQ(dst.Pixel(x, y), expected[y][x]) << x << "," << y;
}

TEST(RotateBitmap24, OppositeTurnsGiveThePictureBack) {
  const TBitmap src = Pattern(5, 3);
  struct Case {
    int first, second;
  } cases[] = {{1, 3}, {3, 1}, {2, 2}};
  for (const Case& c : cases) {
    const TBitmap back = Turn(Turn(src, c.first), c.second);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) ASSERT_EQ(back.Pixel(x, y), src.Pixel(x, y)) << c.first << "," << c.second;
  }
}

TEST(RotateBitmap24, OtherTurnCountsLeaveTheDestinationAlone) {
  const TBitmap src = Pattern(5, 3);
  for (int turns : {0, 4, -1, 5}) {
    TBitmap dst = Destination(3, 5);
    // Counts other than 1 to 3 still return 0 and write no byte of the destination.
    EXPECT_EQ(RotateBitmap24(src.Bits(), 5, 3, dst.Bits(), turns), 0);
    for (std::size_t i = 0; i < dst.ImageSize(); ++i) ASSERT_EQ(dst.Bits()[i], kFiller) << turns;
  }
}

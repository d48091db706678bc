// A masked stamp read from a stroke file is drawn from its bits: the same
// pixels as its 24-bit picture stretched with white left out, at any size,
// cut off by the bitmap's edges, and turned a quarter turn to the left.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/PenReplay.h"
#include "engine/RotateBitmap.h"
#include "platform/graphics/Canvas.h"

namespace {

TStampMask RandomMask(int width, int height, std::size_t rowBytes, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> bits(rowBytes * std::size_t(height));
  for (std::uint8_t& b : bits) b = std::uint8_t(random());
  return TStampMask(width, height, std::move(bits));
}

// A paper that is not white, so that what the stamp leaves out shows.
TBitmap Paper() {
  TBitmap paper(120, 90);
  for (int y = 0; y < paper.Height(); ++y)
    for (int x = 0; x < paper.Width(); ++x) paper.SetPixel(x, y, RGB(std::uint8_t(x * 2), std::uint8_t(y * 2), 90));
  return paper;
}

// The drawing as it was: the mask's picture, turned as the printed page
// turns it, stretched with white left out.
TBitmap DrawnAsAPicture(const TStampMask& mask, const TRect& rect, bool turned) {
  TBitmap picture = *mask.Picture();
  if (turned) {
    TBitmap copy(picture.Height(), picture.Width());
    RotateBitmap24(picture.Bits(), picture.Width(), picture.Height(), copy.Bits(), 1);
    picture = std::move(copy);
  }
  picture.Transparent = true;
  picture.TransparentMode = TTransparentMode::tmFixed;
  picture.TransparentColor = clWhite;
  TBitmap paper = Paper();
  paper.Canvas().StretchDraw(rect, picture);
  return paper;
}

bool SamePixels(const TBitmap& a, const TBitmap& b) {
  for (int y = 0; y < a.Height(); ++y)
    if (std::memcmp(a.ScanLine(y), b.ScanLine(y), std::size_t(a.Width()) * 3) != 0) return false;
  return true;
}

TEST(MaskDrawing, BitsLandWhereTheirPictureDid) {
  const struct Mask {
    const char* name;
    int width, height;
    std::size_t rowBytes;
  } masks[] = {
      {"40 x 23", 40, 23, 5},
      {"13 wide, one byte a row: the last 5 columns white", 13, 9, 1},
      {"one row", 64, 1, 8},
  };
  const TRect rects[] = {
      {3, 4, 43, 27},       // its own size
      {0, 0, 120, 90},      // larger, by ratios that are not whole
      {10, 20, 17, 25},     // smaller
      {-30, -11, 50, 40},   // off the top left
      {100, 70, 190, 140},  // off the bottom right
      {5, 5, 5, 40},        // empty
  };
  for (const Mask& m : masks) {
    SCOPED_TRACE(m.name);
    const TStampMask mask = RandomMask(m.width, m.height, m.rowBytes, unsigned(m.width * 31 + m.height));
    for (const bool turned : {false, true}) {
      for (const TRect& r : rects) {
        SCOPED_TRACE(std::string(turned ? "turned, " : "") + std::to_string(r.Left) + "," + std::to_string(r.Top) +
                     " - " + std::to_string(r.Right) + "," + std::to_string(r.Bottom));
        TBitmap paper = Paper();
        paper.Canvas().StretchDrawBits(r, mask.Bits(), TStampMask::kInk, turned);
        EXPECT_TRUE(SamePixels(paper, DrawnAsAPicture(mask, r, turned)));
      }
    }
  }
}

}  // namespace

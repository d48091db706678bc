#pragma once
// The one budget of a sheet's items. The stroke-file reader counts what a
// file's items will take before any exists, and the document counts what
// its items would take once saved and read back, with the same costs: what
// the document lets a command add, the reader accepts.
#include <cstddef>
#include <cstdint>

#include "platform/graphics/PictureBudget.h"

namespace stroke_image {

// Memory that the items read from one stroke file may take in the document
// (points, strokes, stamps with their pictures, and fills; the background is
// the picture budget's alone). A point takes 24 bytes: a sheet written by
// hand for hours, a few million points, takes a few tens of megabytes, and
// a seal a few hundred kilobytes; a file of as many points as its image can
// hold, spread by the step, or of many different large stamps, would take
// gigabytes. Placements of one picture share it, and a masked stamp keeps
// its mask, one bit a pixel.
inline constexpr std::size_t kStrokeItemsBudget = std::size_t(128) << 20;
// Steps a writer stores; the reader spreads at most this many points
// between two kept ones, whatever a damaged header says.
inline constexpr int kMaxStep = 4;

// What a part of a sheet takes: bytes in the document once read, and bytes
// of the version-3 image saved with step 1 (the largest).
struct TItemsCost {
  std::uint64_t Memory = 0;
  std::uint64_t Image = 0;

  TItemsCost& operator+=(const TItemsCost& other) {
    Memory += other.Memory;
    Image += other.Image;
    return *this;
  }
  friend TItemsCost operator+(TItemsCost a, const TItemsCost& b) { return a += b; }
};

namespace cost {
// A point of a stroke.
TItemsCost Point();
// A stroke item, without its points.
TItemsCost Stroke();
// The points a step up to kMaxStep may add to a stroke when it is read
// back: the document counts them for every stroke, the reader counts the
// points it makes.
TItemsCost Spread();
// A stamp item whose picture takes pictureImageBytes in the image, without
// the picture's memory (one picture serves every placement).
TItemsCost Stamp(std::uint64_t pictureImageBytes);
// The picture of a BMP stamp of width x height pixels (its stream counts
// with each placement). A picture beyond the picture budget, as the reader
// takes it, costs more than any sheet may hold.
TItemsCost BmpPicture(std::uint64_t width, std::uint64_t height);
// The memory of the mask of a masked stamp w8 pixels wide and h high
// (w8 / 8 bytes a row); the reader takes its picture as w8 x h pixels.
TItemsCost Mask(std::uint64_t w8, std::uint64_t h);
// A flood fill.
TItemsCost Fill();
// The image's header, and the background record of a BMP of streamBytes.
TItemsCost Header();
TItemsCost Background(std::uint64_t streamBytes);
}  // namespace cost

// Whether a sheet of these costs is read back whole: its items within
// kStrokeItemsBudget and its plain image within kStrokeImageBudget.
inline bool WithinBudget(const TItemsCost& cost) {
  return cost.Memory <= kStrokeItemsBudget && cost.Image <= kStrokeImageBudget;
}

}  // namespace stroke_image

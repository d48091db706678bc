#include "engine/ItemsBudget.h"

#include <algorithm>

#include "engine/PenReplay.h"
#include "engine/StrokeImage.h"
#include "platform/graphics/Bitmap.h"

namespace stroke_image::cost {
namespace {

// Bookkeeping of a heap block, and of a shared picture's control block and
// its entry in the indexes that find it again (the document's and the
// reader's).
constexpr std::uint64_t kHeapOverhead = 16;
constexpr std::uint64_t kSharedOverhead = 64;
// A picture the reader refuses for its size, at the size it reads it, is
// one no sheet can hold: it costs more than any budget.
constexpr std::uint64_t kRefused = std::uint64_t(1) << 40;

std::uint64_t PixelBytes(std::uint64_t width, std::uint64_t height) {
  return ((width * 3 + 3) & ~std::uint64_t(3)) * height;
}
std::uint64_t Readable(std::uint64_t width, std::uint64_t height) {
  return PixelBytes(width, height) <= kPictureBudget ? 0 : kRefused;
}

}  // namespace

// Points come from the point pool, one slot each.
TItemsCost Point() { return {sizeof(TPenReplayPoint), 16}; }

TItemsCost Stroke() { return {sizeof(TStrokeData) + kHeapOverhead, 8 + 4}; }

TItemsCost Spread() { return {std::uint64_t(kMaxStep - 1) * sizeof(TPenReplayPoint), 0}; }

// The record of a masked stamp is the longer of the two kinds.
TItemsCost Stamp(std::uint64_t pictureImageBytes) {
  return {std::max(sizeof(TStampData), sizeof(TStampData2)) + kHeapOverhead, 8 + 24 + pictureImageBytes};
}

TItemsCost BmpPicture(std::uint64_t width, std::uint64_t height) {
  return {PixelBytes(width, height) + Readable(width, height) + sizeof(TBitmap) + kHeapOverhead + kSharedOverhead, 0};
}

// The reader takes a mask's picture at its whole width in bytes.
TItemsCost Mask(std::uint64_t w8, std::uint64_t h) {
  return {w8 / 8 * h + Readable(w8, h) + sizeof(TStampMask) + kHeapOverhead + kSharedOverhead, 0};
}

TItemsCost Fill() { return {sizeof(TFillCmdData) + kHeapOverhead, 8 + 8}; }

TItemsCost Header() { return {0, kHeaderSize3}; }

TItemsCost Background(std::uint64_t streamBytes) { return {0, 8 + 12 + streamBytes}; }

}  // namespace stroke_image::cost

/*
 * Manages the pixel memory and shape of 24-bit bitmaps. Allocate and Free pick the general heap or
 * an anonymous system mapping by block size, and TAllocator routes each bitmap's pixel vector
 * through them. TBitmap copies, moves and resizes that vector, reads and writes blue-green-red
 * pixels through ScanLine's bottom-up addressing, creates its canvas on first use and works out
 * which colour counts as transparent.
 */
#include "platform/graphics/Bitmap.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/graphics/Canvas.h"

namespace pixels {

namespace {
// Below this the general heap serves; sanitizer builds keep every block
// there so that overruns are still caught.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZUMO_PIXELS_ON_HEAP 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(ZUMO_PIXELS_ON_HEAP)
// With the threshold at the largest size, every block goes to the general heap.
constexpr std::size_t kSystemBlock = ~std::size_t(0);
#else
// Allocate and Free compare against the same threshold, so a block must be freed with the byte
// count it was allocated with, or it is released the wrong way.
constexpr std::size_t kSystemBlock = std::size_t(4) << 20;
#endif
}  // namespace

void* Allocate(std::size_t bytes) {
  if (bytes < kSystemBlock) return ::operator new(bytes);
  void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  ::madvise(p, bytes, MADV_HUGEPAGE);
  return p;
}

void Free(void* p, std::size_t bytes) noexcept {
  if (!p) return;
  if (bytes < kSystemBlock)
    ::operator delete(p);
  else
    ::munmap(p, bytes);
}

}  // namespace pixels

void CheckPictureSize(const std::string& name, std::uint64_t width, std::uint64_t height, std::size_t budget) {
  constexpr std::uint64_t kMiB = std::uint64_t(1) << 20;
  // Both sides come from 32-bit header fields, so the product fits.
  const std::uint64_t bytes = ((width * 3 + 3) & ~std::uint64_t(3)) * height;
  if (bytes <= budget) return;
  throw EPictureTooLarge(name + ": the picture of " + std::to_string(width) + " x " + std::to_string(height) +
                         " pixels needs " + std::to_string((bytes + kMiB - 1) / kMiB) + " MiB, more than the " +
                         std::to_string(budget / kMiB) + " MiB a picture may take");
}

TBitmap::TBitmap() = default;

TBitmap::TBitmap(int width, int height) { SetSize(width, height); }

// The block is already of other's size.
void TBitmap::CopyPixels(const TBitmap& other) {
  // Both blocks must already be the same size; the constructor and the assignment size this one
  // before calling.
  if (!FPixels.empty()) std::memcpy(FPixels.data(), other.FPixels.data(), FPixels.size());
}

TBitmap::TBitmap(const TBitmap& other)
    : Transparent(other.Transparent),
      TransparentMode(other.TransparentMode),
      TransparentColor(other.TransparentColor),
      FWidth(other.FWidth),
      FHeight(other.FHeight),
      FPixels(other.FPixels.size()) {
  CopyPixels(other);
}

TBitmap& TBitmap::operator=(const TBitmap& other) {
  if (this != &other) {
    FWidth = other.FWidth;
    FHeight = other.FHeight;
    // A block of the same size is reused, so nothing is allocated. The canvas is never copied.
    if (FPixels.size() != other.FPixels.size()) FPixels = decltype(FPixels)(other.FPixels.size());
    CopyPixels(other);
    Transparent = other.Transparent;
    TransparentMode = other.TransparentMode;
    TransparentColor = other.TransparentColor;
  }
  return *this;
}

TBitmap::TBitmap(TBitmap&& other) noexcept
    : Transparent(other.Transparent),
      TransparentMode(other.TransparentMode),
      TransparentColor(other.TransparentColor),
      FWidth(other.FWidth),
      FHeight(other.FHeight),
      FPixels(std::move(other.FPixels)) {
  // The source is left as a valid empty 0 x 0 bitmap.
  other.FWidth = other.FHeight = 0;
  other.FPixels.clear();
}

TBitmap& TBitmap::operator=(TBitmap&& other) noexcept {
  if (this != &other) {
    FWidth = other.FWidth;
    FHeight = other.FHeight;
    FPixels = std::move(other.FPixels);
    Transparent = other.Transparent;
    TransparentMode = other.TransparentMode;
    TransparentColor = other.TransparentColor;
    other.FWidth = other.FHeight = 0;
    other.FPixels.clear();
  }
  return *this;
}

TBitmap::~TBitmap() = default;

void TBitmap::SetSize(int width, int height) {
  if (width < 0 || height < 0)
    throw EGraphicsError("Invalid bitmap size " + std::to_string(width) + " x " + std::to_string(height));
  if (width == FWidth && height == FHeight) return;
  // Checked in 64 bits before anything is multiplied in int.
  const std::uint64_t wideStride = (std::uint64_t(width) * 3 + 3) & ~std::uint64_t(3);
  // Dividing instead of multiplying keeps the test itself from overflowing. Width 1000 gives a
  // stride of 3000, so the height may reach kMaxPixelBytes / 3000.
  if (wideStride > kMaxPixelBytes || (height != 0 && wideStride > kMaxPixelBytes / std::uint64_t(height)))
    throw EGraphicsError("Out of memory for a bitmap of " + std::to_string(width) + " x " +
                         std::to_string(height) + " pixels");
  const std::size_t stride = std::size_t(wideStride);
  const std::size_t bytes = stride * std::size_t(height);
  std::vector<std::uint8_t, pixels::TAllocator<std::uint8_t>> pixels(bytes);
  // The allocator leaves new bytes unset, so this fill is what makes new pixels white.
  if (bytes != 0) std::memset(pixels.data(), 0xFF, bytes);
  // Keep the top-left part that still fits; rows are bottom-up in memory.
  const int keepW = std::min(width, FWidth), keepH = std::min(height, FHeight);
  for (int y = 0; y < keepH; ++y)
    std::memcpy(&pixels[std::size_t(height - 1 - y) * stride], ScanLine(y), std::size_t(keepW) * 3);
  FPixels.swap(pixels);
  FWidth = width;
  FHeight = height;
}

TColor TBitmap::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return clWhite;
  const std::uint8_t* p = ScanLine(y) + 3 * x;
  // Bytes are stored blue, green, red, so red is p[2].
  return RGB(p[2], p[1], p[0]);
}

void TBitmap::SetPixel(int x, int y, TColor color) {
  if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return;
  std::uint8_t* p = ScanLine(y) + 3 * x;
  p[0] = GetBValue(color);
  p[1] = GetGValue(color);
  p[2] = GetRValue(color);
}

TCanvas& TBitmap::Canvas() {
  if (!FCanvas) FCanvas = std::make_unique<TCanvas>(*this);
  return *FCanvas;
}

TColor TBitmap::EffectiveTransparentColor() const {
  if (TransparentMode == TTransparentMode::tmFixed) return TransparentColor;
  // Row FHeight - 1 from the top is the bottom row, so tmAuto takes the bottom-left pixel.
  return Empty() ? clWhite : Pixel(0, FHeight - 1);
}

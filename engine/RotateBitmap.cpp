/*
 * Copies a 24-bit bottom-up picture turned by a half or a quarter turn.
 */
#include "engine/RotateBitmap.h"

#include <cstddef>

namespace {

// Bytes per row, three per pixel rounded up to a multiple of 4: 5 pixels take 16.
std::size_t Stride(int n) { return (std::size_t(n) * 3 + 3) & ~std::size_t(3); }

void CopyPixel(const std::uint8_t* from, std::uint8_t* to) {
  to[0] = from[0];
  to[1] = from[1];
  to[2] = from[2];
}

}  // namespace

int RotateBitmap24(const std::uint8_t* source, int w, int h, std::uint8_t* destination, int turns) {
  if (w <= 0 || h <= 0) return 0;
  const std::size_t srcStride = Stride(w);
  switch (turns) {
    case 1:
    case 3: {
      const std::size_t dstStride = Stride(h);
      for (int i = 0; i < w; ++i) {
        std::uint8_t* out = destination + std::size_t(i) * dstStride;
        for (int j = 0; j < h; ++j, out += 3) {
          // Destination row i comes from one source column; for one turn it is read from the last
          // source row down, for three from the first up.
          const std::size_t row = turns == 1 ? std::size_t(h - 1 - j) : std::size_t(j);
          const std::size_t pixel = turns == 1 ? std::size_t(i) : std::size_t(w - 1 - i);
          CopyPixel(source + row * srcStride + 3 * pixel, out);
        }
      }
      break;
    }
    case 2:
      for (int i = 0; i < h; ++i) {
        // Same width and height as the source, so both sides use the source's stride; each row is
        // read from its last pixel backwards.
        const std::uint8_t* in = source + std::size_t(h - 1 - i) * srcStride + 3 * std::size_t(w - 1);
        std::uint8_t* out = destination + std::size_t(i) * srcStride;
        for (int k = 0; k < w; ++k, in -= 3, out += 3) CopyPixel(in, out);
      }
      break;
    default:
      break;
  }
  return 0;
}

// The JPEG loader on arbitrary bytes: only EPictureError may come out.
#include <cstddef>
#include <cstdint>

#include "platform/graphics/Jpeg.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const TBitmap bitmap = DecodeJpeg(data, size, "fuzz");
    if (!bitmap.Empty()) (void)bitmap.Pixel(bitmap.Width() - 1, bitmap.Height() - 1);
  } catch (const EPictureError&) {
  }
  return 0;
}

// Picture files as the programs load them, from a file on disk: as a BMP
// (skins, stamps, backgrounds, textures) and as a JPEG (backgrounds). Only
// the picture error may come out.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Jpeg.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = [] {
    char pattern[] = "/tmp/zumo-fuzz-picture-XXXXXX";
    if (!::mkdtemp(pattern)) std::abort();
    return std::string(pattern) + "/picture";
  }();
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), std::streamsize(size));
  try {
    TBitmap bitmap;
    bitmap.LoadFromFile(path);
    if (!bitmap.Empty()) (void)bitmap.Pixel(bitmap.Width() - 1, bitmap.Height() - 1);
  } catch (const EPictureError&) {
  }
  try {
    TJPEGImage jpeg;
    jpeg.LoadFromFile(path);
  } catch (const EPictureError&) {
  }
  return 0;
}

// The BMP reader on arbitrary bytes, from a seekable and from a one-way
// stream: only EPictureError may come out.
#include <cstddef>
#include <cstdint>
#include <istream>
#include <sstream>
#include <string>

#include "platform/graphics/Bitmap.h"

namespace {

struct OneWay : std::streambuf {
  OneWay(const char* data, std::size_t size) {
    char* p = const_cast<char*>(data);
    setg(p, p, p + size);
  }
};

void Read(std::istream& in) {
  TBitmap bitmap;
  try {
    bitmap.LoadFromStream(in);
    if (bitmap.Width() > 0 && bitmap.Height() > 0) (void)bitmap.Pixel(bitmap.Width() - 1, bitmap.Height() - 1);
  } catch (const EPictureError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream seekable(std::string(reinterpret_cast<const char*>(data), size));
  Read(seekable);
  OneWay buffer(reinterpret_cast<const char*>(data), size);
  std::istream oneWay(&buffer);
  Read(oneWay);
  return 0;
}

// Binds the codec library as the program does and prints the result and the
// error text on one line; with the library bound, also whether an image
// survives the round trip.
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/CodecLibrary.h"

int main() {
  const int bound = LoadCodecLibrary();
  std::printf("%d %s", bound, GetCodecErrorText());
  if (bound) {
    const char plain[] = "ZUm3 probe image";
    std::vector<unsigned char> sealed, back;
    const bool ok = CodecEncodeImage(plain, sizeof plain, sealed) == 0 &&
                    CodecDecodeImage(sealed.data(), int(sealed.size()), back) == 0 &&
                    back.size() == sizeof plain && std::memcmp(back.data(), plain, sizeof plain) == 0;
    std::printf("%s", ok ? "round trip" : "broken");
  }
  std::printf("\n");
  FreeCodecLibrary();
  return 0;
}

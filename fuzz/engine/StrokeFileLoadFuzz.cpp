// The whole road of opening a stroke file: the file on disk, the codec and
// the image reader. The first byte chooses whether the rest is stored as it
// is or sealed by the codec first, so the reader behind a valid seal is
// reached too. Only the reading's result codes and the picture error may
// come out.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/CodecLibrary.h"
#include "engine/PenReplay.h"

namespace {

std::string Folder() {
  static const std::string folder = [] {
    char pattern[] = "/tmp/zumo-fuzz-load-XXXXXX";
    if (!::mkdtemp(pattern) || LoadCodecLibrary() != 1) std::abort();
    return std::string(pattern) + "/";
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string path = Folder() + "in.stk";
  std::vector<unsigned char> bytes(data + 1, data + size);
  if (data[0] & 1) {
    std::vector<unsigned char> sealed;
    if (CodecEncodeImage(bytes.data(), int(bytes.size()), sealed) != 0) std::abort();
    bytes.swap(sealed);
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  static TPenReplay2 doc(1024, 718);
  try {
    const int result = doc.LoadFromFile(path);
    if (result < 0 || result > 6) std::abort();
  } catch (const EPictureError&) {
  }
  return 0;
}

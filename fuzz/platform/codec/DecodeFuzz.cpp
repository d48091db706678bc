// The decoder must refuse any bytes it did not seal without crashing, and
// whatever it seals must decode to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/codec/VexaCodec.h"

namespace {

// The seeds were sealed under this key.
const unsigned char kKey[kVexaKeySize] = {'z', 'u', 'm', 'o', '-', 'f', 'u', 'z', 'z', '-', 'k',
                                          'e', 'y', '-', 'b', 'l', 'o', 'c', 'k', '-', '0', '1',
                                          '2', '3', '4', '5', '6', '7', '8', '9', '!', '?'};

// Both calls of the two-call sizing; false when either refuses.
bool Decode(const void* in, int length, std::vector<unsigned char>& out) {
  int size = 0;
  if (vexa_decode(in, length, nullptr, &size, kKey) != VEXA_OK) return false;
  if (size < 0 || size > kVexaMaxPlain) std::abort();
  out.assign(static_cast<size_t>(size), 0);
  int written = size;
  if (vexa_decode(in, length, out.data(), &written, kKey) != VEXA_OK) return false;
  if (written != size) std::abort();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (1u << 20)) return 0;
  const int length = static_cast<int>(size);
  std::vector<unsigned char> plain;
  Decode(data, length, plain);

  int bound = 0;
  if (vexa_encode_ex(-1, data, length, nullptr, &bound, kKey) != VEXA_OK) std::abort();
  std::vector<unsigned char> sealed(static_cast<size_t>(bound));
  int sealedLength = bound;
  if (vexa_encode_ex(-1, data, length, sealed.data(), &sealedLength, kKey) != VEXA_OK) std::abort();
  if (!Decode(sealed.data(), sealedLength, plain) || plain.size() != size ||
      (size && std::memcmp(plain.data(), data, size) != 0))
    std::abort();
  return 0;
}

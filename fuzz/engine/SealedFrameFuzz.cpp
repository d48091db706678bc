// The codec's decompressor and the image reader behind it: the fuzz bytes
// are taken as the packed frame and sealed with the build's key, so they
// pass the authentication that guards everything after it.
#include <sodium.h>
#include <zstd.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/CodecLibrary.h"
#include "engine/PenReplay.h"
#include "engine/StrokeImage.h"
#include "platform/codec/VexaCodec.h"

namespace {

// Larger promises only cost the fuzzer's memory: the reader's own caps are
// tested by the plain-image target.
constexpr unsigned long long kMaxPlain = 1u << 20;

void Put32(std::vector<unsigned char>& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + std::size_t(i)] = static_cast<unsigned char>(v >> (8 * i));
}

// magic, version 1, plain length, packed length, nonce, frame, tag
std::vector<unsigned char> Seal(const std::uint8_t* frame, std::size_t size, std::uint32_t plain) {
  std::vector<unsigned char> out(std::size_t(kVexaHeaderSize) + size + kVexaTagSize, 0);
  out[0] = 'z', out[1] = 'U', out[2] = 'E', out[3] = 'D';
  Put32(out, 4, 1);
  Put32(out, 8, plain);
  Put32(out, 12, std::uint32_t(size));
  randombytes_buf(out.data() + 16, kVexaHeaderSize - 16);
  unsigned char* cipher = out.data() + kVexaHeaderSize;
  crypto_aead_xchacha20poly1305_ietf_encrypt_detached(cipher, cipher + size, nullptr, frame, size, out.data(), 16,
                                                      nullptr, out.data() + 16, CodecKeyBlock());
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (sodium_init() < 0) std::abort();
  const unsigned long long plain = ZSTD_getFrameContentSize(data, size);
  if (plain == ZSTD_CONTENTSIZE_UNKNOWN || plain == ZSTD_CONTENTSIZE_ERROR || plain > kMaxPlain) return 0;
  const std::vector<unsigned char> sealed = Seal(data, size, std::uint32_t(plain));
  int length = 0;
  if (vexa_decode(sealed.data(), int(sealed.size()), nullptr, &length, CodecKeyBlock()) != VEXA_OK) return 0;
  std::vector<unsigned char> image(static_cast<std::size_t>(length));
  if (vexa_decode(sealed.data(), int(sealed.size()), image.data(), &length, CodecKeyBlock()) != VEXA_OK) return 0;
  static TPenReplay2 doc(1024, 718);
  doc.Clear();
  try {
    stroke_image::ReadImage(doc, image.data(), image.size());
  } catch (const EPictureError&) {
  }
  return 0;
}

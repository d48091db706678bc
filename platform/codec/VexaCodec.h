#pragma once
// The codec library: whole stroke-file images in, sealed images out.
//
// Sealed image, little-endian:
//   0   4  "zUED"
//   4   4  format version (1)
//   8   4  plain length: bytes the decoder will hand back
//   12  4  packed length: bytes of the zstd frame
//   16  24 nonce, fresh from the system's random source for every image
//   40  packed length bytes: the zstd frame, encrypted (XChaCha20-Poly1305)
//   ..  16 authentication tag
// Bytes 0 to 15 are authenticated with the frame, so no header field can be
// changed without decoding failing.
//
// Two-call sizing: with a null output each entry only reports a size in
// *outLength. The encoder's size call reports an upper bound that depends on
// the input length alone (the nonce is random, so the real call cannot be
// repeated byte for byte); its real call writes the image and sets
// *outLength to the bytes written. The decoder's size call authenticates the
// whole image and reports the exact plain length, so nothing the header
// promises is allocated for an image that is not genuine; its data call on
// the same thread, with the same image and key, decodes the frame the size
// call opened without authenticating and decrypting it again. A data call
// alone checks the image itself.
#include <cstdint>

#include "platform/graphics/PictureBudget.h"

#if defined(__GNUC__)
#define VEXA_EXPORT __attribute__((visibility("default")))
#else
#define VEXA_EXPORT
#endif

extern "C" {

// Result codes: 0 success.
enum {
  VEXA_OK = 0,
  VEXA_BAD_ARGUMENT = 1,  // null pointer, negative length or unknown mode
  VEXA_TOO_SMALL = 2,     // the output buffer is smaller than *outLength reports
  VEXA_NOT_SEALED = 3,    // not an image of this codec, or cut short
  VEXA_REFUSED = 4,       // wrong key or any altered byte
  VEXA_TOO_LARGE = 5,     // an image or a promise beyond kVexaMaxPlain
  VEXA_FAILED = 6,        // compression or the crypto library failed
};

// Same as vexa_encode_ex with mode -1.
VEXA_EXPORT int vexa_encode(const void* in, int inLength, void* out,
                            int* outLength, const void* key);
// mode -1 is the only mode: zstd at its default level.
VEXA_EXPORT int vexa_encode_ex(int mode, const void* in, int inLength,
                               void* out, int* outLength, const void* key);
VEXA_EXPORT int vexa_decode(const void* in, int inLength, void* out,
                            int* outLength, const void* key);
}

// Largest plain image either direction handles: a stroke file with the
// largest background picture and room for its items, low enough that a
// forged promise cannot exhaust memory.
inline constexpr std::int64_t kVexaMaxPlain = std::int64_t(kStrokeImageBudget);
inline constexpr int kVexaHeaderSize = 40;
inline constexpr int kVexaTagSize = 16;
inline constexpr int kVexaKeySize = 32;

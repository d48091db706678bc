#include "platform/codec/VexaCodec.h"

#include <sodium.h>
#include <zstd.h>
#include <zstd_errors.h>

#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr unsigned char kMagic[4] = {'z', 'U', 'E', 'D'};
constexpr std::uint32_t kFormatVersion = 1;
constexpr int kSealedOverhead = kVexaHeaderSize + kVexaTagSize;
constexpr int kAuthenticatedHeader = 16;  // magic, version and both lengths
constexpr int kNonceOffset = 16;

static_assert(crypto_aead_xchacha20poly1305_ietf_NPUBBYTES == kVexaHeaderSize - kNonceOffset);
static_assert(crypto_aead_xchacha20poly1305_ietf_ABYTES == kVexaTagSize);
static_assert(crypto_aead_xchacha20poly1305_ietf_KEYBYTES == kVexaKeySize);

void PutU32(unsigned char* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

std::uint32_t GetU32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

struct SealedHeader {
  std::uint32_t plainLength;
  std::uint32_t packedLength;
};

// Checks everything that can be checked before the key is used.
int ReadHeader(const unsigned char* in, int inLength, SealedHeader* h) {
  if (inLength < kSealedOverhead || std::memcmp(in, kMagic, 4) != 0) return VEXA_NOT_SEALED;
  if (GetU32(in + 4) != kFormatVersion) return VEXA_NOT_SEALED;
  h->plainLength = GetU32(in + 8);
  h->packedLength = GetU32(in + 12);
  if (h->plainLength > kVexaMaxPlain) return VEXA_TOO_LARGE;
  if (h->packedLength != static_cast<std::uint32_t>(inLength - kSealedOverhead)) return VEXA_NOT_SEALED;
  return VEXA_OK;
}

// Authenticates and decrypts the zstd frame; the frame must promise exactly
// the plain length of the header. The buffer is as long as the input, never
// as long as anything the header promises.
int OpenFrame(const unsigned char* in, const SealedHeader& h, const unsigned char* key,
              std::vector<unsigned char>& frame) {
  frame.resize(h.packedLength);
  const unsigned char* cipher = in + kVexaHeaderSize;
  if (crypto_aead_xchacha20poly1305_ietf_decrypt_detached(
          frame.data(), nullptr, cipher, h.packedLength, cipher + h.packedLength, in,
          kAuthenticatedHeader, in + kNonceOffset, key) != 0)
    return VEXA_REFUSED;
  if (ZSTD_findFrameCompressedSize(frame.data(), frame.size()) != frame.size()) return VEXA_REFUSED;
  if (ZSTD_getFrameContentSize(frame.data(), frame.size()) != h.plainLength) return VEXA_REFUSED;
  return VEXA_OK;
}

// The frame the size call opened, kept for the data call that follows it
// with the same image and key, so that an image is authenticated and
// decrypted once per decoding instead of once per call. The input is
// recognised by its address, length, header, tag and key; a data call for
// anything else opens its frame itself. Kept by each thread, with its
// capacity, so repeated decodings reuse pages already mapped.
class TOpenedFrame {
 public:
  bool Holds(const unsigned char* in, int inLength, const unsigned char* key) const {
    return FValid && in == FIn && inLength == FLength && std::memcmp(FHead, in, kVexaHeaderSize) == 0 &&
           std::memcmp(FTag, in + inLength - kVexaTagSize, kVexaTagSize) == 0 &&
           std::memcmp(FKey, key, kVexaKeySize) == 0;
  }
  int Open(const unsigned char* in, int inLength, const SealedHeader& h, const unsigned char* key) {
    Forget();
    if (int r = OpenFrame(in, h, key, FFrame); r != VEXA_OK) {
      Forget();
      return r;
    }
    FIn = in;
    FLength = inLength;
    std::memcpy(FHead, in, kVexaHeaderSize);
    std::memcpy(FTag, in + inLength - kVexaTagSize, kVexaTagSize);
    std::memcpy(FKey, key, kVexaKeySize);
    FValid = true;
    return VEXA_OK;
  }
  const std::vector<unsigned char>& Frame() const { return FFrame; }
  // The buffer keeps its length, so the next frame of a like size is
  // decrypted over it without clearing it first.
  void Forget() {
    sodium_memzero(FKey, sizeof FKey);
    FValid = false;
    FIn = nullptr;
  }

 private:
  std::vector<unsigned char> FFrame;
  const unsigned char* FIn = nullptr;
  int FLength = 0;
  unsigned char FHead[kVexaHeaderSize] = {};
  unsigned char FTag[kVexaTagSize] = {};
  unsigned char FKey[kVexaKeySize] = {};
  bool FValid = false;
};

thread_local TOpenedFrame tOpened;

// The decompression context kept by each thread: a fresh one per call
// allocates and clears its tables every time. (A compression context kept
// the same way made compressing slower, so the encoder takes a fresh one.)
struct TZstdDecoder {
  ZSTD_DCtx* D = nullptr;
  ~TZstdDecoder() { ZSTD_freeDCtx(D); }
};

thread_local TZstdDecoder tZstd;

int Encode(const void* in, int inLength, void* out, int* outLength, const void* key) {
  if (!outLength || !key || inLength < 0 || (!in && inLength > 0)) return VEXA_BAD_ARGUMENT;
  if (inLength > kVexaMaxPlain) return VEXA_TOO_LARGE;
  const int bound = static_cast<int>(ZSTD_compressBound(static_cast<size_t>(inLength))) + kSealedOverhead;
  if (!out) {
    *outLength = bound;
    return VEXA_OK;
  }
  if (*outLength < kSealedOverhead) {
    *outLength = bound;
    return VEXA_TOO_SMALL;
  }
  if (sodium_init() < 0) return VEXA_FAILED;
  auto* o = static_cast<unsigned char*>(out);
  static const unsigned char kEmpty = 0;
  const size_t packed = ZSTD_compress(o + kVexaHeaderSize, static_cast<size_t>(*outLength - kSealedOverhead),
                                      inLength ? in : &kEmpty, static_cast<size_t>(inLength),
                                      ZSTD_CLEVEL_DEFAULT);
  if (ZSTD_isError(packed)) {
    if (ZSTD_getErrorCode(packed) != ZSTD_error_dstSize_tooSmall) return VEXA_FAILED;
    *outLength = bound;
    return VEXA_TOO_SMALL;
  }
  std::memcpy(o, kMagic, 4);
  PutU32(o + 4, kFormatVersion);
  PutU32(o + 8, static_cast<std::uint32_t>(inLength));
  PutU32(o + 12, static_cast<std::uint32_t>(packed));
  randombytes_buf(o + kNonceOffset, kVexaHeaderSize - kNonceOffset);
  unsigned char* frame = o + kVexaHeaderSize;
  if (crypto_aead_xchacha20poly1305_ietf_encrypt_detached(
          frame, frame + packed, nullptr, frame, packed, o, kAuthenticatedHeader, nullptr,
          o + kNonceOffset, static_cast<const unsigned char*>(key)) != 0)
    return VEXA_FAILED;
  *outLength = static_cast<int>(packed) + kSealedOverhead;
  return VEXA_OK;
}

int Decode(const void* in, int inLength, void* out, int* outLength, const void* key) {
  if (!outLength || !key || inLength < 0 || (!in && inLength > 0)) return VEXA_BAD_ARGUMENT;
  const auto* image = static_cast<const unsigned char*>(in);
  SealedHeader h{};
  if (int r = ReadHeader(image, inLength, &h); r != VEXA_OK) return r;
  if (sodium_init() < 0) return VEXA_FAILED;
  const auto* k = static_cast<const unsigned char*>(key);
  // The size call authenticates before the caller allocates what the header
  // promises; its data call then finds the frame already open.
  if (!tOpened.Holds(image, inLength, k)) {
    if (int r = tOpened.Open(image, inLength, h, k); r != VEXA_OK) return r;
  }
  if (!out) {
    *outLength = static_cast<int>(h.plainLength);
    return VEXA_OK;
  }
  if (*outLength < static_cast<int>(h.plainLength)) {
    *outLength = static_cast<int>(h.plainLength);
    return VEXA_TOO_SMALL;
  }
  if (!tZstd.D && !(tZstd.D = ZSTD_createDCtx())) return VEXA_FAILED;
  const std::vector<unsigned char>& frame = tOpened.Frame();
  const size_t got = ZSTD_decompressDCtx(tZstd.D, out, h.plainLength, frame.data(), frame.size());
  tOpened.Forget();
  if (ZSTD_isError(got) || got != h.plainLength) return VEXA_REFUSED;
  *outLength = static_cast<int>(h.plainLength);
  return VEXA_OK;
}

}  // namespace

// The entries are called across a C boundary: nothing may escape them.
extern "C" int vexa_encode(const void* in, int inLength, void* out, int* outLength, const void* key) {
  return vexa_encode_ex(-1, in, inLength, out, outLength, key);
}

extern "C" int vexa_encode_ex(int mode, const void* in, int inLength, void* out, int* outLength,
                              const void* key) {
  if (mode != -1) return VEXA_BAD_ARGUMENT;
  try {
    return Encode(in, inLength, out, outLength, key);
  } catch (const std::bad_alloc&) {
    return VEXA_FAILED;
  }
}

extern "C" int vexa_decode(const void* in, int inLength, void* out, int* outLength, const void* key) {
  try {
    return Decode(in, inLength, out, outLength, key);
  } catch (const std::bad_alloc&) {
    return VEXA_FAILED;
  }
}

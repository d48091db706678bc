#include "engine/BlockAverage.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ZUMO_X86 1
#endif

namespace blockavg {

void AveragePlain(const std::uint8_t* r0, const std::uint8_t* r1, const std::uint8_t* r2, const std::uint8_t* r3,
                  std::uint8_t* out, std::size_t count) {
  for (std::size_t x = 0; x < count; ++x, r0 += 12, r1 += 12, r2 += 12, r3 += 12, out += 3)
    for (int c = 0; c < 3; ++c) {
      unsigned sum = 0;
      for (int k = 0; k < 12; k += 3) sum += r0[c + k] + r1[c + k] + r2[c + k] + r3[c + k];
      out[c] = std::uint8_t(sum >> 4);
    }
}

// Two pixels p and q give the 24 bytes (p p p p q q q q) as three
// little-endian 64-bit words.
void SpreadPlain(const std::uint8_t* in, std::uint8_t* out, std::size_t count) {
  std::size_t x = 0;
  for (; x + 1 < count; x += 2, in += 6, out += 24) {
    const std::uint64_t p = std::uint64_t(in[0]) | std::uint64_t(in[1]) << 8 | std::uint64_t(in[2]) << 16;
    const std::uint64_t q = std::uint64_t(in[3]) | std::uint64_t(in[4]) << 8 | std::uint64_t(in[5]) << 16;
    const std::uint64_t w0 = p | p << 24 | (p & 0xFFFF) << 48;
    const std::uint64_t w1 = p >> 16 | p << 8 | q << 32 | (q & 0xFF) << 56;
    const std::uint64_t w2 = q >> 8 | q << 16 | q << 40;
    std::memcpy(out, &w0, 8);
    std::memcpy(out + 8, &w1, 8);
    std::memcpy(out + 16, &w2, 8);
  }
  for (; x < count; ++x, in += 3, out += 12)
    for (int k = 0; k < 4; ++k) std::memcpy(out + 3 * k, in, 3);
}

#if defined(ZUMO_X86)
namespace {

#define ZUMO_AVX2 __attribute__((target("avx2"), always_inline)) inline

// One work row of two blocks: each channel's four samples summed in pairs.
ZUMO_AVX2 __m256i RowPairs(const std::uint8_t* p) {
  const __m256i split = _mm256_setr_epi32(0, 1, 2, 3, 3, 4, 5, 6);
  const __m256i group = _mm256_setr_epi8(0, 3, 6, 9, 1, 4, 7, 10, 2, 5, 8, 11, -1, -1, -1, -1, 0, 3, 6, 9, 1, 4, 7,
                                         10, 2, 5, 8, 11, -1, -1, -1, -1);
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  return _mm256_maddubs_epi16(_mm256_shuffle_epi8(_mm256_permutevar8x32_epi32(v, split), group),
                              _mm256_set1_epi8(1));
}

// Two target pixels as 32-bit means (blue, green, red, 0), one a lane.
ZUMO_AVX2 __m256i BlockPair(const std::uint8_t* r0, const std::uint8_t* r1, const std::uint8_t* r2,
                            const std::uint8_t* r3) {
  const __m256i s = _mm256_add_epi16(_mm256_add_epi16(RowPairs(r0), RowPairs(r1)),
                                     _mm256_add_epi16(RowPairs(r2), RowPairs(r3)));
  return _mm256_srli_epi32(_mm256_madd_epi16(s, _mm256_set1_epi16(1)), 4);
}

// Eight target pixels a step. A 32-byte load at a block pair holds the two
// blocks in bytes 0-11 and 12-23; a dword permute puts each at the start of
// its own 128-bit lane, a byte shuffle groups each channel's four samples,
// and multiply-adds against ones sum them: pairs into 16 bits, where the four
// rows are added, then pairs of pairs into 32 bits.
__attribute__((target("avx2"))) void AverageAvx2(const std::uint8_t* r0, const std::uint8_t* r1,
                                                 const std::uint8_t* r2, const std::uint8_t* r3, std::uint8_t* out,
                                                 std::size_t count, std::size_t readable) {
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2, 4, 5, 6, 8,
                                        9, 10, 12, 13, 14, -1, -1, -1, -1);
  std::size_t x = 0;
  // The last pair's load reads 8 bytes past the eighth block.
  for (; x + 8 <= count && 12 * (x + 8) + 8 <= 12 * readable; x += 8, out += 24) {
    const std::size_t at = 12 * x;
    const __m256i p0 = BlockPair(r0 + at, r1 + at, r2 + at, r3 + at);
    const __m256i p1 = BlockPair(r0 + at + 24, r1 + at + 24, r2 + at + 24, r3 + at + 24);
    const __m256i p2 = BlockPair(r0 + at + 48, r1 + at + 48, r2 + at + 48, r3 + at + 48);
    const __m256i p3 = BlockPair(r0 + at + 72, r1 + at + 72, r2 + at + 72, r3 + at + 72);
    const __m256i a = _mm256_packs_epi32(p0, p1);  // pixels 0 2 | 1 3
    const __m256i b = _mm256_packs_epi32(p2, p3);  // pixels 4 6 | 5 7
    const __m256i bytes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(a, b), order);
    const __m256i packed = _mm256_shuffle_epi8(bytes, pack);
    alignas(32) std::uint8_t tmp[32];
    _mm256_store_si256(reinterpret_cast<__m256i*>(tmp), packed);
    std::memcpy(out, tmp, 12);
    std::memcpy(out + 12, tmp + 16, 12);
  }
  // What is left two pixels a step, each pair's load reading 8 bytes past it.
  for (; x + 2 <= count && 12 * x + 32 <= 12 * readable; x += 2, out += 6) {
    const std::size_t at = 12 * x;
    alignas(32) std::uint32_t sums[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(sums), BlockPair(r0 + at, r1 + at, r2 + at, r3 + at));
    for (int c = 0; c < 3; ++c) out[c] = std::uint8_t(sums[c]), out[3 + c] = std::uint8_t(sums[4 + c]);
  }
  AveragePlain(r0 + 12 * x, r1 + 12 * x, r2 + 12 * x, r3 + 12 * x, out, count - x);
}

// Four target pixels (12 bytes) become 48 work bytes by three shuffles.
__attribute__((target("avx2"))) void SpreadAvx2(const std::uint8_t* in, std::uint8_t* out, std::size_t count) {
  const __m128i s0 = _mm_setr_epi8(0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 3, 4, 5, 3);
  const __m128i s1 = _mm_setr_epi8(4, 5, 3, 4, 5, 3, 4, 5, 6, 7, 8, 6, 7, 8, 6, 7);
  const __m128i s2 = _mm_setr_epi8(8, 6, 7, 8, 9, 10, 11, 9, 10, 11, 9, 10, 11, 9, 10, 11);
  std::size_t x = 0;
  // Each step reads 16 bytes for its 12.
  for (; x + 6 <= count; x += 4, in += 12, out += 48) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(v, s0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_shuffle_epi8(v, s1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), _mm_shuffle_epi8(v, s2));
  }
  SpreadPlain(in, out, count - x);
}

// Up to the first 32-byte boundary, then aligned streaming stores.
__attribute__((target("avx2"))) void StreamAvx2(const std::uint8_t* row, std::uint8_t* out, std::size_t bytes) {
  std::size_t head = (32 - reinterpret_cast<std::uintptr_t>(out) % 32) % 32;
  if (head > bytes) head = bytes;
  std::memcpy(out, row, head);
  std::size_t i = head;
  for (; i + 128 <= bytes; i += 128) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + i + 32));
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + i + 64));
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + i + 96));
    _mm256_stream_si256(reinterpret_cast<__m256i*>(out + i), a);
    _mm256_stream_si256(reinterpret_cast<__m256i*>(out + i + 32), b);
    _mm256_stream_si256(reinterpret_cast<__m256i*>(out + i + 64), c);
    _mm256_stream_si256(reinterpret_cast<__m256i*>(out + i + 96), d);
  }
  std::memcpy(out + i, row + i, bytes - i);
}

// The spread written straight to four rows with streaming stores; every
// row must start on a 16-byte boundary.
__attribute__((target("avx2"))) void SpreadStreamAvx2(const std::uint8_t* in, std::uint8_t* const rows[4],
                                                      std::size_t count) {
  const __m128i s0 = _mm_setr_epi8(0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 3, 4, 5, 3);
  const __m128i s1 = _mm_setr_epi8(4, 5, 3, 4, 5, 3, 4, 5, 6, 7, 8, 6, 7, 8, 6, 7);
  const __m128i s2 = _mm_setr_epi8(8, 6, 7, 8, 9, 10, 11, 9, 10, 11, 9, 10, 11, 9, 10, 11);
  std::size_t x = 0, at = 0;
  for (; x + 6 <= count; x += 4, in += 12, at += 48) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i a = _mm_shuffle_epi8(v, s0), b = _mm_shuffle_epi8(v, s1), c = _mm_shuffle_epi8(v, s2);
    for (int k = 0; k < 4; ++k) {
      _mm_stream_si128(reinterpret_cast<__m128i*>(rows[k] + at), a);
      _mm_stream_si128(reinterpret_cast<__m128i*>(rows[k] + at + 16), b);
      _mm_stream_si128(reinterpret_cast<__m128i*>(rows[k] + at + 32), c);
    }
  }
  for (int k = 0; k < 4; ++k) SpreadPlain(in, rows[k] + at, count - x);
}

const bool kAvx2 = __builtin_cpu_supports("avx2");

}  // namespace
#endif

void Average(const std::uint8_t* r0, const std::uint8_t* r1, const std::uint8_t* r2, const std::uint8_t* r3,
             std::uint8_t* out, std::size_t count, std::size_t readable) {
#if defined(ZUMO_X86)
  if (kAvx2) return AverageAvx2(r0, r1, r2, r3, out, count, readable);
#endif
  AveragePlain(r0, r1, r2, r3, out, count);
}

void Spread(const std::uint8_t* in, std::uint8_t* out, std::size_t count) {
#if defined(ZUMO_X86)
  if (kAvx2) return SpreadAvx2(in, out, count);
#endif
  SpreadPlain(in, out, count);
}

bool SpreadStream(const std::uint8_t* in, std::uint8_t* const rows[4], std::size_t count) {
#if defined(ZUMO_X86)
  bool aligned = true;
  for (int k = 0; k < 4; ++k) aligned &= reinterpret_cast<std::uintptr_t>(rows[k]) % 16 == 0;
  if (kAvx2 && aligned) {
    SpreadStreamAvx2(in, rows, count);
    return true;
  }
#endif
  return false;
}

void Stream(const std::uint8_t* row, std::uint8_t* out, std::size_t bytes) {
#if defined(ZUMO_X86)
  if (kAvx2) return StreamAvx2(row, out, bytes);
#endif
  std::memcpy(out, row, bytes);
}

void StreamEnd() {
#if defined(__SSE2__)
  _mm_sfence();
#endif
}

bool Vectorised() {
#if defined(ZUMO_X86)
  return kAvx2;
#else
  return false;
#endif
}

}  // namespace blockavg

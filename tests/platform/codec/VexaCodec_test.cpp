/*
 * Exercises the sealing codec's C functions, vexa_encode_ex, vexa_encode and vexa_decode, which
 * share a two-call sizing scheme: a call with a null output buffer reports the size, and a second
 * call writes the data. Encode and Decode run that pair for the tests. The cases check round
 * trips, the fixed leading bytes, a fresh nonce per image, and refusal of another key, cut,
 * lengthened or altered images, a forged length field at offset 8, and bad arguments. The last
 * test checks that what a size call verified does not carry over to a data call for another image
 * or key.
 */
#include "platform/codec/VexaCodec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// One fixed key for all helpers; tests needing a wrong key copy it and flip a single bit.
const unsigned char kKey[32] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                                17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};

Bytes Encode(const Bytes& plain, const unsigned char* key = kKey) {
  int size = 0;
  // A null output buffer turns this into the size query.
  EXPECT_EQ(vexa_encode_ex(-1, plain.data(), int(plain.size()), nullptr, &size, key), VEXA_OK);
  Bytes out(size);
  int written = size;
  EXPECT_EQ(vexa_encode_ex(-1, plain.data(), int(plain.size()), out.data(), &written, key), VEXA_OK);
  // The size call gives an upper bound; the data call may write less, as for the 5000 zeros below,
  // so out is cut to written.
  EXPECT_LE(written, size);
  out.resize(written);
  return out;
}

// Both calls of the two-call sizing; the result of the first failing one.
int Decode(const Bytes& sealed, Bytes* plain, const unsigned char* key = kKey) {
  int size = -1;
  if (int r = vexa_decode(sealed.data(), int(sealed.size()), nullptr, &size, key); r != VEXA_OK)
    return r;
  // Filling with 0xEE makes bytes the decoder leaves unwritten show up as mismatches against the
  // plain image.
  plain->assign(size, 0xEE);
  int written = size;
  int r = vexa_decode(sealed.data(), int(sealed.size()), plain->data(), &written, key);
  if (r == VEXA_OK) {
    // On success the data call must write exactly what the size call reported.
    EXPECT_EQ(written, size);
  }
  return r;
}

// A fixed seed gives the same bytes on each run, so a failure reproduces.
Bytes RandomBytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  Bytes b(n);
  for (auto& c : b) c = static_cast<unsigned char>(gen());
  return b;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

void PutU32(Bytes& b, size_t at, uint32_t v) {
  // Little-endian: v = 1000 becomes bytes E8 03 00 00 at at .. at+3.
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

struct RoundTripCase {
  const char* name;
  Bytes plain;
};

TEST(VexaCodec, RoundTripsEveryKindOfImage) {
  const RoundTripCase cases[] = {
      {"empty", {}},
      {"one byte", {0x5A}},
      {"zeros", Bytes(100000, 0)},
      {"random", RandomBytes(70000, 7)},
      {"stroke-like header", Text(std::string("ZUm3") + std::string(552, '\0'))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes sealed = Encode(c.plain);
    // Even the empty image seals to at least 56 bytes.
    ASSERT_GE(sealed.size(), 56u);
    EXPECT_EQ(std::memcmp(sealed.data(), "zUED", 4), 0);
    // Byte 4 follows the four fixed leading bytes and must be 1.
    EXPECT_EQ(sealed[4], 1);
    Bytes back;
    ASSERT_EQ(Decode(sealed, &back), VEXA_OK);
    EXPECT_EQ(back, c.plain);
  }
}

TEST(VexaCodec, SizeCallDependsOnTheLengthOnly) {
  // The size call must be repeatable although every image gets a new nonce.
  Bytes a = RandomBytes(5000, 1), b(5000, 0);
  int sa = 0, sb = 0, sa2 = 0;
  // Random and all-zero input of equal length must report the same size, and repeating the first
  // call must too, so the size cannot come from an actual encoding with its new nonce.
  ASSERT_EQ(vexa_encode_ex(-1, a.data(), 5000, nullptr, &sa, kKey), 0);
  ASSERT_EQ(vexa_encode_ex(-1, b.data(), 5000, nullptr, &sb, kKey), 0);
  ASSERT_EQ(vexa_encode_ex(-1, a.data(), 5000, nullptr, &sa2, kKey), 0);
  EXPECT_EQ(sa, sb);
  EXPECT_EQ(sa, sa2);
  // 5000 zeros seal to under 200 bytes, far below the reported bound.
  EXPECT_LT(Encode(b).size(), 200u) << "repetitive images shrink";
}

TEST(VexaCodec, EveryImageHasItsOwnNonce) {
  Bytes plain = Text("the same image twice");
  Bytes first = Encode(plain), second = Encode(plain);
  // Equal input, different sealed bytes; the later one still decodes.
  EXPECT_NE(first, second);
  Bytes back;
  ASSERT_EQ(Decode(second, &back), VEXA_OK);
  EXPECT_EQ(back, plain);
}

TEST(VexaCodec, PlainEncodeIsModeMinusOne) {
  Bytes plain = Text("vexa_encode");
  int size = 0;
  ASSERT_EQ(vexa_encode(plain.data(), int(plain.size()), nullptr, &size, kKey), 0);
  Bytes out(size);
  // size is reused as the in/out length: buffer size in, bytes written out.
  ASSERT_EQ(vexa_encode(plain.data(), int(plain.size()), out.data(), &size, kKey), 0);
  out.resize(size);
  Bytes back;
  ASSERT_EQ(Decode(out, &back), VEXA_OK);
  EXPECT_EQ(back, plain);
}

TEST(VexaCodec, RefusesAnotherKey) {
  Bytes sealed = Encode(RandomBytes(3000, 3));
  unsigned char other[32];
  std::memcpy(other, kKey, 32);
  // Changing one bit of the last key byte must give VEXA_REFUSED, not wrong output.
  other[31] ^= 0x80;
  Bytes back;
  EXPECT_EQ(Decode(sealed, &back, other), VEXA_REFUSED);
}

TEST(VexaCodec, RefusesEveryCutOfTheImage) {
  Bytes sealed = Encode(Text("a small stroke image"));
  // Each prefix, from empty to one byte short, must already fail on the size call.
  for (size_t n = 0; n < sealed.size(); ++n) {
    Bytes cut(sealed.begin(), sealed.begin() + n);
    int size = 0;
    EXPECT_NE(vexa_decode(cut.data(), int(n), nullptr, &size, kKey), VEXA_OK) << n;
  }
  Bytes longer = sealed;
  // One extra trailing byte is refused as well.
  longer.push_back(0);
  Bytes back;
  EXPECT_NE(Decode(longer, &back), VEXA_OK);
}

TEST(VexaCodec, RefusesEveryAlteredByte) {
  Bytes plain = Text("ZUm3 a short image to seal");
  Bytes sealed = Encode(plain);
  for (size_t i = 0; i < sealed.size(); ++i) {
    // Three flip patterns on each byte, header bytes included.
    for (unsigned char flip : {0x01, 0x80, 0xFF}) {
      Bytes altered = sealed;
      altered[i] ^= flip;
      Bytes back;
      EXPECT_NE(Decode(altered, &back), VEXA_OK) << "byte " << i << " flip " << int(flip);
    }
  }
}

TEST(VexaCodec, RefusesAnAbsurdPromiseBeforeTouchingTheKey) {
  Bytes sealed = Encode(Text("tiny"));
  for (uint32_t promise : {uint32_t(kVexaMaxPlain + 1), 0x7FFFFFFFu, 0xFFFFFFFFu}) {
    Bytes forged = sealed;
    // Offset 8 holds the promised plain length; anything above kVexaMaxPlain is VEXA_TOO_LARGE.
    PutU32(forged, 8, promise);
    int size = 0;
    EXPECT_EQ(vexa_decode(forged.data(), int(forged.size()), nullptr, &size, kKey), VEXA_TOO_LARGE);
    // size starts at 0, so any reported size would show here.
    EXPECT_EQ(size, 0) << "no size reported for a refused image";
  }
  // A promise within the limit still has to be the sealed one.
  Bytes forged = sealed;
  // 1000 is within the limit, so the refusal here shows the length field is covered by the seal.
  PutU32(forged, 8, 1000);
  Bytes back;
  EXPECT_EQ(Decode(forged, &back), VEXA_REFUSED);
}

TEST(VexaCodec, RefusesWhatItDidNotSeal) {
  // Plain text without the seal, the leading bytes with random rest, and exactly 56 bytes of
  // leading bytes, 1 and zeros.
  const Bytes cases[] = {
      Text("ZUm3 plain image, not sealed at all, long enough to pass the length check.."),
      [] { Bytes b = RandomBytes(200, 9); std::memcpy(b.data(), "zUED", 4); return b; }(),
      [] { Bytes b(56, 0); std::memcpy(b.data(), "zUED", 4); b[4] = 1; return b; }(),
  };
  for (const auto& c : cases) {
    Bytes back;
    EXPECT_NE(Decode(c, &back), VEXA_OK);
  }
}

TEST(VexaCodec, ReportsTheNeededSizeToASmallBuffer) {
  Bytes plain = RandomBytes(1000, 4);
  Bytes sealed = Encode(plain);
  Bytes small(999);
  int size = 999;
  EXPECT_EQ(vexa_decode(sealed.data(), int(sealed.size()), small.data(), &size, kKey), VEXA_TOO_SMALL);
  // VEXA_TOO_SMALL still writes back the needed size, 1000.
  EXPECT_EQ(size, 1000);

  Bytes out(10);
  size = 10;
  EXPECT_EQ(vexa_encode_ex(-1, plain.data(), 1000, out.data(), &size, kKey), VEXA_TOO_SMALL);
}

TEST(VexaCodec, RefusesBadArguments) {
  Bytes plain = Text("x");
  Bytes sealed = Encode(plain);
  int size = 0;
  // Mode 0 is refused; -1 is the mode the other tests use.
  EXPECT_EQ(vexa_encode_ex(0, plain.data(), 1, nullptr, &size, kKey), VEXA_BAD_ARGUMENT);
  EXPECT_EQ(vexa_encode_ex(-1, plain.data(), -1, nullptr, &size, kKey), VEXA_BAD_ARGUMENT);
  EXPECT_EQ(vexa_encode_ex(-1, nullptr, 1, nullptr, &size, kKey), VEXA_BAD_ARGUMENT);
  EXPECT_EQ(vexa_encode_ex(-1, plain.data(), 1, nullptr, nullptr, kKey), VEXA_BAD_ARGUMENT);
  EXPECT_EQ(vexa_encode_ex(-1, plain.data(), 1, nullptr, &size, nullptr), VEXA_BAD_ARGUMENT);
  EXPECT_EQ(vexa_decode(sealed.data(), -5, nullptr, &size, kKey), VEXA_BAD_ARGUMENT);
  EXPECT_EQ(vexa_decode(nullptr, 60, nullptr, &size, kKey), VEXA_BAD_ARGUMENT);
  EXPECT_EQ(vexa_decode(sealed.data(), int(sealed.size()), nullptr, &size, nullptr), VEXA_BAD_ARGUMENT);
  // An over-limit length is VEXA_TOO_LARGE, not VEXA_BAD_ARGUMENT.
  EXPECT_EQ(vexa_encode_ex(-1, plain.data(), int(kVexaMaxPlain + 1), nullptr, &size, kKey), VEXA_TOO_LARGE);
}

}  // namespace

// The data call that follows a size call decodes the image that call
// authenticated; any other data call checks its image itself.
TEST(VexaCodec, DataCallAfterAnotherImagesSizeCallChecksItsOwn) {
  const Bytes plainA = RandomBytes(5000, 11), plainB = Text("another image, also sealed");
  const Bytes a = Encode(plainA), b = Encode(plainB);
  int size = 0;
  // This size call verifies image a; the next data call is for b.
  ASSERT_EQ(vexa_decode(a.data(), int(a.size()), nullptr, &size, kKey), VEXA_OK);
  ASSERT_EQ(size, int(plainA.size()));
  // A data call without its own size call, for another image.
  Bytes out(plainB.size());
  int written = int(out.size());
  // b gets no size call of its own and must still decode to plainB.
  ASSERT_EQ(vexa_decode(b.data(), int(b.size()), out.data(), &written, kKey), VEXA_OK);
  EXPECT_EQ(out, plainB);
  // An altered copy of a checked image, right after its size call.
  ASSERT_EQ(vexa_decode(a.data(), int(a.size()), nullptr, &size, kKey), VEXA_OK);
  Bytes altered = a;
  // kVexaHeaderSize + 3 alters a byte just past the header.
  altered[kVexaHeaderSize + 3] ^= 0x10;
  out.assign(plainA.size(), 0);
  written = int(out.size());
  EXPECT_EQ(vexa_decode(altered.data(), int(altered.size()), out.data(), &written, kKey), VEXA_REFUSED);
  // The same image with another key after a size call with the right one.
  ASSERT_EQ(vexa_decode(a.data(), int(a.size()), nullptr, &size, kKey), VEXA_OK);
  unsigned char other[32];
  std::memcpy(other, kKey, 32);
  other[0] ^= 1;
  written = int(out.size());
  // The right-key size call must not let the wrong key decode.
  EXPECT_EQ(vexa_decode(a.data(), int(a.size()), out.data(), &written, other), VEXA_REFUSED);
  // A too small buffer leaves the checked frame for the retry.
  ASSERT_EQ(vexa_decode(a.data(), int(a.size()), nullptr, &size, kKey), VEXA_OK);
  Bytes small(10);
  written = 10;
  // The failed data call must leave a's verified state usable for the retry.
  EXPECT_EQ(vexa_decode(a.data(), int(a.size()), small.data(), &written, kKey), VEXA_TOO_SMALL);
  written = int(out.size());
  ASSERT_EQ(vexa_decode(a.data(), int(a.size()), out.data(), &written, kKey), VEXA_OK);
  EXPECT_EQ(out, plainA);
  // Decodings one after another of images of different sizes.
  for (const Bytes* image : {&b, &a, &b}) {
    Bytes back;
    ASSERT_EQ(Decode(*image, &back), VEXA_OK);
    EXPECT_EQ(back, image == &a ? plainA : plainB);
  }
}

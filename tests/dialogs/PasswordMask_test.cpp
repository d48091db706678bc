// The password mask and the masked "Password" value.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "StoreFixture.h"
#include "dialogs/PasswordMask.h"
#include "engine/SettingsStore.h"

namespace {

// Reads up to the first zero or at most 256 bytes, so a masked buffer with no terminator still
// gives a bounded string.
std::string BufferText(const TNameBuffer& buffer) { return std::string(buffer, strnlen(buffer, 256)); }

class PasswordMaskTest : public StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    // Each test starts with a freshly built mask, and the first test checks that building it twice
    // gives the same bytes.
    BuildPasswordMask(mask);
  }
  // Has no zero bytes, as the next test checks, so all 255 mask bytes make up the text.
  std::string MaskText() const { return std::string(reinterpret_cast<const char*>(mask), 255); }
  TPasswordMask mask{};
};

TEST_F(PasswordMaskTest, NoMaskByteIsZeroOrAByteOfUtf8Text) {
  TPasswordMask again{};
  BuildPasswordMask(again);
  EXPECT_EQ(std::memcmp(mask, again, sizeof mask), 0);
  for (int i = 0; i < 255; ++i) {
    const unsigned b = mask[i];
    EXPECT_NE(b, 0u) << i;
    // 0xC0, 0xC1 and 0xF5 to 0xFF are the byte values that never occur in well-formed UTF-8.
    EXPECT_TRUE(b == 0xC0 || b == 0xC1 || b >= 0xF5) << "mask byte " << i << " = " << b;
  }
}

TEST_F(PasswordMaskTest, ApplyingTwiceRestoresAndByte255IsZero) {
  for (const char* text : {"", "abc", "\xE5\xAF\x86\xE7\xA2\xBC"}) {
    TNameBuffer buffer;
    BoundedCopy(buffer, text);
    // The 256th byte is set to nonzero to show that masking zeroes it.
    buffer[255] = 'x';
    ApplyPasswordMask(buffer, mask);
    EXPECT_EQ(buffer[255], 0);
    // The masked result has no zero in its first 255 bytes, even past the end of the text and for
    // an empty text.
    EXPECT_EQ(strnlen(buffer, 256), 255u) << "masked bytes are never zero";
    ApplyPasswordMask(buffer, mask);
    EXPECT_EQ(BufferText(buffer), text);
    // The second application also turns the tail back into zeros.
    for (int i = int(std::strlen(text)); i < 256; ++i) ASSERT_EQ(buffer[i], 0) << i;
  }
}

TEST_F(PasswordMaskTest, NoStoredOrEmptyPasswordReadsAsTheMaskBytes) {
  for (bool stored : {false, true}) {
    if (stored) RegWriteString("Password", "");
    TNameBuffer buffer;
    // Filled with 'z' so a read that left bytes in place would show up.
    std::memset(buffer, 'z', sizeof buffer);
    RegReadPassword(buffer, mask);
    EXPECT_EQ(BufferText(buffer), MaskText()) << "stored: " << stored;
    EXPECT_EQ(buffer[255], 0);
  }
}

TEST_F(PasswordMaskTest, WrittenPasswordIsStored255BytesLongAndReadsBack) {
  struct Case {
    const char* name;
    std::string typed;
    std::string readBack;
  };
  // Takes the values 1 to 0xF4 in turn, skipping 0xC0 and 0xC1, until 255 bytes are collected: i 0
  // gives 1, i 243 gives 0xF4, and i 244 starts again at 1.
  std::string allBytes;  // every byte UTF-8 text can hold, over the whole buffer
  for (int i = 0; allBytes.size() < 255; ++i) {
    const int b = 1 + i % 0xF4;
    if (b != 0xC0 && b != 0xC1) allBytes += char(b);
  }
  const Case cases[] = {
      {"three characters", "abc", "abc"},
      {"UTF-8 text", "\xE5\xAF\x86\xE7\xA2\xBC \xC3\xBC\xE2\x82\xAC", "\xE5\xAF\x86\xE7\xA2\xBC \xC3\xBC\xE2\x82\xAC"},
      {"300 characters keep 255", std::string(300, 'p'), std::string(255, 'p')},
      {"every text byte", allBytes, allBytes},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TNameBuffer buffer;
    BoundedCopy(buffer, c.typed);
    RegWritePassword(buffer, mask);
    EXPECT_EQ(BufferText(buffer), c.readBack) << "the caller's buffer stays plain";
    const std::string stored = RegReadString("Password", "");
    EXPECT_EQ(stored.size(), 255u);
    // The first three typed bytes must not appear anywhere in the stored text.
    EXPECT_EQ(stored.find(c.typed.substr(0, 3)), std::string::npos) << "not stored as typed";
    TNameBuffer read;
    RegReadPassword(read, mask);
    EXPECT_EQ(BufferText(read), c.readBack);
  }
}

TEST_F(PasswordMaskTest, MaskBytesAsPasswordStoreAsAnEmptyText) {
  TNameBuffer buffer;
  RegReadPassword(buffer, mask);
  // Writing the mask bytes back as a password stores empty text, which reads as the mask bytes
  // again, so the round trip is stable.
  RegWritePassword(buffer, mask);
  EXPECT_EQ(RegReadString("Password", "unset"), "");
  TNameBuffer again;
  RegReadPassword(again, mask);
  EXPECT_EQ(BufferText(again), MaskText());
}

TEST(BoundedCopyTest, CopiesAtMost255BytesAndZeroFills) {
  const std::pair<std::string, std::size_t> cases[] = {
      {"", 0}, {"Wang", 4}, {std::string(255, 'a'), 255}, {std::string(256, 'a'), 255}, {std::string(300, 'a'), 255}};
  for (const auto& [text, length] : cases) {
    TNameBuffer buffer;
    std::memset(buffer, 'x', sizeof buffer);
    BoundedCopy(buffer, text);
    EXPECT_EQ(strnlen(buffer, 256), length);
    for (std::size_t i = length; i < 256; ++i) ASSERT_EQ(buffer[i], 0);
  }
  TNameBuffer a, b;
  BoundedCopy(a, std::string(300, 'q'));
  BoundedCopy(b, std::string(255, 'q'));
  // SameText compares the buffers: 300 q's and 255 q's both end up as the same 255 q's.
  EXPECT_TRUE(SameText(a, b));
  BoundedCopy(b, "q");
  EXPECT_FALSE(SameText(a, b));
}

}  // namespace

/*
 * Tests the loader that binds the codec library's three entry points and the helpers that seal and
 * unseal images through them. Each fixture test loads the library in SetUp and frees it in
 * TearDown, so every test starts bound. The round trip checks that sealed bytes depend on the
 * build's key block, and damaged or short input yields failure with an emptied output. A final
 * test runs a separate probe program from a throwaway folder, to see the loader's error text when
 * the library is absent or lacks an entry.
 */
#include "engine/CodecLibrary.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

class CodecLibraryTest : public ::testing::Test {
 protected:
  // Binding must succeed before any test body runs; on failure the loader's error text is printed
  // with the assertion.
  void SetUp() override { ASSERT_EQ(LoadCodecLibrary(), 1) << GetCodecErrorText(); }
  void TearDown() override { FreeCodecLibrary(); }
};

// Builds a 4000-byte plain image of varied bytes and overwrites its first four bytes with the
// header that CodecEncodeImage accepts.
Bytes PlainImage() {
  Bytes plain(4000);
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<unsigned char>(i * i);
  std::copy_n("ZUm3", 4, plain.begin());
  return plain;
}

TEST_F(CodecLibraryTest, BindsAllThreeEntries) {
  EXPECT_STREQ(GetCodecErrorText(), "");
  EXPECT_NE(CodecEncodeEntry(), nullptr);
  EXPECT_NE(CodecEncodeExEntry(), nullptr);
  EXPECT_NE(CodecDecodeEntry(), nullptr);
}

TEST_F(CodecLibraryTest, ImagesRoundTripUnderTheKeyBlock) {
  const Bytes plain = PlainImage();
  Bytes sealed, back;
  ASSERT_EQ(CodecEncodeImage(plain.data(), int(plain.size()), sealed), 0);
  ASSERT_GE(sealed.size(), 4u);
  EXPECT_EQ(std::string(sealed.begin(), sealed.begin() + 4), "zUED");
  ASSERT_EQ(CodecDecodeImage(sealed.data(), int(sealed.size()), back), 0);
  EXPECT_EQ(back, plain);

  // The sealed bytes are tied to this build's key block.
  unsigned char other[kCodecKeySize];
  // Copies the key block and flips its lowest bit, so the copy differs from the real key in
  // exactly one bit.
  std::copy_n(CodecKeyBlock(), kCodecKeySize, other);
  other[0] ^= 1;
  int size = 0;
  // Calls the decode entry directly with no output buffer: with the build's key block it reports
  // 0, with the altered key it reports an error.
  EXPECT_EQ(CodecDecodeEntry()(sealed.data(), int(sealed.size()), nullptr, &size, CodecKeyBlock()), 0);
  EXPECT_NE(CodecDecodeEntry()(sealed.data(), int(sealed.size()), nullptr, &size, other), 0);
}

TEST_F(CodecLibraryTest, ADamagedImageDecodesToNothing) {
  const Bytes plain = PlainImage();
  // `back` starts non-empty so the test can show that a failed decode clears it.
  Bytes sealed, back{1, 2, 3};
  ASSERT_EQ(CodecEncodeImage(plain.data(), int(plain.size()), sealed), 0);
  // Flips one bit in the middle of the sealed bytes; decoding must fail and leave `back` empty.
  sealed[sealed.size() / 2] ^= 0x40;
  EXPECT_NE(CodecDecodeImage(sealed.data(), int(sealed.size()), back), 0);
  EXPECT_TRUE(back.empty());
  // Truncating to 30 bytes must also fail rather than read past the end.
  sealed.resize(30);
  EXPECT_NE(CodecDecodeImage(sealed.data(), int(sealed.size()), back), 0);
}

TEST_F(CodecLibraryTest, FreeingDropsTheEntries) {
  FreeCodecLibrary();
  EXPECT_EQ(CodecEncodeEntry(), nullptr);
  EXPECT_EQ(CodecEncodeExEntry(), nullptr);
  EXPECT_EQ(CodecDecodeEntry(), nullptr);
  Bytes out{1};
  // With the entries unbound, both helpers return an error, and encoding clears its output.
  EXPECT_NE(CodecEncodeImage("ZUm3", 4, out), 0);
  EXPECT_TRUE(out.empty());
  EXPECT_NE(CodecDecodeImage("zUED", 4, out), 0);
  FreeCodecLibrary();  // twice is harmless
  // Loading again after a double free binds again, so TearDown's free stays balanced.
  EXPECT_EQ(LoadCodecLibrary(), 1);
}

// Runs the probe from a folder that holds only the given libraries, so the
// library search sees nothing else.
std::string ProbeIn(const std::vector<std::pair<fs::path, std::string>>& libraries) {
  // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array.
  char pattern[] = "/tmp/zumo-codec-XXXXXX";
  if (!mkdtemp(pattern)) return "no folder";
  const fs::path folder = pattern;
  fs::copy_file(CODEC_LOAD_PROBE, folder / "probe");
  for (const auto& [from, name] : libraries) fs::copy_file(from, folder / name);
  // Unsetting LD_LIBRARY_PATH keeps the dynamic loader from finding the library anywhere but the
  // probe's folder.
  const std::string command = "env -u LD_LIBRARY_PATH " + (folder / "probe").string();
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[512];
    while (fgets(buffer, sizeof buffer, p)) out += buffer;
    pclose(p);
  }
  fs::remove_all(folder);
  return out;
}

TEST(CodecLibraryLoad, ReportsWhyBindingFailed) {
  const struct {
    const char* name;
    std::vector<std::pair<fs::path, std::string>> libraries;
    const char* expected;
  } cases[] = {
      {"no library", {}, "0 zUmoCodec.dll not found.\n"},
      {"an entry missing", {{CODEC_PARTIAL_LIBRARY, kCodecLibraryName}}, "0 Get processes failed.\n"},
      {"the codec", {{CODEC_LIBRARY, kCodecLibraryName}}, "1 round trip\n"},
  };
  // Each probe prints the load result and then the error text or its round-trip outcome, compared
  // exactly with the expected line.
  for (const auto& c : cases) EXPECT_EQ(ProbeIn(c.libraries), c.expected) << c.name;
}

}  // namespace

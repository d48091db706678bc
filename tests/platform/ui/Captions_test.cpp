// Caption files: how lines are counted, and which lines a form takes.
#include <gtest/gtest.h>
#include "tests/support/HostileFiles.h"
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>

#include "platform/graphics/Graphics.h"
#include "platform/ui/Captions.h"

namespace {

// CR, LF and CR LF each end a line, so LF followed by CR is two breaks; a final break adds no
// line, a leading UTF-8 byte-order mark is dropped, and all other bytes pass through unchanged.
TEST(CaptionLinesTest, SplitsAsAStringListLoads) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"empty", "", {}},
      {"one line without a break", "OK", {"OK"}},
      {"final break adds no line", "a\nb\n", {"a", "b"}},
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"lone CR", "a\rb", {"a", "b"}},
      {"empty lines count", "a\n\n\nb", {"a", "", "", "b"}},
      {"only a break", "\n", {""}},
      {"LF CR is two breaks", "a\n\rb", {"a", "", "b"}},
      {"byte-order mark dropped", "\xEF\xBB\xBFTitle\nOK", {"Title", "OK"}},
      {"other bytes kept", "\xE4\xBD\x9C\xE8\x80\x85\n\t x ", {"\xE4\xBD\x9C\xE8\x80\x85", "\t x "}},
  };
  for (const auto& c : cases) EXPECT_EQ(ui::SplitLines(c.text), c.lines) << c.name;
}

// Each test works in its own folder made by mkdtemp, and TearDown deletes it with rm -rf; the path
// comes from a fixed template, so the single quotes hold it intact.
class CaptionFileTest : public testing::Test {
 protected:
  void SetUp() override {
    char path[] = "/tmp/zumo-captions-XXXXXX";
    ASSERT_NE(mkdtemp(path), nullptr);
    folder = std::string(path) + "/";
  }
  void TearDown() override {
    const std::string command = "rm -rf '" + folder + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  // Each line ends in CR LF; binary mode keeps the stream from translating the breaks.
  void Write(const std::string& name, int lines) {
    std::ofstream out(folder + name, std::ios::binary);
    for (int i = 0; i < lines; ++i) out << "line " << i << "\r\n";
  }
  std::string folder;
  // Three lines, matching the minimum of 3 the tests ask for, so a fallback is easy to tell apart
  // from a file.
  const std::vector<std::string> builtIn{"built-in 0", "built-in 1", "built-in 2"};
};

// The file is used only when it has at least the minimum of 3 lines: 0 or 2 lines give the
// built-in lines, while 3 or 4 give every line of the file, the extra fourth included.
TEST_F(CaptionFileTest, UsesTheFileOnlyWithEnoughLines) {
  const std::pair<int, bool> cases[] = {{0, false}, {2, false}, {3, true}, {4, true}};
  for (auto [lines, used] : cases) {
    // The same name is rewritten on each pass, and opening the stream truncates whatever the
    // previous pass wrote.
    Write("Form.txt", lines);
    const auto result = ui::LoadCaptionLines(folder, "Form.txt", 3, builtIn);
    if (used) {
      ASSERT_EQ(result.size(), std::size_t(lines));
      EXPECT_EQ(result[0], "line 0");
    } else {
      EXPECT_EQ(result, builtIn) << lines << " lines";
    }
  }
}

// A missing name and a directory with that name both fall back to the built-in lines rather than
// raising an error.
TEST_F(CaptionFileTest, MissingFileOrAFolderOfThatNameGivesTheBuiltInLines) {
  EXPECT_EQ(ui::LoadCaptionLines(folder, "Missing.txt", 3, builtIn), builtIn);
  ASSERT_EQ(mkdir((folder + "Dir.txt").c_str(), 0700), 0);
  EXPECT_EQ(ui::LoadCaptionLines(folder, "Dir.txt", 3, builtIn), builtIn);
}

// Loading must not open the FIFO in a way that waits for a writer; Blocked reports whether it did.
TEST_F(CaptionFileTest, FifoOfThatNameGivesTheBuiltInLinesAtOnce) {
  hostile::TFifo fifo(folder + "Fifo.txt");
  ASSERT_TRUE(fifo.Made());
  EXPECT_EQ(ui::LoadCaptionLines(folder, "Fifo.txt", 3, builtIn), builtIn);
  EXPECT_FALSE(fifo.Blocked());
}

// Root skips the test, since permission bits do not stop it from reading; otherwise a file that
// exists but cannot be read raises EPlatformError instead of falling back.
TEST_F(CaptionFileTest, UnreadableFileRaisesThePlatformError) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  Write("Locked.txt", 5);
  ASSERT_EQ(chmod((folder + "Locked.txt").c_str(), 0), 0);
  EXPECT_THROW(ui::LoadCaptionLines(folder, "Locked.txt", 3, builtIn), EPlatformError);
}

// The cap is a size the program sets, so the message has to say so rather
// than pass on whatever errno held.
TEST_F(CaptionFileTest, FileOverTheCapIsReportedAsTooLarge) {
  // The cap is 16 MiB, 16777216 bytes: a file of exactly that size is read, and one byte more is
  // refused.
  constexpr off_t kCap = off_t(16) << 20;
  const std::string atCap = folder + "AtCap.txt", overCap = folder + "OverCap.txt";
  for (const auto& [path, size] : {std::pair{atCap, kCap}, std::pair{overCap, kCap + 1}}) {
    std::ofstream(path).close();
    ASSERT_EQ(truncate(path.c_str(), size), 0);  // sparse: the size costs no disk
  }
  std::vector<std::string> lines;
  // All the bytes are zero and none is a line break, so the whole file comes back as one line.
  EXPECT_TRUE(ui::LoadLines(atCap, lines));
  EXPECT_EQ(lines.size(), 1u) << "zero bytes and no line break";
  // errno is preset to ENOENT so that a message built from errno would name the wrong cause and
  // fail the text check.
  errno = ENOENT;
  try {
    ui::LoadCaptionLines(folder, "OverCap.txt", 3, builtIn);
    ADD_FAILURE() << "a file over the cap was read";
  } catch (const EPlatformError& e) {
    EXPECT_STREQ(e.what(), ("Cannot read file \"" + overCap + "\". The file is too large.").c_str());
  }
}

// SkinFolderOrEmpty returns the folder when it exists and an empty string when it is missing or
// empty, and an empty folder makes LoadCaptionLines look up the bare name in the current folder.
TEST_F(CaptionFileTest, MissingSkinFolderMeansTheBareNameInTheCurrentFolder) {
  EXPECT_EQ(ui::SkinFolderOrEmpty(folder), folder);
  EXPECT_EQ(ui::SkinFolderOrEmpty(folder + "NoSuchSkin/"), "");
  EXPECT_EQ(ui::SkinFolderOrEmpty(""), "");
  Write("Form.txt", 3);
  // getcwd with a null buffer allocates the path, which is freed once the old folder is restored.
  char* previous = getcwd(nullptr, 0);
  ASSERT_EQ(chdir(folder.c_str()), 0);
  const auto lines = ui::LoadCaptionLines(ui::SkinFolderOrEmpty(folder + "NoSuchSkin/"), "Form.txt", 3, builtIn);
  ASSERT_EQ(chdir(previous), 0);
  std::free(previous);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2], "line 2");
}

}  // namespace

// Where a writer that replaces files lands: the end of a chain of links,
// never past a loop, and never on a file the user may not write.
#include "platform/shell/Files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/OrdinaryUser.h"
#include "tests/support/TestFolder.h"

namespace fs = std::filesystem;

namespace {

class WritableTarget : public testing::Test {
 protected:
  void SetUp() override {
    FDir = testfolder::Fresh("zumo-shell");
    fs::create_directories(FDir / "sub");
    std::ofstream(Path("file")) << "old";
  }
  void TearDown() override { fs::remove_all(FDir); }
  std::string Path(const std::string& name) const { return (FDir / name).string(); }

  fs::path FDir;
};

TEST_F(WritableTarget, FollowsEveryLinkToWhereTheChainEnds) {
  fs::create_symlink("file", Path("relative"));
  fs::create_symlink(Path("file"), Path("absolute"));
  fs::create_symlink("../relative", Path("sub/up"));
  fs::create_symlink("sub/up", Path("chain"));
  fs::create_symlink("sub/new", Path("dangling"));
  const struct {
    const char* path;
    std::string target;
  } cases[] = {
      {"file", Path("file")},
      {"missing", Path("missing")},  // a new file
      {"relative", Path("file")},
      {"absolute", Path("file")},
      {"sub/up", Path("sub/../file")},  // from the link's own folder
      {"chain", Path("sub/../file")},
      {"dangling", Path("sub/new")},  // where writing through it would create the file
  };
  for (const auto& c : cases) EXPECT_EQ(shell::WritableTarget(Path(c.path)), c.target) << c.path;
}

TEST_F(WritableTarget, LinksThatLoopAreRefused) {
  fs::create_symlink("b", Path("a"));
  fs::create_symlink("a", Path("b"));
  fs::create_symlink("self", Path("self"));
  for (const char* name : {"a", "self"}) {
    errno = 0;
    EXPECT_EQ(shell::WritableTarget(Path(name)), "") << name;
    EXPECT_EQ(errno, ELOOP) << name;
  }
}

// A read-only file is refused, also through a link; a writable one and a
// new name beside it are not, for the same user in the same folder.
TEST_F(WritableTarget, FilesTheUserMayNotWriteAreRefused) {
  std::ofstream(Path("read-only")) << "old";
  ::chmod(Path("read-only").c_str(), 0444);
  fs::create_symlink("read-only", Path("link"));
  hostile::TOrdinaryUser user({FDir.string(), Path("file"), Path("read-only")});
  ASSERT_TRUE(user.ModesBind()) << "the tests could not act as an ordinary user";
  const struct {
    const char* name;
    bool writable;
  } cases[] = {{"file", true}, {"missing", true}, {"read-only", false}, {"link", false}};
  for (const auto& c : cases) {
    errno = 0;
    const std::string target = shell::WritableTarget(Path(c.name));
    EXPECT_EQ(!target.empty(), c.writable) << c.name;
    if (!c.writable) {
      EXPECT_EQ(errno, EACCES) << c.name;
    }
  }
}

}  // namespace

// Where a writer lands: the end of a chain of links, each resolved from its
// own folder, never past a loop, and never through a link that another user
// planted in a shared folder.
#include "platform/shell/WriteTarget.h"

#include <fcntl.h>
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

constexpr uid_t kNobody = hostile::TOrdinaryUser::kNobody;

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

class WriteTarget : public testing::Test {
 protected:
  void SetUp() override {
    FDir = testfolder::Fresh("zumo-shell");
    fs::create_directories(FDir / "sub");
    std::ofstream(Path("file")) << "old";
    std::ofstream(Path("sub/file")) << "other";
  }
  void TearDown() override { fs::remove_all(FDir); }
  std::string Path(const std::string& name) const { return (FDir / name).string(); }

  // Whether path leads to the name in the folder (relative to FDir).
  testing::AssertionResult LeadsTo(const std::string& path, const std::string& folder, const std::string& name,
                                   uid_t follower = ::geteuid()) const {
    shell::TWriteTarget target;
    if (!shell::FindWriteTarget(path, follower, target)) return testing::AssertionFailure() << "errno " << errno;
    struct stat got {}, want {};
    if (::fstat(target.Folder.Get(), &got) != 0 || ::stat(Path(folder).c_str(), &want) != 0)
      return testing::AssertionFailure() << "no folder";
    if (!SameFile(got, want)) return testing::AssertionFailure() << "another folder than " << folder;
    if (target.Name != name) return testing::AssertionFailure() << "the name " << target.Name;
    return testing::AssertionSuccess();
  }

  fs::path FDir;
};

TEST_F(WriteTarget, FollowsEveryLinkToWhereTheChainEnds) {
  fs::create_symlink("file", Path("relative"));
  fs::create_symlink(Path("file"), Path("absolute"));
  fs::create_symlink("../relative", Path("sub/up"));
  fs::create_symlink("sub/up", Path("chain"));
  fs::create_symlink("sub/new", Path("dangling"));
  fs::create_symlink("file", Path("sub/own"));  // sub/file, not the file beside the link to it
  fs::create_symlink("sub/own", Path("to-own"));
  fs::create_symlink("sub", Path("via"));
  const struct {
    const char* path;
    const char* folder;
    const char* name;
  } cases[] = {
      {"file", ".", "file"},
      {"missing", ".", "missing"},  // a new file
      {"relative", ".", "file"},
      {"absolute", ".", "file"},
      {"sub/up", ".", "file"},  // from the link's own folder
      {"chain", ".", "file"},
      {"to-own", "sub", "file"},
      {"via/file", "sub", "file"},  // a link among the folders
      {"via/../file", ".", "file"},  // ".." of where the link led
      {"dangling", "sub", "new"},    // where writing through it would create the file
  };
  for (const auto& c : cases) EXPECT_TRUE(LeadsTo(Path(c.path), c.folder, c.name)) << c.path;
}

// What an open for writing that may create the file says of path: 0 when
// it opened.
int KernelError(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd < 0) return errno;
  ::close(fd);
  return 0;
}

// Refused as the kernel refuses them, with its reason.
TEST_F(WriteTarget, LoopsMissingFoldersAndFoldersAreRefused) {
  fs::create_symlink("b", Path("a"));
  fs::create_symlink("a", Path("b"));
  fs::create_symlink("self", Path("self"));
  fs::create_symlink("/", Path("root"));
  fs::create_symlink("sub/.", Path("to-sub-dot"));
  const struct {
    const char* path;
    int error;
  } cases[] = {{"a", ELOOP},           {"self", ELOOP},        {"a/x", ELOOP},         {"nowhere/x", ENOENT},
               {"file/x", ENOTDIR},    {"sub/", EISDIR},       {"sub/..", EISDIR},     {"root", EISDIR},
               {"newname/.", ENOENT},  {"file/.", ENOTDIR},    {"sub/.", EISDIR},      {"sub/./", EISDIR},
               {"to-sub-dot", EISDIR}, {"sub/newname/.", ENOENT}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(KernelError(Path(c.path)), c.error) << "the kernel's own answer";
    shell::TWriteTarget target;
    errno = 0;
    EXPECT_FALSE(shell::FindWriteTarget(Path(c.path), ::geteuid(), target));
    EXPECT_EQ(errno, c.error);
  }
  EXPECT_FALSE(fs::exists(Path("newname")));
}

// The kernel follows 40 links in one path and refuses the 41st; so does
// the walk, neither sooner nor later.
TEST_F(WriteTarget, FortyLinksAreFollowedAndTheFortyFirstIsALoop) {
  for (const int links : {39, 40, 41}) {
    SCOPED_TRACE(testing::Message() << links << " links");
    fs::remove_all(FDir / "chain");
    fs::create_directories(FDir / "chain");
    std::string previous = "../file";
    for (int i = 1; i <= links; ++i) {
      const std::string name = "l" + std::to_string(i);
      fs::create_symlink(previous, FDir / "chain" / name);
      previous = name;
    }
    const std::string path = Path("chain/" + previous);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
    EXPECT_EQ(fd >= 0, links <= 40) << "the kernel's own limit";
    if (links <= 40) {
      EXPECT_TRUE(LeadsTo(path, ".", "file"));
    } else {
      shell::TWriteTarget target;
      errno = 0;
      EXPECT_FALSE(shell::FindWriteTarget(path, ::geteuid(), target));
      EXPECT_EQ(errno, ELOOP);
    }
  }
}

// In a folder everyone may write that has the sticky bit, a link is followed
// only when it belongs to the follower or to the folder's owner, whether the
// kernel's own rule is on or not; elsewhere any link is followed.
TEST_F(WriteTarget, SharedStickyFoldersFollowOnlyLinksOfTheFollowerOrTheOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving links to other users needs root";
  fs::create_directories(FDir / "shared");
  const struct {
    mode_t folderMode;
    uid_t linkOwner, follower;
    bool followed;
  } cases[] = {
      {01777, kNobody, 0, false},       // another user's link, for root
      {01777, kNobody, kNobody, true},  // the follower's own
      {01777, 0, kNobody, true},        // the folder owner's
      {01777, 0, 0, true},
      {00777, kNobody, 0, true},  // not sticky
      {01755, kNobody, 0, true},  // not writable by everyone
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::oct << c.folderMode << std::dec << " link of " << c.linkOwner
                                    << " for " << c.follower);
    ASSERT_EQ(::chmod(Path("shared").c_str(), c.folderMode), 0);
    fs::remove(Path("shared/out.bmp"));
    fs::create_symlink(Path("file"), Path("shared/out.bmp"));
    ASSERT_EQ(::lchown(Path("shared/out.bmp").c_str(), c.linkOwner, c.linkOwner), 0);
    if (c.followed) {
      EXPECT_TRUE(LeadsTo(Path("shared/out.bmp"), ".", "file", c.follower));
    } else {
      shell::TWriteTarget target;
      errno = 0;
      EXPECT_FALSE(shell::FindWriteTarget(Path("shared/out.bmp"), c.follower, target));
      EXPECT_EQ(errno, EACCES);
    }
  }
}

TEST_F(WriteTarget, WithoutFollowingTheLastLinkTheLinkIsTheTarget) {
  fs::create_symlink("sub/new", Path("dangling"));
  fs::create_symlink("sub", Path("via"));
  shell::TWriteTarget target;
  ASSERT_TRUE(shell::FindWriteTarget(Path("dangling"), ::geteuid(), target, false));
  EXPECT_EQ(target.Name, "dangling");
  ASSERT_TRUE(shell::FindWriteTarget(Path("via/new"), ::geteuid(), target, false));
  EXPECT_EQ(target.Name, "new") << "links among the folders are still followed";
}

}  // namespace

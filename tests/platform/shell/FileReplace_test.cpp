// The one file writer: only regular files are replaced, a replaced file
// stays what it was (owner, group, mode, its other names), and what a killed
// writer left goes with the next write.
#include "platform/shell/FileReplace.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "tests/platform/shell/FileReplaceFixture.h"
#include "tests/support/OrdinaryUser.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t kNobody = hostile::TOrdinaryUser::kNobody;
using shell::TWriteResult;

class FileReplace : public writertest::TWriterFolder {};

bool MakeSocket(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  if (fd >= 0) ::close(fd);
  return bound;
}

// Nothing but a regular file is replaced or written, directly or through a
// link: the special file stays itself, and nothing new is left beside it.
TEST_F(FileReplace, OnlyARegularFileIsReplaced) {
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0644), 0);
  ASSERT_TRUE(MakeSocket(Path("socket")));
  fs::create_directories(FDir / "folder");
  std::vector<std::string> special = {"fifo", "socket", "folder"};
  if (::geteuid() == 0 && ::mknod(Path("device").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0)
    special.push_back("device");  // a null device of our own, never the machine's
  for (const std::string& name : special) fs::create_symlink(name, Path("link-to-" + name));
  const std::set<std::string> before = Names();
  for (const std::string& name : special) {
    for (const std::string& path : {name, "link-to-" + name}) {
      SCOPED_TRACE(path);
      const struct stat old = Stat(Path(name));
      EXPECT_EQ(Replace(path), TWriteResult::kRefused);
      const struct stat now = Stat(Path(name));
      EXPECT_EQ(now.st_ino, old.st_ino);
      EXPECT_EQ(now.st_mode, old.st_mode);
      EXPECT_TRUE(fs::is_symlink(Path("link-to-" + name)));
    }
  }
  EXPECT_EQ(Names(), before);
}

// As root, into a shared sticky folder, where another user planted a link
// to a file of root's: the link is not followed, so root's file keeps its
// bytes. A link of the folder's owner is followed.
TEST_F(FileReplace, AnotherUsersLinkInASharedFolderIsNotFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving links to other users needs root";
  fs::create_directories(FDir / "shared");
  ::chmod(Path("shared").c_str(), 01777);
  std::ofstream(Path("roots")) << "root's";
  fs::create_symlink(Path("roots"), Path("shared/out.bmp"));
  ASSERT_EQ(::lchown(Path("shared/out.bmp").c_str(), kNobody, kNobody), 0);
  EXPECT_EQ(Replace("shared/out.bmp"), TWriteResult::kRefused);
  EXPECT_EQ(Slurp(Path("roots")), "root's");
  EXPECT_TRUE(fs::is_symlink(Path("shared/out.bmp")));
  EXPECT_EQ(Names("shared"), std::set<std::string>{"out.bmp"});
  ASSERT_EQ(::lchown(Path("shared/out.bmp").c_str(), 0, 0), 0);
  EXPECT_EQ(Replace("shared/out.bmp"), TWriteResult::kWritten);
  EXPECT_EQ(Slurp(Path("roots")), "new");
}

// A rename would give the file a new inode: fine for a plain file of the
// writer's own, but not where the file would lose its other names, its
// owner, or could not be replaced at all. Those are written in place.
TEST_F(FileReplace, AReplacedFileStaysWhatItWas) {
  if (::geteuid() != 0) GTEST_SKIP() << "the cases need files of other users";
  const struct {
    const char* name;
    uid_t owner;     // of the file
    mode_t mode;     // of the file
    bool otherName;  // a second hard link
    mode_t folder;   // mode of a root-owned folder
    bool asNobody;   // the writer drops to the ordinary user
    bool inPlace;
  } cases[] = {
      {"own file", 0, 0640, false, 0755, false, false},
      {"a user's file, by root", kNobody, 0640, false, 0755, false, false},
      {"mode 666 in root's folder", 0, 0666, false, 0755, true, true},
      {"a second name", 0, 0644, true, 0755, false, true},
      {"a user's own file in a sticky folder", kNobody, 0644, false, 01777, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(FDir / "f");
    fs::create_directories(FDir / "f");
    const std::string path = Path("f/out.bmp");
    std::ofstream(path) << "the old content, longer than the new";
    ASSERT_EQ(::chown(path.c_str(), c.owner, c.owner), 0);
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    ASSERT_EQ(::chmod(Path("f").c_str(), c.folder), 0);
    if (c.otherName) fs::create_hard_link(path, Path("f/other.bmp"));
    const struct stat old = Stat(path);
    {
      std::optional<hostile::TOrdinaryUser> user;
      if (c.asNobody) user.emplace(std::initializer_list<std::string>{});
      ASSERT_EQ(hostile::TOrdinaryUser::ModesBind(), c.asNobody);
      EXPECT_EQ(Replace("f/out.bmp"), TWriteResult::kWritten);
    }
    const struct stat now = Stat(path);
    EXPECT_EQ(Slurp(path), "new");
    EXPECT_EQ(now.st_ino == old.st_ino, c.inPlace);
    EXPECT_EQ(now.st_uid, old.st_uid);
    EXPECT_EQ(now.st_gid, old.st_gid);
    EXPECT_EQ(now.st_mode, old.st_mode);
    if (c.otherName) {
      EXPECT_EQ(Slurp(Path("f/other.bmp")), "new");
    }
    EXPECT_EQ(Names("f").size(), c.otherName ? 2u : 1u) << "nothing left beside";
  }
}

// A killed writer leaves its staging name; the next write into the folder
// removes those of processes that are gone and its own, and leaves a live
// writer's and every other name alone, the user's own "out.bmp.new2024" too.
TEST_F(FileReplace, TheNextWriteRemovesWhatAKilledOneLeft) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  const std::string gone = std::to_string(child), live = std::to_string(::getppid()), own = std::to_string(::getpid());
  const std::string longName = std::string(251, 'n') + ".bmp";  // the longest a name may be
  for (const std::string& target : {std::string("out.bmp"), longName}) {
    SCOPED_TRACE(target.size());
    fs::remove_all(FDir);
    fs::create_directories(FDir);
    const auto staging = [&](const std::string& pid, const std::string& random = "k3j9x0aq") {
      return "." + target.substr(0, 200) + ".zumo3-" + pid + "-" + random;
    };
    const std::set<std::string> left = {staging(gone), staging(own)};
    std::set<std::string> kept = {staging(live),
                                  staging(gone, "k3j9x0a"),
                                  staging(gone, "K3J9X0AQ"),
                                  staging(gone) + ".bak",
                                  staging("x" + gone),
                                  ".other.bmp.zumo3-" + gone + "-k3j9x0aq",
                                  target + ".new" + gone,
                                  target + ".new" + gone + "-2",
                                  target + ".new" + own,
                                  target + ".new2024",
                                  target + ".newer"};
    std::erase_if(kept, [](const std::string& name) { return name.size() > NAME_MAX; });
    for (const std::string& name : kept) std::ofstream(Path(name)) << "the user's";
    for (const std::string& name : left) std::ofstream(Path(name)) << "left";
    ASSERT_EQ(Replace(target), TWriteResult::kWritten);
    kept.insert(target);
    EXPECT_EQ(Names(), kept);
  }
}

// A new file appears whole or not at all, and never where a name is taken,
// not even by a link that leads nowhere.
TEST_F(FileReplace, ANewFileNeverTakesAUsedName) {
  std::ofstream(Path("file")) << "old";
  fs::create_symlink("nowhere", Path("dangling"));
  const std::string bytes = "new";
  for (const char* name : {"file", "dangling"}) {
    EXPECT_EQ(shell::CreateNewFile(Path(name), bytes.data(), bytes.size(), 0644), TWriteResult::kExists) << name;
  }
  EXPECT_EQ(Slurp(Path("file")), "old");
  EXPECT_FALSE(fs::exists(Path("nowhere")));
  const mode_t mask = ::umask(022);
  EXPECT_EQ(shell::CreateNewFile(Path("fresh"), bytes.data(), bytes.size(), 0666), TWriteResult::kWritten);
  ::umask(mask);
  EXPECT_EQ(Slurp(Path("fresh")), "new");
  EXPECT_EQ(Stat(Path("fresh")).st_mode & 07777, 0644u) << "as an open that creates it";
  EXPECT_EQ(Names(), (std::set<std::string>{"file", "dangling", "fresh"}));
}

}  // namespace

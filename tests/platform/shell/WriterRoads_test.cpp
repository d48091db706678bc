// The file writer on its rarer roads: a disk that fills or a file-size
// limit during an in-place write, extended attributes, filesystems that
// lack what it likes to use, and the flushes after a rename. Filesystems
// are played by replacing the writer's system calls (WriterCalls.h), and
// where the kernel itself can show it, shown for real.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>

#include "platform/shell/FileReplace.h"
#include "platform/shell/WriterCalls.h"
#include "tests/platform/shell/FileReplaceFixture.h"
#include "tests/support/OrdinaryUser.h"

namespace fs = std::filesystem;

namespace {

using shell::TWriteResult;
using shell::TWriterCalls;

class WriterRoads : public writertest::TWriterFolder {};

const TWriterCalls kReal = shell::WriterCalls();

// Replaces writer calls for the time it lives.
class TPlayedCalls {
 public:
  TPlayedCalls() : FSaved(shell::WriterCalls()) {}
  ~TPlayedCalls() { shell::WriterCalls() = FSaved; }
  TPlayedCalls(const TPlayedCalls&) = delete;
  TPlayedCalls& operator=(const TPlayedCalls&) = delete;
  TWriterCalls* operator->() const { return &shell::WriterCalls(); }

 private:
  TWriterCalls FSaved;
};

std::string Bytes(std::size_t size, char c) { return std::string(size, c); }

// An old file of 1000 bytes with a second name, so that it is written in
// place; both names must show the same bytes afterwards.
struct TTwoNames {
  std::string Path, Other;
  TTwoNames(const std::string& path, const std::string& other, const std::string& bytes) : Path(path), Other(other) {
    std::ofstream(path, std::ios::binary) << bytes;
    fs::create_hard_link(path, other);
  }
};

// A disk that has room up to gRoomEnd bytes of the file being written:
// a write stops there part-way, and fallocate refuses to pass it or, with
// gNoFallocate, is missing.
off_t gRoomEnd = 0;
bool gNoFallocate = false;

ssize_t WriteWithinRoom(int fd, const void* data, std::size_t size, off_t offset) {
  if (offset >= gRoomEnd) {
    errno = ENOSPC;
    return -1;
  }
  return kReal.PWrite(fd, data, std::min<std::size_t>(size, std::size_t(gRoomEnd - offset)), offset);
}

int AllocateWithinRoom(int fd, int mode, off_t offset, off_t length) {
  errno = gNoFallocate ? EOPNOTSUPP : ENOSPC;
  if (gNoFallocate || offset + length > gRoomEnd) return -1;
  return kReal.FAllocate(fd, mode, offset, length);
}

// In place, the old bytes change only once the new ones have room: where
// they have none, the write fails and the old file is whole under both
// names, with fallocate or without it.
TEST_F(WriterRoads, AnInPlaceWriteWithoutRoomKeepsTheOldBytes) {
  const std::string old = Bytes(1000, 'o');
  const struct {
    const char* name;
    bool noFallocate;
    off_t room;
    std::size_t size;  // of the new content
    bool written;
  } cases[] = {
      {"no room for the reservation", false, 2000, 3000, false},
      {"no fallocate: the tail stops part-way", true, 2000, 3000, false},
      {"no fallocate: no room at all", true, 1000, 3000, false},
      {"room, with fallocate", false, 1 << 20, 3000, true},
      {"room, without fallocate", true, 1 << 20, 3000, true},
      {"a shorter content needs no room", true, 1000, 500, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(FDir);
    fs::create_directories(FDir);
    const TTwoNames file(Path("out.bmp"), Path("other.bmp"), old);
    std::string bytes = Bytes(c.size, 'n');
    bytes.front() = 'N';
    bytes.back() = 'E';
    TPlayedCalls played;
    played->PWrite = WriteWithinRoom;
    played->FAllocate = AllocateWithinRoom;
    gRoomEnd = c.room;
    gNoFallocate = c.noFallocate;
    errno = 0;
    EXPECT_EQ(Replace("out.bmp", bytes), c.written ? TWriteResult::kWritten : TWriteResult::kFailed);
    if (!c.written) {
      EXPECT_EQ(errno, ENOSPC);
    }
    const std::string want = c.written ? bytes : old;
    EXPECT_EQ(Slurp(file.Path), want);
    EXPECT_EQ(Slurp(file.Other), want);
    EXPECT_EQ(Names().size(), 2u) << "nothing left beside";
  }
}

// The roads that write a file in place, each set up in a folder of its
// own around the file there, out.bmp: whether the ordinary user writes it,
// and whether the folder's refusal of a rename over it is played (a real
// sticky folder refuses only a file of another, whose owner the new file
// could not take, so the owner decides first).
struct TInPlaceRoad {
  const char* name;
  bool needsRoot;
  void (*prepare)(const std::string& folder, const std::string& path);
  bool asNobody;
  bool refusesRenameOver;
};

constexpr uid_t kNobody = hostile::TOrdinaryUser::kNobody;

void GiveTo(const std::string& path, uid_t owner, mode_t mode) {
  ASSERT_EQ(::chown(path.c_str(), owner, owner), 0) << path;
  ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

void SecondName(const std::string& folder, const std::string& path) {
  fs::create_hard_link(path, folder + "/other.bmp");
}
void RootsInRootsFolder(const std::string&, const std::string& path) { GiveTo(path, 0, 0666); }
void RootsInUsersFolder(const std::string& folder, const std::string& path) {
  GiveTo(folder, kNobody, 0755);
  GiveTo(path, 0, 0666);
}
void RootsInStickyFolder(const std::string& folder, const std::string& path) {
  GiveTo(folder, 0, 01777);
  GiveTo(path, 0, 0666);
}
void AsItIs(const std::string&, const std::string&) {}

const TInPlaceRoad kInPlaceRoads[] = {
    {"a second name", false, SecondName, false, false},
    {"a folder the user may not write", true, RootsInRootsFolder, true, false},
    {"an owner that cannot be kept", true, RootsInUsersFolder, true, false},
    {"a sticky folder", true, RootsInStickyFolder, true, false},
    {"a folder that refuses the rename over the file", false, AsItIs, false, true},
};

int NoRenameOver(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags);

int NoFallocate(int, int, off_t, off_t) {
  errno = EOPNOTSUPP;
  return -1;
}

// Runs the road's write of bytes over folder/out.bmp, played and as its
// user, in a child limited to limit bytes a file (none: 0); the child's
// exit status is 0 for kWritten, else the errno.
int WriteOnRoad(const TInPlaceRoad& road, bool fallocates, const std::string& folder, const std::string& bytes,
                rlim_t limit) {
  const pid_t child = ::fork();
  if (child == 0) {
    const rlimit limits{limit, limit};
    if (limit != 0) ::setrlimit(RLIMIT_FSIZE, &limits);
    TPlayedCalls played;
    if (road.refusesRenameOver) played->RenameAt2 = NoRenameOver;
    if (!fallocates) played->FAllocate = NoFallocate;
    std::optional<hostile::TOrdinaryUser> user;
    if (road.asNobody) user.emplace(std::initializer_list<std::string>{});
    errno = 0;
    const TWriteResult result = shell::ReplaceFile(folder + "/out.bmp", bytes.data(), bytes.size(), 0644);
    ::_exit(result == TWriteResult::kWritten ? 0 : errno == 0 ? 255 : errno);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
  EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The same with the kernel's own limit, on every road by which a file is
// written in place, with fallocate and without: a file-size limit below
// the new size (which would end the process by SIGXFSZ) fails the write
// before an old byte changes, also where the new content is no longer than
// the old file; a content within the limit is written, though the old file
// was larger. By rename, the old file is never touched.
TEST_F(WriterRoads, AFileSizeLimitFailsTheWriteBeforeTheOldBytesChange) {
  const std::string old = Bytes(1000, 'o');
  for (const bool inPlace : {true, false}) {
    SCOPED_TRACE(inPlace ? "in place" : "by rename");
    fs::remove_all(FDir);
    fs::create_directories(FDir);
    std::ofstream(Path("out.bmp"), std::ios::binary) << old;
    if (inPlace) fs::create_hard_link(Path("out.bmp"), Path("other.bmp"));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const rlimit limit{2000, 2000};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      const TWriteResult result = Replace("out.bmp", Bytes(3000, 'n'));
      ::_exit(result == TWriteResult::kFailed && errno == EFBIG ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0) << "a failed write with EFBIG";
    EXPECT_EQ(Slurp(Path("out.bmp")), old);
    if (inPlace) {
      EXPECT_EQ(Slurp(Path("other.bmp")), old);
    }
    EXPECT_EQ(Names().size(), inPlace ? 2u : 1u) << "nothing left beside";
  }
  const std::string larger = Bytes(3000, 'o');
  const rlim_t limit = 2000;
  for (const TInPlaceRoad& road : kInPlaceRoads) {
    if (road.needsRoot && ::geteuid() != 0) {
      std::printf("not tried without root: %s\n", road.name);
      continue;
    }
    for (const bool fallocates : {true, false}) {
      for (const std::size_t size : {std::size_t(1500), std::size_t(2500), std::size_t(3000), std::size_t(4000)}) {
        SCOPED_TRACE(std::string(road.name) + (fallocates ? "" : ", no fallocate") + ", new size " +
                     std::to_string(size));
        fs::remove_all(FDir);
        fs::create_directories(FDir / "f");
        const std::string folder = Path("f"), path = folder + "/out.bmp";
        std::ofstream(path, std::ios::binary) << larger;
        road.prepare(folder, path);
        const std::set<std::string> names = Names("f");
        const bool fits = size <= limit;
        const std::string bytes = Bytes(size, 'n');
        EXPECT_EQ(WriteOnRoad(road, fallocates, folder, bytes, limit), fits ? 0 : EFBIG);
        for (const std::string& name : names) {
          EXPECT_TRUE(Slurp(folder + "/" + name) == (fits ? bytes : larger)) << name << ": the old bytes, whole";
        }
        EXPECT_EQ(Names("f"), names) << "nothing left beside";
        const ino_t inode = Stat(path).st_ino;
        EXPECT_EQ(WriteOnRoad(road, fallocates, folder, "new", 0), 0);
        EXPECT_EQ(Slurp(path), "new");
        EXPECT_EQ(Stat(path).st_ino, inode) << "the road writes in place";
      }
    }
  }
}

// A small tmpfs of its own at folder for the time it lives.
class TSmallFilesystem {
 public:
  TSmallFilesystem(const std::string& folder, const std::string& size) : FFolder(folder) {
    fs::create_directories(folder);
    FMounted = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
  }
  ~TSmallFilesystem() {
    if (FMounted) ::umount2(FFolder.c_str(), MNT_DETACH);
  }
  TSmallFilesystem(const TSmallFilesystem&) = delete;
  TSmallFilesystem& operator=(const TSmallFilesystem&) = delete;
  bool Mounted() const { return FMounted; }
  std::size_t Free() const {
    struct statvfs space {};
    EXPECT_EQ(::statvfs(FFolder.c_str(), &space), 0);
    return std::size_t(space.f_bavail) * space.f_frsize;
  }

 private:
  std::string FFolder;
  bool FMounted = false;
};

// A picture with a second name on a small filesystem with about 1 MB free,
// written over by a larger one.
TEST_F(WriterRoads, AFullFilesystemFailsTheWriteBeforeTheOldBytesChange) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small filesystem needs root";
  const std::string folder = Path("small");
  const TSmallFilesystem small(folder, "2m");
  if (!small.Mounted()) GTEST_SKIP() << "no small filesystem here: " << std::strerror(errno);
  const std::string old = Bytes(900000, 'o');
  const TTwoNames file(folder + "/out.bmp", folder + "/other.bmp", old);
  std::ofstream(folder + "/filler", std::ios::binary) << Bytes(150000, 'f');
  const std::size_t free = small.Free();
  ASSERT_GT(free, 500000u);
  errno = 0;
  const std::string bytes = Bytes(old.size() + free + 100000, 'n');
  EXPECT_EQ(shell::ReplaceFile(file.Path, bytes.data(), bytes.size(), 0644), TWriteResult::kFailed);
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_TRUE(Slurp(file.Path) == old) << "the old picture, whole";
  EXPECT_TRUE(Slurp(file.Other) == old);
  EXPECT_EQ(small.Free(), free) << "the room taken is given back";
}

// Takes what room is left on the filesystem of folder.
void Fill(const std::string& folder) {
  std::ofstream filler(folder + "/filler", std::ios::binary);
  const std::string chunk = Bytes(1 << 16, 'f');
  for (int i = 0; i < 1024 && filler.write(chunk.data(), std::streamsize(chunk.size())).flush(); ++i) {
  }
  EXPECT_FALSE(filler) << "the filesystem filled up";
}

// A black picture kept sparse (as `cp --sparse=always` leaves it), on a
// full filesystem, written over in place by one no longer than it, on every
// road that writes in place, with fallocate and without: its holes need
// blocks, so the write fails before an old byte changes. Without holes, no
// block is needed and the write goes through, though the filesystem counts
// the whole range as wanted.
TEST_F(WriterRoads, AFullFilesystemFailsAnOverwriteOfHolesBeforeTheOldBytesChange) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small filesystem needs root";
  const std::string root = Path("small");
  const TSmallFilesystem small(root, "4m");
  if (!small.Mounted()) GTEST_SKIP() << "no small filesystem here: " << std::strerror(errno);
  std::string old(1 << 20, '\0');
  old.replace(0, 2, "BM");
  old.back() = '\x01';
  const std::string bytes = Bytes(old.size() - 1000, 'n');
  for (const TInPlaceRoad& road : kInPlaceRoads) {
    if (road.refusesRenameOver) continue;  // its new file is written first, and a full disk fails it there
    for (const bool fallocates : {true, false}) {
      for (const bool sparse : {true, false}) {
        SCOPED_TRACE(std::string(road.name) + (fallocates ? "" : ", no fallocate") + (sparse ? ", sparse" : ""));
        fs::remove_all(root + "/f");
        fs::remove(root + "/filler");
        fs::create_directories(root + "/f");
        const std::string folder = root + "/f", path = folder + "/out.bmp";
        {
          std::ofstream out(path, std::ios::binary);
          if (sparse) {
            out.write(old.data(), 4096).seekp(std::streamoff(old.size() - 1)).put(old.back());
          } else {
            out << old;
          }
        }
        ASSERT_EQ(Slurp(path), old);
        ASSERT_EQ(Stat(path).st_blocks < 512, sparse) << "holes only where sparse";
        road.prepare(folder, path);
        const std::set<std::string> names = Names("small/f");
        Fill(root);
        const std::size_t free = small.Free();
        const ino_t inode = Stat(path).st_ino;
        EXPECT_EQ(WriteOnRoad(road, fallocates, folder, bytes, 0), sparse ? ENOSPC : 0);
        for (const std::string& name : names) {
          EXPECT_TRUE(Slurp(folder + "/" + name) == (sparse ? old : bytes)) << name << ": the old picture, whole";
        }
        EXPECT_EQ(Names("small/f"), names) << "nothing left beside";
        EXPECT_EQ(Stat(path).st_ino, inode);
        EXPECT_EQ(small.Free(), free) << "no room taken";
      }
    }
  }
}

// The raw form of an access list that gives a second user read and write.
std::string AccessList(uid_t user) {
  std::string list;
  const auto put = [&](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) list += char(v >> (8 * i));
  };
  put(2, 4);  // version
  const std::uint32_t kAnyone = 0xFFFFFFFF;
  const struct {
    std::uint16_t tag, perm;
    std::uint32_t id;
  } entries[] = {{0x01, 6, kAnyone}, {0x02, 6, user}, {0x04, 4, kAnyone}, {0x10, 6, kAnyone}, {0x20, 4, kAnyone}};
  for (const auto& e : entries) {
    put(e.tag, 2);
    put(e.perm, 2);
    put(e.id, 4);
  }
  return list;
}

std::optional<std::string> Attribute(const std::string& path, const char* name) {
  std::string value(4096, '\0');
  const ssize_t n = ::getxattr(path.c_str(), name, value.data(), value.size());
  if (n < 0) return std::nullopt;
  value.resize(std::size_t(n));
  return value;
}

bool SetAttribute(const std::string& path, const char* name, const std::string& value) {
  return ::setxattr(path.c_str(), name, value.data(), value.size(), 0) == 0;
}

int RefuseAttribute(int, const char*, const void*, std::size_t, int) {
  errno = EPERM;
  return -1;
}

// A replaced file keeps its extended attributes and its access list, and
// takes none it lacked from its folder's default list; where one cannot be
// given to a new file, the file is written in place and keeps them.
TEST_F(WriterRoads, ExtendedAttributesAndAccessListsStay) {
  std::ofstream(Path("probe")) << "";
  if (!SetAttribute(Path("probe"), "user.probe", "1"))
    GTEST_SKIP() << "no user attributes in " << FDir << ": " << std::strerror(errno);
  const std::string list = AccessList(hostile::TOrdinaryUser::kNobody);
  const bool lists = SetAttribute(Path("probe"), "system.posix_acl_access", list);
  if (!lists) std::printf("no access lists in %s: only user attributes are tried\n", FDir.c_str());
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "an attribute refused to a new file" : "by rename");
    const std::string path = Path("out.bmp");
    fs::remove(path);
    std::ofstream(path) << "the old content";
    ASSERT_EQ(::chmod(path.c_str(), 0664), 0);
    ASSERT_TRUE(SetAttribute(path, "user.note", "kept"));
    if (lists) {
      ASSERT_TRUE(SetAttribute(path, "system.posix_acl_access", list));
    }
    const struct stat old = Stat(path);
    {
      TPlayedCalls played;
      if (refused) played->FSetXattr = RefuseAttribute;
      EXPECT_EQ(Replace("out.bmp"), TWriteResult::kWritten);
    }
    EXPECT_EQ(Slurp(path), "new");
    EXPECT_EQ(Stat(path).st_ino == old.st_ino, refused) << "in place only where needed";
    EXPECT_EQ(Stat(path).st_mode, old.st_mode);
    EXPECT_EQ(Attribute(path, "user.note"), "kept");
    if (lists) {
      EXPECT_EQ(Attribute(path, "system.posix_acl_access"), list);
    }
  }
  if (!lists) return;
  // A folder whose default list came after the file: the file stays without.
  fs::create_directories(FDir / "shared");
  std::ofstream(Path("shared/out.bmp")) << "old";
  ASSERT_TRUE(SetAttribute(Path("shared"), "system.posix_acl_default", list));
  EXPECT_EQ(Replace("shared/out.bmp"), TWriteResult::kWritten);
  EXPECT_EQ(Attribute(Path("shared/out.bmp"), "system.posix_acl_access"), std::nullopt);
  EXPECT_EQ(Slurp(Path("shared/out.bmp")), "new");
}

// Filesystems as they are played: each lacks one thing the writer likes.
int NoUnnamedFiles(int folder, const char* name, int flags, mode_t mode) {
  if ((flags & O_TMPFILE) == O_TMPFILE) {
    errno = EOPNOTSUPP;
    return -1;
  }
  return kReal.OpenAt(folder, name, flags, mode);
}

// No /proc, and a kernel that refuses AT_EMPTY_PATH to the process.
int NoNamesForUnnamedFiles(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
  if ((flags & AT_EMPTY_PATH) || std::string(from).starts_with("/proc/")) {
    errno = ENOENT;
    return -1;
  }
  return kReal.LinkAt(fromFolder, from, toFolder, to, flags);
}

// FAT: every mode but the mount's is refused.
int NoModes(int, mode_t) {
  errno = EPERM;
  return -1;
}

// Some FUSE filesystems: no rename that refuses a taken name, no links.
int NoNoReplaceRename(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) {
  if (flags & RENAME_NOREPLACE) {
    errno = EINVAL;
    return -1;
  }
  return kReal.RenameAt2(fromFolder, from, toFolder, to, flags);
}

int NoLinks(int, const char*, int, const char*, int) {
  errno = EPERM;
  return -1;
}

// A folder that refuses the rename over the file (sticky, the file another's).
int NoRenameOver(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) {
  if (flags == 0) {
    errno = EPERM;
    return -1;
  }
  return kReal.RenameAt2(fromFolder, from, toFolder, to, flags);
}

struct TFilesystem {
  const char* name;
  void (*play)(TWriterCalls&);
  bool keepsModes, inPlace;
};

const TFilesystem kFilesystems[] = {
    {"as it is", [](TWriterCalls&) {}, true, false},
    {"no unnamed files", [](TWriterCalls& c) { c.OpenAt = NoUnnamedFiles; }, true, false},
    {"no names for unnamed files", [](TWriterCalls& c) { c.LinkAt = NoNamesForUnnamedFiles; }, true, false},
    {"no modes", [](TWriterCalls& c) { c.FChmod = NoModes; }, false, false},
    {"no no-replace rename, no links",
     [](TWriterCalls& c) {
       c.RenameAt2 = NoNoReplaceRename;
       c.LinkAt = NoLinks;
     },
     true, false},
    {"no rename over the file", [](TWriterCalls& c) { c.RenameAt2 = NoRenameOver; }, true, true},
};

// Every road writes the whole file, replaces only where it may and never
// takes a used name; only where a rename is refused is the file written in
// place.
TEST_F(WriterRoads, EachFilesystemHasARoad) {
  const mode_t mask = ::umask(022);
  for (const TFilesystem& c : kFilesystems) {
    SCOPED_TRACE(c.name);
    fs::remove_all(FDir);
    fs::create_directories(FDir);
    std::ofstream(Path("out.bmp")) << "the old content";
    ASSERT_EQ(::chmod(Path("out.bmp").c_str(), 0640), 0);
    const struct stat old = Stat(Path("out.bmp"));
    TPlayedCalls played;
    c.play(*played.operator->());
    EXPECT_EQ(Replace("out.bmp"), TWriteResult::kWritten);
    EXPECT_EQ(Slurp(Path("out.bmp")), "new");
    EXPECT_EQ(Stat(Path("out.bmp")).st_ino == old.st_ino, c.inPlace);
    if (c.keepsModes) {
      EXPECT_EQ(Stat(Path("out.bmp")).st_mode, old.st_mode);
    }
    const std::string bytes = "a new stamp";
    EXPECT_EQ(shell::CreateNewFile(Path("fresh"), bytes.data(), bytes.size(), 0666), TWriteResult::kWritten);
    EXPECT_EQ(Slurp(Path("fresh")), bytes);
    if (c.keepsModes) {
      EXPECT_EQ(Stat(Path("fresh")).st_mode & 07777, 0644u);
    }
    EXPECT_EQ(shell::CreateNewFile(Path("out.bmp"), bytes.data(), bytes.size(), 0666), TWriteResult::kExists);
    EXPECT_EQ(Slurp(Path("out.bmp")), "new");
    EXPECT_EQ(Names(), (std::set<std::string>{"out.bmp", "fresh"})) << "nothing left beside";
  }
  ::umask(mask);
}

// A new file gets what the kernel gives a file that open(O_CREAT) makes in
// its folder with the same mode: the umask, or where the folder has a
// default access list, that list, which the umask does not narrow. So on
// every road a new file takes; a replaced file keeps its own mode and list.
TEST_F(WriterRoads, ANewFileGetsWhatItsFolderGivesAFileMadeThere) {
  std::ofstream(Path("probe")) << "";
  if (!SetAttribute(Path("probe"), "system.posix_acl_access", AccessList(kNobody)))
    GTEST_SKIP() << "no access lists in " << FDir << ": " << std::strerror(errno);
  fs::create_directories(FDir / "shared");
  fs::create_directories(FDir / "plain");
  const std::string share = "setfacl -d -m u:" + std::to_string(kNobody) + ":rw '" + Path("shared") + "'";
  ASSERT_EQ(std::system(share.c_str()), 0) << share << " (setfacl: package acl)";
  const struct TUmask {
    mode_t Old;
    ~TUmask() { ::umask(Old); }
  } restore{::umask(022)};
  const auto make = [](const std::string& path, mode_t mode) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    EXPECT_GE(fd, 0) << path;
    if (fd >= 0) ::close(fd);
  };
  const char* const kList = "system.posix_acl_access";
  make(Path("shared/touched"), 0666);
  ASSERT_EQ(Stat(Path("shared/touched")).st_mode & 07777, 0664u) << "the list's mask rw-, where the umask takes w";
  const std::string bytes = "a new picture";
  int count = 0;
  for (const TFilesystem& road : kFilesystems) {
    for (const char* folder : {"shared", "plain"}) {
      for (const bool create : {false, true}) {
        for (const mode_t mode : {mode_t(0666), mode_t(0600)}) {
          const std::string name = std::string(folder) + "/" + std::to_string(++count);
          SCOPED_TRACE(std::string(road.name) + ", " + name + (create ? ", created" : ", replaced") +
                       (mode == 0600 ? ", mode 600" : ", mode 666"));
          make(Path(name + "-made"), mode);
          {
            TPlayedCalls played;
            road.play(*played.operator->());
            EXPECT_EQ(create ? shell::CreateNewFile(Path(name), bytes.data(), bytes.size(), mode)
                             : shell::ReplaceFile(Path(name), bytes.data(), bytes.size(), mode),
                      TWriteResult::kWritten);
          }
          EXPECT_EQ(Slurp(Path(name)), bytes);
          EXPECT_EQ(Stat(Path(name)).st_mode, Stat(Path(name + "-made")).st_mode);
          EXPECT_EQ(Attribute(Path(name), kList), Attribute(Path(name + "-made"), kList));
        }
      }
    }
    if (!road.keepsModes) continue;
    SCOPED_TRACE(std::string(road.name) + ": a replaced file");
    const std::string path = Path("shared/old-" + std::to_string(++count));
    make(path, 0666);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    const struct stat old = Stat(path);
    const std::optional<std::string> list = Attribute(path, kList);
    {
      TPlayedCalls played;
      road.play(*played.operator->());
      EXPECT_EQ(shell::ReplaceFile(path, bytes.data(), bytes.size(), 0644), TWriteResult::kWritten);
    }
    EXPECT_EQ(Slurp(path), bytes);
    EXPECT_EQ(Stat(path).st_mode, old.st_mode);
    EXPECT_EQ(Attribute(path, kList), list);
  }
}

// A name at the staging name drawn (here the first draw is forced) stops
// no write, also where the folder cannot be listed and so no leftover in
// it can be found and removed.
int gDraws = 0;
ssize_t FirstDrawZero(void* buffer, std::size_t size, unsigned flags) {
  if (gDraws++ > 0) return kReal.GetRandom(buffer, size, flags);
  std::memset(buffer, 0, size);
  return ssize_t(size);
}

TEST_F(WriterRoads, ATakenStagingNameIsDrawnAgain) {
  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed file" : "named staging file");
    fs::remove_all(FDir);
    fs::create_directories(FDir / "locked");
    std::ofstream(Path("locked/out.bmp")) << "old";
    const std::string taken = Path("locked/.out.bmp.zumo3-" + std::to_string(::getpid()) + "-00000000");
    std::ofstream(taken) << "a leftover";
    {
      hostile::TOrdinaryUser user({Path("locked"), Path("locked/out.bmp")});
      ASSERT_EQ(::chmod(Path("locked").c_str(), 0300), 0);
      ASSERT_NE(::faccessat(AT_FDCWD, Path("locked").c_str(), R_OK, AT_EACCESS), 0) << "the folder cannot be listed";
      TPlayedCalls played;
      played->GetRandom = FirstDrawZero;
      if (!unnamed) played->OpenAt = NoUnnamedFiles;
      gDraws = 0;
      EXPECT_EQ(Replace("locked/out.bmp"), TWriteResult::kWritten);
      EXPECT_GE(gDraws, 2);
      ASSERT_EQ(::chmod(Path("locked").c_str(), 0700), 0);
    }
    EXPECT_EQ(Slurp(Path("locked/out.bmp")), "new");
  }
}

// After the file is flushed at its name, the folder is flushed too, or a
// crash could bring the old name back or lose the new one. The flush is
// seen as the folder's fsync while the name already holds the new bytes;
// the staging name used is of the form the cleanup removes.
ino_t gFolderInode = 0;
std::string gName, gWant, gStaging;
bool gFolderFlushed = false;

int SeeFlush(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_ino == gFolderInode) {
    std::string bytes(gWant.size() + 1, '\0');
    const int file = ::openat(fd, gName.c_str(), O_RDONLY | O_CLOEXEC);
    const ssize_t n = file >= 0 ? ::read(file, bytes.data(), bytes.size()) : -1;
    if (file >= 0) ::close(file);
    if (n >= 0 && bytes.substr(0, std::size_t(n)) == gWant) gFolderFlushed = true;
  }
  return kReal.FSync(fd);
}

int SeeStaging(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) {
  gStaging = from;
  return kReal.RenameAt2(fromFolder, from, toFolder, to, flags);
}

TEST_F(WriterRoads, TheFolderIsFlushedOnceTheNameHoldsTheNewFile) {
  std::ofstream(Path("out.bmp")) << "the old content";
  gFolderInode = Stat(FDir.string()).st_ino;
  const struct {
    const char* name;
    bool create, noLinks;
  } cases[] = {{"replaced", false, false}, {"created", true, false}, {"created without links", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TPlayedCalls played;
    played->FSync = SeeFlush;
    played->RenameAt2 = SeeStaging;
    if (c.noLinks) {
      played->RenameAt2 = NoNoReplaceRename;
      played->LinkAt = NoLinks;
    }
    gName = c.create ? std::string("fresh-") + (c.noLinks ? "2" : "1") : "out.bmp";
    gWant = std::string("new bytes of ") + c.name;
    gFolderFlushed = false;
    gStaging.clear();
    EXPECT_EQ(c.create ? shell::CreateNewFile(Path(gName), gWant.data(), gWant.size(), 0644) : Replace(gName, gWant),
              TWriteResult::kWritten);
    EXPECT_TRUE(gFolderFlushed);
    if (!c.noLinks) {
      // ".<name>.zumo3-<pid>-" and 8 of [0-9a-z].
      const std::string head = "." + gName + ".zumo3-" + std::to_string(::getpid()) + "-";
      const bool staged = gStaging.size() == head.size() + 8 && gStaging.compare(0, head.size(), head) == 0 &&
                          std::all_of(gStaging.begin() + std::ptrdiff_t(head.size()), gStaging.end(), [](char ch) {
                            return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'z');
                          });
      EXPECT_TRUE(staged) << gStaging;
    }
  }
}

// A path that names a folder makes no file, also where the folder is not
// there yet.
TEST_F(WriterRoads, APathEndingInADotMakesNoFile) {
  std::ofstream(Path("file")) << "old";
  const struct {
    const char* path;
    int error;
  } cases[] = {{"newname/.", ENOENT}, {"file/.", ENOTDIR}, {".", EISDIR}};
  const std::string bytes = "new";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    for (const bool create : {false, true}) {
      errno = 0;
      const TWriteResult result = create ? shell::CreateNewFile(Path(c.path), bytes.data(), bytes.size(), 0644)
                                         : shell::ReplaceFile(Path(c.path), bytes.data(), bytes.size(), 0644);
      EXPECT_EQ(result, TWriteResult::kRefused);
      EXPECT_EQ(errno, c.error);
    }
  }
  EXPECT_EQ(Names(), std::set<std::string>{"file"});
  EXPECT_EQ(Slurp(Path("file")), "old");
}

}  // namespace

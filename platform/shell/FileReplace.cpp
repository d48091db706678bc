#include "platform/shell/FileReplace.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/shell/Files.h"
#include "platform/shell/WriteTarget.h"
#include "platform/shell/WriterCalls.h"

namespace shell {
namespace {

TWriterCalls& Sys() { return WriterCalls(); }

// Where one write works: the final folder and the name in it.
struct TPlace {
  int Folder;  // opened as a path; every call below goes through it
  std::string Name;
};

struct TContent {
  const unsigned char* Bytes;
  std::size_t Size;
};

// Staging names: ".<name>.zumo3-<pid>-<8 of [0-9a-z]>", the name cut to
// kStagingBase bytes so that the staging name stays a legal name.
constexpr std::string_view kStagingMark = ".zumo3-";
constexpr std::size_t kStagingBase = 200;
constexpr std::size_t kRandomLength = 8;
constexpr std::string_view kRandomChars = "0123456789abcdefghijklmnopqrstuvwxyz";

std::string StagingHead(const std::string& name) {
  std::size_t n = std::min(name.size(), kStagingBase);
  while (n < name.size() && n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) --n;  // whole characters
  return "." + name.substr(0, n) + std::string(kStagingMark);
}

// A fresh staging name for the target.
std::string StagingName(const std::string& name) {
  unsigned char bytes[kRandomLength];
  if (Sys().GetRandom(bytes, sizeof bytes, GRND_NONBLOCK) != ssize_t(sizeof bytes)) {
    // No entropy yet (early at boot): the clock and a count serve, and a
    // name that is taken is drawn again.
    static std::uint64_t count = 0;
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::uint64_t mix = (std::uint64_t(now.tv_sec) << 30) ^ std::uint64_t(now.tv_nsec) ^ (++count << 52);
    for (unsigned char& b : bytes) {
      mix = mix * 6364136223846793005ull + 1442695040888963407ull;
      b = static_cast<unsigned char>(mix >> 56);
    }
  }
  std::string out = StagingHead(name) + std::to_string(::getpid()) + '-';
  for (const unsigned char b : bytes) out += kRandomChars[b % kRandomChars.size()];
  return out;
}

// The pid in a staging name of the target, or 0 when name is no staging
// name of it: nothing else is ever removed.
pid_t StagingPid(std::string_view name, const std::string& target) {
  const std::string head = StagingHead(target);
  if (name.substr(0, head.size()) != head) return 0;
  name.remove_prefix(head.size());
  const std::size_t dash = name.find('-');
  if (dash == 0 || dash > 9 || dash == name.npos || name.size() - dash - 1 != kRandomLength) return 0;
  long pid = 0;
  for (const char c : name.substr(0, dash)) {
    if (c < '0' || c > '9') return 0;
    pid = pid * 10 + (c - '0');
  }
  for (const char c : name.substr(dash + 1))
    if (kRandomChars.find(c) == kRandomChars.npos) return 0;
  return pid_t(pid);
}

// Staging names of the target left by writers that were killed: those of
// processes that are gone, and this process's own (its writes take turns,
// so none of its own is in use).
void RemoveLeftovers(const TPlace& place) {
  const int fd = ::openat(place.Folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return;
  }
  while (const dirent* e = ::readdir(dir)) {
    const pid_t pid = StagingPid(e->d_name, place.Name);
    if (pid > 0 && (pid == ::getpid() || (::kill(pid, 0) != 0 && errno == ESRCH)))
      ::unlinkat(place.Folder, e->d_name, 0);
  }
  ::closedir(dir);
}

void SyncFolder(int folder) {
  const TFileDescriptor fd(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.Opened()) Sys().FSync(fd.Get());
}

bool WriteAt(int fd, const unsigned char* bytes, std::size_t size, off_t offset) {
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = Sys().PWrite(fd, bytes + done, size - done, offset + off_t(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    done += std::size_t(n);
  }
  return true;
}

// A file-size limit ends the process by SIGXFSZ unless the signal is
// handled; while a write goes on, it makes that write fail (EFBIG) instead.
class TFileSizeLimitFails {
 public:
  TFileSizeLimitFails() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    FSet = ::sigaction(SIGXFSZ, nullptr, &FOld) == 0 && FOld.sa_handler == SIG_DFL &&
           ::sigaction(SIGXFSZ, &ignore, nullptr) == 0;
  }
  ~TFileSizeLimitFails() {
    if (FSet) ::sigaction(SIGXFSZ, &FOld, nullptr);
  }
  TFileSizeLimitFails(const TFileSizeLimitFails&) = delete;
  TFileSizeLimitFails& operator=(const TFileSizeLimitFails&) = delete;

 private:
  struct sigaction FOld {};
  bool FSet = false;
};

// The regular file at the name, open for writing in place: the open checks
// that this process may write it. Non-blocking, in case a FIFO is swapped in
// after the look at the name.
TFileDescriptor OpenExisting(const TPlace& place, struct stat& st) {
  if (!S_ISREG(st.st_mode)) {
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return TFileDescriptor();
  }
  TFileDescriptor fd(
      ::openat(place.Folder, place.Name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.Opened() || ::fstat(fd.Get(), &st) != 0) return TFileDescriptor();
  if (!S_ISREG(st.st_mode)) {
    errno = EINVAL;
    return TFileDescriptor();
  }
  return fd;
}

// Gives blocks to the holes of the file before end where the filesystem
// cannot allocate them: zeros, as a hole reads already. A filesystem that
// reports no holes (SEEK_HOLE unknown to it) is taken at its word.
bool FillHoles(int fd, off_t end) {
  static const unsigned char kZeros[1 << 16] = {};
  for (off_t at = 0; at < end;) {
    const off_t hole = ::lseek(fd, at, SEEK_HOLE);
    if (hole < 0) return errno == EINVAL || errno == ENXIO;
    if (hole >= end) return true;
    off_t data = ::lseek(fd, hole, SEEK_DATA);
    if (data < 0 && errno != ENXIO) return false;
    data = data < 0 ? end : std::min(data, end);
    for (off_t zero = hole; zero < data;) {
      const std::size_t size = std::size_t(std::min<off_t>(data - zero, off_t(sizeof kZeros)));
      if (!WriteAt(fd, kZeros, size, zero)) return false;
      zero += off_t(size);
    }
    at = data;
  }
  return true;
}

// The room for every byte of the new content, held before the first old
// byte changes: within the file-size limit, and blocks for the whole new
// range, the old file's holes among them (fallocate; where the filesystem
// has none, the holes filled with zeros and the new tail written past the
// old end). On failure the file is cut back to its old length with every
// old byte as it was.
bool HoldRoom(int fd, const TContent& content, off_t oldSize) {
  rlimit limit {};
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && content.Size > limit.rlim_cur) {
    errno = EFBIG;
    return false;
  }
  const off_t size = off_t(content.Size);
  if (size == 0) return true;
  int reserved;
  do reserved = Sys().FAllocate(fd, 0, 0, size);
  while (reserved != 0 && errno == EINTR);
  if (reserved == 0) return true;
  const std::size_t kept = std::min(content.Size, std::size_t(oldSize));
  const bool held = (errno == EOPNOTSUPP || errno == ENOSYS) && FillHoles(fd, off_t(kept)) &&
                    WriteAt(fd, content.Bytes + kept, content.Size - kept, oldSize);
  if (!held && size > oldSize) {
    const int error = errno;
    (void)!::ftruncate(fd, oldSize);
    errno = error;
  }
  return held;
}

bool WriteInPlace(int fd, const TContent& content, off_t oldSize) {
  return HoldRoom(fd, content, oldSize) && WriteAt(fd, content.Bytes, content.Size, 0) &&
         ::ftruncate(fd, off_t(content.Size)) == 0 && Sys().FSync(fd) == 0;
}

// Gives an unnamed file the staging name; /proc serves where the direct form
// needs a privilege the process lacks.
bool LinkUnnamed(int fd, const TPlace& place, const std::string& staging) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (Sys().LinkAt(AT_FDCWD, self.c_str(), place.Folder, staging.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  return Sys().LinkAt(fd, "", place.Folder, staging.c_str(), AT_EMPTY_PATH) == 0;
}

// The new file takes the owner and group of the one it replaces; false when
// this process may not give them.
bool KeepOwner(int fd, const struct stat& old) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  if (st.st_uid == old.st_uid && st.st_gid == old.st_gid) return true;
  return ::fchown(fd, old.st_uid, old.st_gid) == 0;
}

// A mode the filesystem cannot hold (FAT gives every file its mount's, and
// refuses others with EPERM) is no failure of the write.
bool GiveMode(int fd, mode_t mode) { return Sys().FChmod(fd, mode) == 0 || errno == EPERM; }

// The names of the extended attributes of fd; none where the filesystem
// has no such attributes.
bool AttributeNames(int fd, std::vector<std::string>& names) {
  names.clear();
  std::string list;
  for (;;) {
    const ssize_t size = Sys().FListXattr(fd, nullptr, 0);
    if (size < 0) return errno == ENOTSUP;
    list.resize(std::size_t(size));
    const ssize_t n = Sys().FListXattr(fd, list.data(), list.size());
    if (n >= 0) {
      list.resize(std::size_t(n));
      break;
    }
    if (errno != ERANGE) return false;  // grown since: again
  }
  for (std::size_t start = 0; start < list.size();) {
    const std::size_t end = std::min(list.find('\0', start), list.size());
    if (end > start) names.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return true;
}

bool Attribute(int fd, const std::string& name, std::string& value) {
  for (;;) {
    const ssize_t size = Sys().FGetXattr(fd, name.c_str(), nullptr, 0);
    if (size < 0) return false;
    value.resize(std::size_t(size));
    const ssize_t n = Sys().FGetXattr(fd, name.c_str(), value.data(), value.size());
    if (n >= 0) {
      value.resize(std::size_t(n));
      return true;
    }
    if (errno != ERANGE) return false;
  }
}

// The new file takes the extended attributes of the old one, access lists
// among them, and keeps none the old one lacks (a folder's default access
// list); false when one cannot be given or taken.
bool KeepAttributes(int from, int to) {
  std::vector<std::string> had, has;
  if (!AttributeNames(from, had) || !AttributeNames(to, has)) return false;
  for (const std::string& name : has)
    if (std::find(had.begin(), had.end(), name) == had.end() && Sys().FRemoveXattr(to, name.c_str()) != 0)
      return false;
  std::string value, current;
  for (const std::string& name : had) {
    if (!Attribute(from, name, value)) return false;
    if (Attribute(to, name, current) && current == value) continue;  // as a label the system gave both
    if (Sys().FSetXattr(to, name.c_str(), value.data(), value.size(), 0) != 0) return false;
  }
  return true;
}

// The file the new content replaces, if any.
struct TOld {
  const struct stat* Stat;
  int Fd;
};

enum class TStaged {
  kStaged,
  kNoNewFile,      // none may be made here, or not with the old owner
  kNoUnnamedFile,  // a named one may serve
  kNoAttributes,   // the old file's extended attributes cannot be given to a new one
  kFailed,
};

// The new file, unnamed or at a fresh staging name.
TFileDescriptor OpenNew(const TPlace& place, bool named, mode_t mode, std::string& staging) {
  if (!named) return TFileDescriptor(Sys().OpenAt(place.Folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
  for (int draw = 0; draw < 3; ++draw) {
    staging = StagingName(place.Name);
    TFileDescriptor fd(
        Sys().OpenAt(place.Folder, staging.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (fd.Opened() || errno != EEXIST) return fd;
  }
  return TFileDescriptor();
}

// The new content as a file flushed to disk at a staging name. A new name
// gets what the kernel gives a file made in its folder with mode: the umask
// or the folder's default access list.
TStaged StageAs(const TPlace& place, bool named, const TContent& content, const TOld& old, mode_t mode,
                std::string& staging) {
  TFileDescriptor fd = OpenNew(place, named, old.Stat ? 0600 : mode, staging);
  if (!fd.Opened()) return named ? TStaged::kNoNewFile : TStaged::kNoUnnamedFile;
  const auto drop = [&](TStaged result) {
    const int error = errno;
    if (named) ::unlinkat(place.Folder, staging.c_str(), 0);
    errno = error;
    return result;
  };
  if (old.Stat && !KeepOwner(fd.Get(), *old.Stat)) return drop(TStaged::kNoNewFile);
  const bool moded = !old.Stat || GiveMode(fd.Get(), old.Stat->st_mode & 07777);
  if (!moded || !WriteAt(fd.Get(), content.Bytes, content.Size, 0)) return drop(TStaged::kFailed);
  // After the bytes: writing takes a file capability away.
  if (old.Stat && !KeepAttributes(old.Fd, fd.Get())) return drop(TStaged::kNoAttributes);
  if (Sys().FSync(fd.Get()) != 0) return drop(TStaged::kFailed);
  if (!named) {
    staging = StagingName(place.Name);
    if (!LinkUnnamed(fd.Get(), place, staging)) return TStaged::kNoUnnamedFile;
  }
  if (!fd.Close()) {
    ::unlinkat(place.Folder, staging.c_str(), 0);
    return TStaged::kFailed;
  }
  return TStaged::kStaged;
}

// Unnamed while it is written, so a killed writer leaves nothing; where the
// filesystem cannot make such a file or give it a name (no /proc, and a
// kernel that refuses AT_EMPTY_PATH to the process), at a staging name.
TStaged Stage(const TPlace& place, const TContent& content, const TOld& old, mode_t mode, std::string& staging) {
  const TStaged unnamed = StageAs(place, false, content, old, mode, staging);
  return unnamed == TStaged::kNoUnnamedFile ? StageAs(place, true, content, old, mode, staging) : unnamed;
}

enum class TPut { kPut, kFailed, kNoAtomicCreate };

// Puts the staged file at the name: over the old file, or at a name that
// must still be free.
TPut PutInPlace(const TPlace& place, const std::string& staging, bool replace) {
  const char* from = staging.c_str();
  const char* to = place.Name.c_str();
  const unsigned flags = replace ? 0 : RENAME_NOREPLACE;
  if (Sys().RenameAt2(place.Folder, from, place.Folder, to, flags) == 0) return TPut::kPut;
  TPut put = TPut::kFailed;
  if (!replace && (errno == EINVAL || errno == ENOSYS)) {
    // No such rename here: a link cannot replace either.
    if (Sys().LinkAt(place.Folder, from, place.Folder, to, 0) == 0)
      put = TPut::kPut;
    else if (errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS)
      put = TPut::kNoAtomicCreate;  // no links either
  }
  const int error = errno;
  ::unlinkat(place.Folder, from, 0);
  errno = error;
  return put;
}

// Where the filesystem has neither a rename that refuses a taken name nor
// hard links, the new name itself is made (only if free) and written; it
// is removed again when the write fails.
TWriteResult CreateInPlace(const TPlace& place, const TContent& content, mode_t mode) {
  TFileDescriptor fd(
      Sys().OpenAt(place.Folder, place.Name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
  if (!fd.Opened()) return errno == EEXIST ? TWriteResult::kExists : TWriteResult::kFailed;
  if (WriteAt(fd.Get(), content.Bytes, content.Size, 0) && Sys().FSync(fd.Get()) == 0 && fd.Close()) {
    SyncFolder(place.Folder);
    return TWriteResult::kWritten;
  }
  const int error = errno;
  ::unlinkat(place.Folder, place.Name.c_str(), 0);
  errno = error;
  return TWriteResult::kFailed;
}

bool Denied() { return errno == EACCES || errno == EPERM; }

// A rename that fails for want of permission over an existing file (a
// sticky folder) leaves it to be written in place.
std::optional<TWriteResult> Renamed(const TPlace& place, const std::string& staging, const TContent& content,
                                    bool exists, mode_t mode) {
  switch (PutInPlace(place, staging, exists)) {
    case TPut::kPut:
      SyncFolder(place.Folder);
      return TWriteResult::kWritten;
    case TPut::kNoAtomicCreate:
      return CreateInPlace(place, content, mode);
    case TPut::kFailed:
      if (!exists) return errno == EEXIST ? TWriteResult::kExists : TWriteResult::kFailed;
      if (!Denied()) return TWriteResult::kFailed;
      return std::nullopt;
  }
  return TWriteResult::kFailed;
}

std::mutex gWriting;  // one write at a time: a staging name of this process is then always a leftover

TWriteResult Write(const std::string& path, const TContent& content, mode_t mode, bool replace) {
  const std::lock_guard<std::mutex> turn(gWriting);
  const TFileSizeLimitFails limitFails;
  TWriteTarget target;
  if (!FindWriteTarget(path, ::geteuid(), target, replace)) return TWriteResult::kRefused;
  const TPlace place{target.Folder.Get(), target.Name};
  struct stat old {};
  TFileDescriptor existing;
  if (::fstatat(place.Folder, place.Name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0) {
    if (!replace) {
      errno = EEXIST;
      return TWriteResult::kExists;
    }
    existing = OpenExisting(place, old);
    if (!existing.Opened()) return TWriteResult::kRefused;
  } else if (errno != ENOENT) {
    return TWriteResult::kRefused;
  }
  RemoveLeftovers(place);
  const bool exists = existing.Opened();
  // Another name of the file would keep the old bytes after a rename.
  if (!exists || old.st_nlink == 1) {
    std::string staging;
    switch (Stage(place, content, {exists ? &old : nullptr, existing.Get()}, mode, staging)) {
      case TStaged::kStaged:
        if (const auto result = Renamed(place, staging, content, exists, mode)) return *result;
        break;  // a sticky folder: in place
      case TStaged::kNoNewFile:
      case TStaged::kNoUnnamedFile:
        if (!exists) return TWriteResult::kRefused;
        if (!Denied()) return TWriteResult::kFailed;
        break;  // a folder the process may not write, an owner it may not give
      case TStaged::kNoAttributes:
        break;
      case TStaged::kFailed:
        return TWriteResult::kFailed;
    }
  }
  return WriteInPlace(existing.Get(), content, old.st_size) ? TWriteResult::kWritten : TWriteResult::kFailed;
}

}  // namespace

TWriteResult ReplaceFile(const std::string& path, const void* data, std::size_t size, mode_t newMode) {
  return Write(path, {static_cast<const unsigned char*>(data), size}, newMode, true);
}

TWriteResult CreateNewFile(const std::string& path, const void* data, std::size_t size, mode_t mode) {
  return Write(path, {static_cast<const unsigned char*>(data), size}, mode, false);
}

}  // namespace shell

#include "platform/shell/FileReplace.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>

#include "platform/shell/Files.h"
#include "platform/shell/WriteTarget.h"

namespace shell {
namespace {

// Where one write works: the final folder and the names in it.
struct TPlace {
  int Folder;  // opened as a path; every call below goes through it
  std::string Name, Staging;
};

// The pid in a staging name of base ("<base>.new<pid>", or the older
// "<base>.new<pid>-<n>"), or 0 when name is none.
pid_t StagingPid(const std::string& name, const std::string& base) {
  const std::string prefix = base + ".new";
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return 0;
  long pid = 0;
  std::size_t i = prefix.size();
  for (; i < name.size() && name[i] >= '0' && name[i] <= '9' && pid < INT_MAX / 10; ++i)
    pid = pid * 10 + (name[i] - '0');
  if (i == prefix.size()) return 0;
  if (i < name.size()) {
    if (name[i] != '-' || i + 1 == name.size()) return 0;
    for (++i; i < name.size(); ++i)
      if (name[i] < '0' || name[i] > '9') return 0;
  }
  return pid_t(pid);
}

// Staging names of the target left by writers that were killed: those of
// processes that are gone, and this process's own (it writes files on one
// thread only).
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

// What an open(O_CREAT) with mode would give.
mode_t CreationMode(mode_t mode) {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mode & ~mask & 07777;
}

void SyncFolder(int folder) {
  const TFileDescriptor fd(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.Opened()) ::fsync(fd.Get());
}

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

bool WriteInPlace(int fd, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = ::pwrite(fd, bytes + done, size - done, off_t(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += std::size_t(n);
  }
  return ::ftruncate(fd, off_t(size)) == 0 && ::fsync(fd) == 0;
}

// Gives an unnamed file the staging name; /proc serves where the direct form
// needs a privilege the process lacks.
bool LinkUnnamed(int fd, const TPlace& place) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), place.Folder, place.Staging.c_str(), AT_SYMLINK_FOLLOW) == 0)
    return true;
  return ::linkat(fd, "", place.Folder, place.Staging.c_str(), AT_EMPTY_PATH) == 0;
}

// The new file takes the owner and group of the one it replaces; false when
// this process may not give them.
bool KeepOwner(int fd, const struct stat& old) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  if (st.st_uid == old.st_uid && st.st_gid == old.st_gid) return true;
  return ::fchown(fd, old.st_uid, old.st_gid) == 0;
}

enum class TStaged { kStaged, kNoNewFile, kFailed };

// The new content as a file flushed to disk at the staging name; old is the
// file it will replace, if any.
TStaged Stage(const TPlace& place, const void* data, std::size_t size, const struct stat* old, mode_t mode) {
  int raw = ::openat(place.Folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  const bool named = raw < 0;
  if (named) {
    // Our own leftover, also where the folder cannot be listed.
    ::unlinkat(place.Folder, place.Staging.c_str(), 0);
    raw = ::openat(place.Folder, place.Staging.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  }
  TFileDescriptor fd(raw);
  if (!fd.Opened()) return TStaged::kNoNewFile;
  const auto drop = [&](TStaged result) {
    const int error = errno;
    if (named) ::unlinkat(place.Folder, place.Staging.c_str(), 0);
    errno = error;
    return result;
  };
  if (old && !KeepOwner(fd.Get(), *old)) return drop(TStaged::kNoNewFile);
  if (::fchmod(fd.Get(), old ? old->st_mode & 07777 : mode) != 0 || !WriteAll(fd.Get(), data, size) ||
      ::fsync(fd.Get()) != 0)
    return drop(TStaged::kFailed);
  if (!named && !LinkUnnamed(fd.Get(), place)) return TStaged::kFailed;
  if (!fd.Close()) {
    ::unlinkat(place.Folder, place.Staging.c_str(), 0);
    return TStaged::kFailed;
  }
  return TStaged::kStaged;
}

// Puts the staged file at the name: over the old file, or at a name that
// must still be free.
bool PutInPlace(const TPlace& place, bool replace) {
  const char* from = place.Staging.c_str();
  const char* to = place.Name.c_str();
  bool done = replace ? ::renameat(place.Folder, from, place.Folder, to) == 0
                      : ::renameat2(place.Folder, from, place.Folder, to, RENAME_NOREPLACE) == 0;
  if (!done && !replace && errno == EINVAL && ::linkat(place.Folder, from, place.Folder, to, 0) == 0) {
    ::unlinkat(place.Folder, from, 0);  // no atomic rename here: a link cannot replace either
    return true;
  }
  if (!done) {
    const int error = errno;
    ::unlinkat(place.Folder, from, 0);
    errno = error;
  }
  return done;
}

bool Denied() { return errno == EACCES || errno == EPERM; }

TWriteResult Write(const std::string& path, const void* data, std::size_t size, mode_t mode, bool replace) {
  TWriteTarget target;
  if (!FindWriteTarget(path, ::geteuid(), target, replace)) return TWriteResult::kRefused;
  const TPlace place{target.Folder.Get(), target.Name, target.Name + ".new" + std::to_string(::getpid())};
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
    switch (Stage(place, data, size, exists ? &old : nullptr, CreationMode(mode))) {
      case TStaged::kStaged:
        if (PutInPlace(place, exists)) {
          SyncFolder(place.Folder);
          return TWriteResult::kWritten;
        }
        if (!exists) return errno == EEXIST ? TWriteResult::kExists : TWriteResult::kFailed;
        if (!Denied()) return TWriteResult::kFailed;
        break;  // a sticky folder: in place
      case TStaged::kNoNewFile:
        if (!exists) return TWriteResult::kRefused;
        if (!Denied()) return TWriteResult::kFailed;
        break;  // a folder the process may not write, or an owner it may not give
      case TStaged::kFailed:
        return TWriteResult::kFailed;
    }
  }
  return WriteInPlace(existing.Get(), data, size) ? TWriteResult::kWritten : TWriteResult::kFailed;
}

}  // namespace

TWriteResult ReplaceFile(const std::string& path, const void* data, std::size_t size, mode_t newMode) {
  return Write(path, data, size, newMode, true);
}

TWriteResult CreateNewFile(const std::string& path, const void* data, std::size_t size, mode_t mode) {
  return Write(path, data, size, mode, false);
}

}  // namespace shell

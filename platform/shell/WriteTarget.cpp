#include "platform/shell/WriteTarget.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <deque>

namespace shell {
namespace {

// Links the kernel follows in one name before it gives up with ELOOP.
constexpr int kMaxLinks = 40;

using TNames = std::deque<std::string>;

// The names of path, in order, put in front of rest. A path that ends in a
// slash or in "/." names a folder, kept as a last "." (so "new/." is no
// file "new", as the kernel refuses it).
void PushNames(const std::string& path, TNames& rest) {
  TNames names;
  std::size_t start = 0;
  while (start < path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string name = path.substr(start, end - start);
    if (!name.empty() && name != ".") names.push_back(name);
    start = end + 1;
  }
  if (path.ends_with('/') || path == "." || path.ends_with("/.")) names.push_back(".");
  rest.insert(rest.begin(), names.begin(), names.end());
}

int OpenFolder(int at, const char* name) {
  return ::openat(at, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The kernel's protected-symlink rule.
bool MayFollow(int folder, const struct stat& link, uid_t follower) {
  struct stat st {};
  if (::fstat(folder, &st) != 0) return false;
  const bool shared = (st.st_mode & S_ISVTX) && (st.st_mode & S_IWOTH);
  return !shared || link.st_uid == follower || link.st_uid == st.st_uid;
}

// Puts the names the link leads to in front of rest; an absolute one starts
// again at the root.
bool FollowLink(TFileDescriptor& folder, const std::string& name, TNames& rest) {
  std::string destination(PATH_MAX, '\0');
  const ssize_t n = ::readlinkat(folder.Get(), name.c_str(), destination.data(), destination.size());
  if (n < 0) return false;
  if (n == 0 || std::size_t(n) == destination.size()) {
    errno = ENAMETOOLONG;  // none, or longer than any name may be
    return false;
  }
  destination.resize(std::size_t(n));
  if (destination.front() == '/') {
    folder = TFileDescriptor(OpenFolder(AT_FDCWD, "/"));
    if (!folder.Opened()) return false;
  }
  PushNames(destination, rest);
  return true;
}

}  // namespace

bool FindWriteTarget(const std::string& path, uid_t follower, TWriteTarget& out, bool followLast) {
  if (path.empty()) {
    errno = ENOENT;
    return false;
  }
  TFileDescriptor folder(OpenFolder(AT_FDCWD, path.front() == '/' ? "/" : "."));
  if (!folder.Opened()) return false;
  TNames rest;
  PushNames(path, rest);
  int links = 0;
  while (!rest.empty()) {
    const std::string name = rest.front();
    rest.pop_front();
    const bool last = rest.empty();
    if (last && (name == "." || name == "..")) {
      errno = EISDIR;
      return false;
    }
    struct stat st {};
    if (::fstatat(folder.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT || !last) return false;
      st.st_mode = S_IFREG;  // a new file: where it will be
    }
    if (S_ISLNK(st.st_mode) && (followLast || !last)) {
      if (++links > kMaxLinks) {
        errno = ELOOP;
        return false;
      }
      if (!MayFollow(folder.Get(), st, follower)) {
        errno = EACCES;
        return false;
      }
      if (!FollowLink(folder, name, rest)) return false;
      if (rest.empty()) rest.push_back(".");  // a link to "/" names a folder
    } else if (!last) {
      folder = TFileDescriptor(OpenFolder(folder.Get(), name.c_str()));
      if (!folder.Opened()) return false;
    } else {
      out.Folder = std::move(folder);
      out.Name = name;
      return true;
    }
  }
  errno = EISDIR;  // the names ran out on a folder
  return false;
}

}  // namespace shell

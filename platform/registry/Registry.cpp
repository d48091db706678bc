#include "platform/registry/Registry.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

namespace registry {
namespace {

constexpr const char* kValuesFile = "key.reg";
constexpr const char* kLockFile = "key.lock";

// The folders of a subkey below the hive; nullopt for names that would
// leave it ("..", ".", empty parts, '/').
std::optional<std::string> KeyFolder(std::string_view subkey) {
  std::string folder = CurrentUserFolder();
  if (folder.empty()) return std::nullopt;
  size_t start = 0;
  while (start <= subkey.size()) {
    const size_t end = std::min(subkey.find('\\', start), subkey.size());
    std::string_view part = subkey.substr(start, end - start);
    if (part.empty() || part == "." || part == ".." || part.find('/') != part.npos ||
        part.find('\0') != part.npos)
      return std::nullopt;
    folder.append(part);
    folder += '/';
    start = end + 1;
  }
  return folder;
}

bool IsFolder(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeFolders(const std::string& folder) {
  for (size_t slash = folder.find('/', 1); slash != folder.npos; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return IsFolder(folder);
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// Held for the whole read-modify-write of a key; released when closed.
class KeyLock {
 public:
  explicit KeyLock(const std::string& folder)
      : fd_(open((folder + kLockFile).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600)) {
    if (fd_.get() < 0) return;
    int r;
    do r = flock(fd_.get(), LOCK_EX);
    while (r != 0 && errno == EINTR);
    locked_ = r == 0;
  }
  bool locked() const { return locked_; }

 private:
  FileDescriptor fd_;
  bool locked_ = false;
};

std::optional<std::string> ReadWhole(const std::string& path) {
  FileDescriptor fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return std::nullopt;
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return text;
    if (text.size() + size_t(n) > kMaxKeyFileSize) return std::nullopt;
    text.append(buffer, size_t(n));
  }
}

bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(size_t(n));
  }
  return true;
}

}  // namespace

std::string CurrentUserFolder() {
  std::string root;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
    root = xdg;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') {
      const passwd* pw = getpwuid(getuid());
      home = pw ? pw->pw_dir : nullptr;
    }
    if (!home || home[0] != '/') return {};
    root = std::string(home) + "/.config";
  }
  if (root.back() != '/') root += '/';
  return root;
}

std::optional<Key> Key::Open(std::string_view subkey) {
  auto folder = KeyFolder(subkey);
  if (!folder || !IsFolder(*folder)) return std::nullopt;
  Key key(*folder, {});
  key.className_ = key.ClassName();
  return key;
}

std::optional<Key> Key::Create(std::string_view subkey, std::string_view className) {
  auto folder = KeyFolder(subkey);
  if (!folder || !MakeFolders(*folder)) return std::nullopt;
  Key key(*folder, std::string(className));
  // The class goes in with the first file; later writes keep the one read.
  if (access(key.FilePath().c_str(), F_OK) == 0) return key;
  KeyLock lock(*folder);
  if (!lock.locked()) return std::nullopt;
  if (access(key.FilePath().c_str(), F_OK) != 0 && !key.Write(KeyFile{key.className_, {}}))
    return std::nullopt;
  return key;
}

std::string Key::FilePath() const { return folder_ + kValuesFile; }

std::optional<KeyFile> Key::Read() const {
  auto text = ReadWhole(FilePath());
  KeyFile file;
  if (!text || !ParseKeyFile(*text, file)) return std::nullopt;
  return file;
}

// Replaces the file in one step: a crash leaves the old file or the new one.
bool Key::Write(const KeyFile& file) const {
  // A file the reader would refuse would lose every value at the next write.
  const std::string text = FormatKeyFile(file);
  if (text.size() > kMaxKeyFileSize) return false;
  std::string temp = FilePath() + ".XXXXXX";
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  const int raw = mkostemp(name.data(), O_CLOEXEC);  // created 0600
  if (raw < 0) return false;
  FileDescriptor fd(raw);
  const bool written = fchmod(fd.get(), 0600) == 0 && WriteAll(fd.get(), text) &&
                       fsync(fd.get()) == 0 && rename(name.data(), FilePath().c_str()) == 0;
  if (!written) unlink(name.data());
  return written;
}

std::optional<Value> Key::Query(std::string_view name) const {
  auto file = Read();
  if (!file) return std::nullopt;
  if (const Value* v = file->Find(name)) return *v;
  return std::nullopt;
}

bool Key::Set(std::string_view name, const Value& value) const {
  KeyLock lock(folder_);
  if (!lock.locked()) return false;
  KeyFile file = Read().value_or(KeyFile{className_, {}});
  file.Set(name, value);
  return Write(file);
}

std::string Key::ClassName() const {
  auto file = Read();
  return file ? file->className : std::string();
}

}  // namespace registry

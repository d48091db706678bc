#include "platform/registry/Registry.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "platform/shell/FileReplace.h"
#include "platform/shell/Files.h"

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
  if (IsFolder(folder)) return true;
  errno = ENOTDIR;
  return false;
}

// Held for the whole read-modify-write of a key; released when closed.
class KeyLock {
 public:
  explicit KeyLock(const std::string& folder)
      : fd_(open((folder + kLockFile).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600)) {
    if (fd_.Get() < 0) return;
    int r;
    do r = flock(fd_.Get(), LOCK_EX);
    while (r != 0 && errno == EINTR);
    locked_ = r == 0;
  }
  // The unlock keeps errno: it may hold why the write under the lock failed.
  ~KeyLock() {
    const int error = errno;
    fd_ = shell::TFileDescriptor();
    errno = error;
  }
  bool locked() const { return locked_; }

 private:
  shell::TFileDescriptor fd_;
  bool locked_ = false;
};

constexpr const char* kDamagedFile = "key.reg.damaged";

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
  if (!folder) errno = EINVAL;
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

std::string Key::FilePathOf(std::string_view subkey) {
  const auto folder = KeyFolder(subkey);
  return folder ? *folder + kValuesFile : std::string();
}

// A FIFO or device at the name is never waited for; it counts as damaged.
std::optional<KeyFile> Key::Read(bool* damaged, bool* classRead) const {
  std::string text;
  const shell::TReadResult read = shell::ReadRegularFile(FilePath(), text, kMaxKeyFileSize);
  if (damaged) *damaged = read != shell::TReadResult::kRead && read != shell::TReadResult::kMissing;
  if (read != shell::TReadResult::kRead) return std::nullopt;
  KeyFile file;
  const bool whole = ParseKeyFile(text, file, classRead);
  if (damaged) *damaged = !whole;
  return file;
}

// Replaces the file in one step: a crash leaves the old file or the new one,
// and at most the staging name, which the next write removes.
bool Key::Write(const KeyFile& file) const {
  // A file the reader would refuse would lose every value at the next write.
  const std::string text = FormatKeyFile(file);
  if (text.size() > kMaxKeyFileSize) {
    errno = EFBIG;
    return false;
  }
  const std::string path = FilePath();
  if (shell::ReplaceFile(path, text.data(), text.size(), 0600) == shell::TWriteResult::kWritten) return true;
  // A FIFO, device or socket at the name is damage of our own folder with
  // nothing in it to keep; the writer never replaces one, so it goes first.
  // A folder there stays, and the key cannot be written.
  const int error = errno;
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode)) {
    errno = error;
    return false;
  }
  return unlink(path.c_str()) == 0 &&
         shell::ReplaceFile(path, text.data(), text.size(), 0600) == shell::TWriteResult::kWritten;
}

// The damaged file stays readable beside the key for whoever mends it. A
// copy, not a second name: the writer writes a file of two names in place,
// which would change the kept one too.
void Key::KeepDamaged() const {
  const std::string aside = folder_ + kDamagedFile;
  unlink(aside.c_str());
  std::string text;
  if (shell::ReadRegularFile(FilePath(), text, kMaxKeyFileSize) == shell::TReadResult::kRead)
    shell::ReplaceFile(aside, text.data(), text.size(), 0600);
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
  bool damaged = false, classRead = false;
  KeyFile file = Read(&damaged, &classRead).value_or(KeyFile{className_, {}});
  // A file without its class line, damaged or not, takes nothing the key
  // was made with.
  if (!classRead) file.className = className_;
  if (damaged) KeepDamaged();
  file.Set(name, value);
  return Write(file);
}

std::string Key::ClassName() const {
  auto file = Read();
  return file ? file->className : std::string();
}

}  // namespace registry

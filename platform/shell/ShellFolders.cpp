/*
 * Works out the folders the programs use from environment variables, XDG settings and the account
 * entry, and makes and fills them. ProgramFolder, DocumentsFolder and UserDataFolder return paths
 * ending in '/' or an empty string, so names are appended directly; TemporaryFolder has no
 * trailing slash. Copies read through ReadRegularFile and write through CreateNewFile, so a
 * special file is never read and an existing file never overwritten.
 */
#include "platform/shell/ShellFolders.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "platform/shell/FileReplace.h"
#include "platform/shell/Files.h"

namespace shell {
namespace {

std::string WithSlash(std::string path) {
  if (!path.empty() && path.back() != '/') path += '/';
  return path;
}

std::string HomeFolder() {
  // Unlike AbsoluteHomeFolder, HOME is taken as it stands, so it may be relative or empty.
  const char* home = std::getenv("HOME");
  return home ? home : "";
}

// An absolute home folder: $HOME, else the account's.
std::string AbsoluteHomeFolder() {
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') return home;
  // The account is looked up by effective user id, matching FolderWritable.
  const passwd* pw = getpwuid(geteuid());
  return pw && pw->pw_dir && pw->pw_dir[0] == '/' ? pw->pw_dir : "";
}

// Shipped pictures are small; this only keeps a stray huge file from being
// read into memory whole.
constexpr std::size_t kMaxCopiedFileSize = std::size_t(64) << 20;

void CopyRegularFile(const std::string& from, const std::string& to) {
  std::string bytes;
  if (ReadRegularFile(from, bytes, kMaxCopiedFileSize) != TReadResult::kRead) return;
  // CreateNewFile leaves a taken name alone; mode 0666 is narrowed by the umask.
  CreateNewFile(to, bytes.data(), bytes.size(), 0666);
}

// XDG_DOCUMENTS_DIR from the environment or from user-dirs.dirs, where the
// value reads like "$HOME/Documents".
std::string XdgDocuments() {
  if (const char* env = std::getenv("XDG_DOCUMENTS_DIR"); env && *env) return env;
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const std::string base = (config && *config) ? std::string(config) : HomeFolder() + "/.config";
  std::string text;
  ReadRegularFile(base + "/user-dirs.dirs", text, std::size_t(1) << 20);
  std::istringstream in(text);
  std::string line;
  const std::string key = "XDG_DOCUMENTS_DIR=";
  while (std::getline(in, line)) {
    // Only a line starting with the key counts. "\"$HOME/Docs\"" loses its quotes, and with HOME
    // of "/h" it becomes "/h/Docs".
    if (line.rfind(key, 0) != 0) continue;
    std::string value = line.substr(key.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (value.rfind("$HOME", 0) == 0) value = HomeFolder() + value.substr(5);
    return value;
  }
  // No such line, or no readable file, falls back to HOME plus "/Documents".
  return HomeFolder().empty() ? "" : HomeFolder() + "/Documents";
}

}  // namespace

std::string ProgramFolder() {
  char buffer[4096];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return "./";
  std::string path(buffer, std::size_t(n));
  // "/opt/z/bin/app" gives "/opt/z/bin/"; on a readlink failure, "./" is used instead.
  return path.substr(0, path.rfind('/') + 1);
}

std::string DocumentsFolder() {
  const std::string docs = XdgDocuments();
  return FolderExists(docs) ? WithSlash(docs) : "";
}

bool FolderExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string UserDataFolder() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') return WithSlash(xdg) + "Zumo3/";
  const std::string home = AbsoluteHomeFolder();
  return home.empty() ? "" : WithSlash(home) + ".local/share/Zumo3/";
}

std::string TemporaryFolder() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp && tmp[0] == '/' ? tmp : "/tmp";
}

bool FolderWritable(const std::string& path) {
  // The effective ids: a process that took another user's ids writes as
  // that user.
  return FolderExists(path) && faccessat(AT_FDCWD, path.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

bool MakeFolders(const std::string& path, std::string* failed) {
  if (path.empty()) {
    errno = ENOENT;
    return false;
  }
  std::size_t slash = 0;
  do {
    // The search starts past index 0, so "/a/b" makes "/a" and then "/a/b", never "/". The last
    // pass takes the whole path, because substr with npos runs to the end.
    slash = path.find('/', slash + 1);
    const std::string folder = path.substr(0, slash);
    // What the XDG base directory rules ask of a folder made for the user.
    if (::mkdir(folder.c_str(), 0700) == 0) continue;
    // EEXIST becomes ENOTDIR unless a folder stands there, so a plain file in the way reports
    // ENOTDIR, and failed names it.
    const int error = errno == EEXIST ? ENOTDIR : errno;
    if (error == ENOTDIR && FolderExists(folder)) continue;
    if (failed) *failed = folder;
    errno = error;
    return false;
  } while (slash != std::string::npos);
  return true;
}

void CopyFolderFiles(const std::string& from, const std::string& to) {
  // from and to must end with '/', because entry names are appended to them directly.
  const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(from.c_str()), ::closedir);
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    CopyRegularFile(from + name, to + name);  // a name the user's folder holds stays
  }
}

}  // namespace shell

#include "platform/shell/ShellFolders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "platform/shell/Files.h"

namespace shell {
namespace {

std::string WithSlash(std::string path) {
  if (!path.empty() && path.back() != '/') path += '/';
  return path;
}

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  return home ? home : "";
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
    if (line.rfind(key, 0) != 0) continue;
    std::string value = line.substr(key.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (value.rfind("$HOME", 0) == 0) value = HomeFolder() + value.substr(5);
    return value;
  }
  return HomeFolder().empty() ? "" : HomeFolder() + "/Documents";
}

}  // namespace

std::string ProgramFolder() {
  char buffer[4096];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return "./";
  std::string path(buffer, std::size_t(n));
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

}  // namespace shell

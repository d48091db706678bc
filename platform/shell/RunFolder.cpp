/*
 * Gives a run one private folder, made lazily by File and kept in FPath until Remove or the
 * destructor unlinks its entries and the folder. RemoveFile and Remove do nothing while no folder
 * exists.
 */
#include "platform/shell/RunFolder.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "platform/shell/ShellFolders.h"

namespace shell {
namespace {

std::string AbsoluteVariable(const char* name) {
  const char* value = std::getenv(name);
  return value && value[0] == '/' ? value : "";
}

// A new folder of mode 0700 under base, or "" when none can be made there.
std::string MakePrivateFolder(const std::string& base) {
  if (base.empty()) return "";
  // For a base of "/tmp", the pattern is "/tmp/zumo3-XXXXXX". mkdtemp replaces the X's in place
  // and makes the folder with mode 0700, and the trailing '/' lets File append names directly.
  std::string pattern = base + (base.back() == '/' ? "" : "/") + "zumo3-XXXXXX";
  if (!::mkdtemp(pattern.data())) return "";
  return pattern + "/";
}

}  // namespace

TRunFolder::~TRunFolder() { Remove(); }

std::string TRunFolder::File(const std::string& name) {
  // XDG_RUNTIME_DIR counts only when it is absolute; the temporary folder is tried next. Once a
  // folder is made, later calls reuse it.
  if (FPath.empty()) FPath = MakePrivateFolder(AbsoluteVariable("XDG_RUNTIME_DIR"));
  if (FPath.empty()) FPath = MakePrivateFolder(TemporaryFolder());
  return FPath.empty() ? "" : FPath + name;
}

void TRunFolder::RemoveFile(const std::string& name) const {
  if (!FPath.empty()) ::unlink((FPath + name).c_str());
}

void TRunFolder::Remove() {
  if (FPath.empty()) return;
  // Only this run writes there, and only plain files.
  if (const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(FPath.c_str()), ::closedir); dir) {
    while (const dirent* entry = ::readdir(dir.get())) {
      const std::string name = entry->d_name;
      // unlinkat with flags 0 removes entries that are not folders; rmdir below succeeds only once
      // the folder is empty.
      if (name != "." && name != "..") ::unlinkat(::dirfd(dir.get()), name.c_str(), 0);
    }
  }
  ::rmdir(FPath.c_str());
  FPath.clear();
}

}  // namespace shell

#pragma once
// A folder that belongs to one run of a program: files in it meet no other
// run's, and go with the run.
#include <string>

namespace shell {

// Made when first asked for, with mode 0700, under $XDG_RUNTIME_DIR, else
// under the temporary folder ($TMPDIR, else /tmp); removed, with the files
// in it, by Remove or when the object goes.
class TRunFolder {
 public:
  TRunFolder() = default;
  ~TRunFolder();
  TRunFolder(const TRunFolder&) = delete;
  TRunFolder& operator=(const TRunFolder&) = delete;

  // The path of the file of that name in the folder, which is made first
  // when need be; empty when no folder can be made.
  std::string File(const std::string& name);
  // Removes that file, when the folder exists.
  void RemoveFile(const std::string& name) const;
  // Removes the folder and its files; a later File makes a new one.
  void Remove();

 private:
  std::string FPath;  // ending with '/', or empty while there is none
};

}  // namespace shell

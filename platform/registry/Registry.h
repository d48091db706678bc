#pragma once
// The current user's registry hive, kept on disk under $XDG_CONFIG_HOME
// (default ~/.config). A key "A\B\C" is the folder A/B/C there; its class
// string and values live in one text file of that folder (see KeyFile.h),
// readable by the user only.
//
// Writes are read-modify-write under an advisory lock of the key, through
// shell::ReplaceFile (a new file renamed into place), so several processes
// can set values at the same time without losing one, and a reader never
// sees half a file. A damaged file reads with every value it still holds
// readably; the next write keeps those values, and the class the key was
// made with when the class line is lost (a file without one, damaged or
// not, gets that class too), and first keeps a copy of the damaged file
// beside as key.reg.damaged. Other files beside the key's are the user's:
// no write removes them. A FIFO or device at the file's
// name is never waited for, and the next write puts a file in its place; a
// folder there makes every write fail.
#include <optional>
#include <string>
#include <string_view>

#include "platform/registry/KeyFile.h"

namespace registry {

// Folder of the current user's hive: $XDG_CONFIG_HOME when it is an
// absolute path, else $HOME/.config.
std::string CurrentUserFolder();

class Key {
 public:
  // An existing key, for reading; nullopt when it does not exist. Creates
  // nothing.
  static std::optional<Key> Open(std::string_view subkey);
  // The key, created with its parents and the class string when missing
  // (an existing key keeps its class); nullopt, with errno set to the
  // reason, when it cannot be created.
  static std::optional<Key> Create(std::string_view subkey, std::string_view className);

  // The value stored under name, or nullopt.
  std::optional<Value> Query(std::string_view name) const;
  // Stores the value; false, with errno set to the reason, when it could not
  // be written.
  bool Set(std::string_view name, const Value& value) const;
  // The key's class string ("" when its file is missing or damaged).
  std::string ClassName() const;

  // Path of the file that holds the values.
  std::string FilePath() const;
  // The same for a key that need not exist; "" for a name Open refuses.
  static std::string FilePathOf(std::string_view subkey);

 private:
  Key(std::string folder, std::string className)
      : folder_(std::move(folder)), className_(std::move(className)) {}
  // damaged: whether the file exists but is not a whole key file; classRead:
  // whether it held a readable class line.
  std::optional<KeyFile> Read(bool* damaged = nullptr, bool* classRead = nullptr) const;
  bool Write(const KeyFile& file) const;
  void KeepDamaged() const;

  std::string folder_;     // ends with '/'
  std::string className_;  // given to Create; used when the file must be rebuilt
};

}  // namespace registry

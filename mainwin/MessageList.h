#pragma once
// A list of text lines read from a file, one item per line. Asking for an
// item the list does not have raises EListError, as the class library's
// string lists do.
#include <stdexcept>
#include <string>
#include <vector>

class EListError : public std::runtime_error {
 public:
  explicit EListError(int index);
  int Index;
};

class TStringList {
 public:
  int Count() const { return int(FLines.size()); }
  // Item index; raises EListError("List index out of bounds (index)") for
  // an index outside 0 .. Count() - 1.
  const std::string& Strings(int index) const;
  void Clear() { FLines.clear(); }
  void Add(const std::string& line) { FLines.push_back(line); }
  // Replaces the items by the lines of the file: line ends (LF, CR LF or a
  // lone CR) removed, a last line without an end kept, no item after a
  // final line end. False, with the list unchanged, when the file cannot be
  // read.
  bool LoadFromFile(const std::string& path);
  // Largest file LoadFromFile takes; a bigger one cannot be read.
  static constexpr std::size_t kMaxFileSize = std::size_t(64) << 20;
  // The same for text already in memory.
  void SetText(const std::string& text);

 private:
  std::vector<std::string> FLines;
};

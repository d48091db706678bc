#pragma once
// The text form of one registry key: its class string and its values, each
// with its type and its bytes exactly as they were set.
//
//   zumo-registry-key 1
//   class "config"
//   value "Author" sz "Kim\x00"
//   value "Print_Scale" dword 150
//   end
//
// Quoted bytes: printable ASCII and well-formed UTF-8 stand for themselves,
// '\\' and '"' are escaped, every other byte is \xHH. A bare number stands
// for 4 bytes, a signed 32-bit integer in little-endian order. Types are
// names (sz, dword, ...) or decimal numbers. Empty lines and lines starting
// with '#' are ignored; a line may end in CR LF. A line that does not fit is
// damage: it is skipped and the rest is read.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace registry {

enum ValueType : std::uint32_t {
  kNone = 0,
  kString = 1,
  kExpandString = 2,
  kBinary = 3,
  kDword = 4,
  kDwordBigEndian = 5,
  kLink = 6,
  kMultiString = 7,
  kQword = 11,
};

struct Value {
  std::uint32_t type = kNone;
  std::string data;  // raw bytes; a string value holds its terminating zero
  bool operator==(const Value&) const = default;
};

struct NamedValue {
  std::string name;
  Value value;
  bool operator==(const NamedValue&) const = default;
};

struct KeyFile {
  std::string className;
  std::vector<NamedValue> values;  // in the order they were first set
  bool operator==(const KeyFile&) const = default;

  // Value names match without regard to ASCII case, as registry names do.
  const Value* Find(std::string_view name) const;
  void Set(std::string_view name, const Value& value);
};

// Largest key file read; a bigger one counts as damaged and reads empty.
inline constexpr std::size_t kMaxKeyFileSize = 16u << 20;

// Reads every value and the class that the text holds readably into out.
// False when the text is not a whole key file: a damaged or unknown line, a
// missing signature or "end", a last line cut off before its line end, a
// name given twice (the later one counts) or a text above kMaxKeyFileSize
// (out then empty). classRead, when given, says whether a class line was
// read (a damaged file may have lost it).
bool ParseKeyFile(std::string_view text, KeyFile& out, bool* classRead = nullptr);
std::string FormatKeyFile(const KeyFile& key);

}  // namespace registry

/*
 * Converts one registry key between KeyFile and its line-based text. FormatKeyFile writes the
 * signature, a class line, one value line each and "end"; ParseKeyFile resets the output, checks
 * the size, and hands the text to ParseLines, which tracks where the signature and "end" stand and
 * passes body lines to ParseBodyLine. Body lines are split by LineReader, and values go in through
 * KeyFile::Set, so a repeated name overwrites the earlier one. AppendQuoted and LineReader::Quoted
 * are inverses: every byte string written reads back unchanged.
 */
#include "platform/registry/KeyFile.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>

namespace registry {
namespace {

constexpr std::string_view kSignature = "zumo-registry-key 1";

struct TypeName {
  std::uint32_t type;
  std::string_view name;
};
// Used both ways; a type not listed is written and read as a decimal number, so 11 prints as
// "qword" and 9 as "9".
constexpr TypeName kTypeNames[] = {
    {kNone, "none"}, {kString, "sz"},        {kExpandString, "expand_sz"}, {kBinary, "binary"},
    {kDword, "dword"}, {kDwordBigEndian, "dword_be"}, {kLink, "link"}, {kMultiString, "multi_sz"},
    {kQword, "qword"},
};

// Only A to Z change, so bytes of 0x80 and above, as in UTF-8 names, compare exactly.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  return true;
}

// Length of the well-formed UTF-8 sequence of two or more bytes at s[i], 0 if none.
size_t Utf8Length(std::string_view s, size_t i) {
  // Past the end at gives 0, which fails every continuation check, so a sequence cut short by the
  // end of s has length 0.
  auto at = [&](size_t k) { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0u; };
  auto cont = [&](size_t k, unsigned lo = 0x80, unsigned hi = 0xBF) { return at(k) >= lo && at(k) <= hi; };
  const unsigned c = at(0);
  // C0 and C1 would only start overlong forms, so two-byte leads begin at C2.
  if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    // After E0 the second byte must be A0..BF (no overlong forms); after ED it must be 80..9F (no
    // surrogates).
    const unsigned lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
    return cont(1, lo, hi) && cont(2) ? 3 : 0;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    // After F0 the second byte must be 90..BF (no overlong forms); after F4 it must be 80..8F
    // (nothing above U+10FFFF).
    const unsigned lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
    return cont(1, lo, hi) && cont(2) && cont(3) ? 4 : 0;
  }
  return 0;
}

void AppendQuoted(std::string& out, std::string_view bytes) {
  static const char kHex[] = "0123456789abcdef";
  out += '"';
  for (size_t i = 0; i < bytes.size();) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == '\\' || c == '"') {
      out += '\\';
      out += char(c);
      ++i;
    } else if (c >= 0x20 && c < 0x7F) {
      out += char(c);
      ++i;
    } else if (size_t n = Utf8Length(bytes, i); n > 0) {
      out.append(bytes.substr(i, n));
      i += n;
    } else {
      // Control bytes, DEL and bytes that start no valid sequence: 0x00 becomes \x00, in lowercase
      // hex.
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
      ++i;
    }
  }
  out += '"';
}

std::string TypeToText(std::uint32_t type) {
  for (const auto& t : kTypeNames)
    if (t.type == type) return std::string(t.name);
  return std::to_string(type);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = LowerAscii(c);
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// Reads the tokens of one line from left to right.
class LineReader {
 public:
  explicit LineReader(std::string_view line) : s_(line) {}

  bool Word(std::string_view word) {
    if (s_.substr(0, word.size()) != word) return false;
    s_.remove_prefix(word.size());
    return true;
  }
  bool Space() { return Word(" "); }
  bool AtEnd() const { return s_.empty(); }
  bool AtQuote() const { return !s_.empty() && s_[0] == '"'; }

  // Fails on a missing closing quote, a raw control byte or DEL, or a backslash followed by
  // anything but a backslash, a quote or x with two hex digits of either case.
  std::optional<std::string> Quoted() {
    if (!Word("\"")) return std::nullopt;
    std::string out;
    while (!s_.empty()) {
      const char c = s_[0];
      s_.remove_prefix(1);
      if (c == '"') return out;
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return std::nullopt;
      if (c != '\\') {
        out += c;
      } else if (!s_.empty() && (s_[0] == '\\' || s_[0] == '"')) {
        out += s_[0];
        s_.remove_prefix(1);
      } else if (s_.size() >= 3 && s_[0] == 'x' && HexValue(s_[1]) >= 0 && HexValue(s_[2]) >= 0) {
        // For example, \x4A gives 4*16+10 = 74, the byte 'J'.
        out += char(HexValue(s_[1]) * 16 + HexValue(s_[2]));
        s_.remove_prefix(3);
      } else {
        return std::nullopt;
      }
    }
    return std::nullopt;
  }

  std::string_view Token() {
    // find gives npos when no space is left; min turns that into the rest of the line. The token
    // may be empty.
    const size_t n = std::min(s_.find(' '), s_.size());
    std::string_view t = s_.substr(0, n);
    s_.remove_prefix(n);
    return t;
  }

 private:
  std::string_view s_;
};

template <typename Int>
std::optional<Int> ParseNumber(std::string_view t) {
  Int v{};
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // The whole token must be the number: "150x", "+5" and values out of range all fail.
  if (t.empty() || ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
  return v;
}

std::optional<std::uint32_t> TextToType(std::string_view t) {
  for (const auto& n : kTypeNames)
    if (n.name == t) return n.type;
  if (!t.empty() && t[0] == '-') return std::nullopt;
  return ParseNumber<std::uint32_t>(t);
}

// Little-endian: 150 gives 96 00 00 00, and -1 gives ff ff ff ff.
std::string IntBytes(std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  std::string b(4, '\0');
  for (int i = 0; i < 4; ++i) b[i] = char(u >> (8 * i));
  return b;
}

// Reads b[0..3] without a size check; the caller must pass at least 4 bytes.
std::int32_t BytesInt(std::string_view b) {
  std::uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= std::uint32_t(static_cast<unsigned char>(b[i])) << (8 * i);
  return static_cast<std::int32_t>(u);
}

// value "<name>" <type> "<bytes>" | <number>
std::optional<NamedValue> ParseValueLine(LineReader& r) {
  auto name = r.Quoted();
  if (!name || !r.Space()) return std::nullopt;
  auto type = TextToType(r.Token());
  if (!type || !r.Space()) return std::nullopt;
  // The type is kept as written, so a bare number gives 4 bytes under any type, not only dword.
  Value value{*type, {}};
  // A quoted text that breaks off is damage, not a number after it.
  if (r.AtQuote()) {
    auto bytes = r.Quoted();
    if (!bytes) return std::nullopt;
    value.data = std::move(*bytes);
  } else if (auto number = ParseNumber<std::int32_t>(r.Token())) {
    value.data = IntBytes(*number);
  } else {
    return std::nullopt;
  }
  // Anything after the data, even one trailing space, makes the line damaged.
  if (!r.AtEnd()) return std::nullopt;
  return NamedValue{std::move(*name), std::move(value)};
}

// One line of the body; false when it is damaged. Of two values or classes
// of one name the later counts.
bool ParseBodyLine(std::string_view line, KeyFile& key, bool& sawClass) {
  LineReader r(line);
  if (r.Word("class ")) {
    auto cls = r.Quoted();
    if (!cls || !r.AtEnd()) return false;
    key.className = std::move(*cls);
    const bool first = !sawClass;
    sawClass = true;
    // A second class line still replaces className (the later counts) but reports damage.
    return first;
  }
  if (!r.Word("value ")) return false;
  auto value = ParseValueLine(r);
  if (!value) return false;
  // Checked before Set; names match regardless of ASCII case, so "Author" after "author" is a
  // repeat.
  const bool first = key.Find(value->name) == nullptr;
  key.Set(value->name, value->value);
  return first;
}

// Damage costs only the lines it touches: every readable line is taken.
// A last line without its line end may be cut short (a number can lose
// digits), so unless it is "end" it counts as damaged and is not read.
bool ParseLines(std::string_view text, KeyFile& key, bool& sawClass) {
  bool whole = true, sawSignature = false, sawEnd = false;
  sawClass = false;
  while (!text.empty()) {
    const size_t eol = text.find('\n');
    const bool ended = eol != text.npos;
    std::string_view line = text.substr(0, ended ? eol : text.size());
    text.remove_prefix(ended ? eol + 1 : text.size());
    // Only one CR before the LF is dropped.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line[0] == '#') continue;
    // A last line without its LF might have lost digits ("15" of "150"), so it is skipped; only
    // "end" is taken there.
    if (!ended && line != "end") {
      whole = false;
    } else if (!sawSignature && !sawEnd && key.values.empty() && !sawClass && line == kSignature) {
      sawSignature = true;
    } else {
      // Body lines before the signature or after "end" are still read, but the file is not whole.
      if (!sawSignature || sawEnd) whole = false;
      if (line == "end") {
        sawEnd = true;
      } else if (!ParseBodyLine(line, key, sawClass)) {
        whole = false;
      }
    }
  }
  return whole && sawSignature && sawEnd;
}

}  // namespace

const Value* KeyFile::Find(std::string_view name) const {
  for (const auto& v : values)
    if (SameName(v.name, name)) return &v.value;
  return nullptr;
}

// A replaced value keeps the stored name's spelling; a new name goes at the end, keeping first-set
// order.
void KeyFile::Set(std::string_view name, const Value& value) {
  for (auto& v : values)
    if (SameName(v.name, name)) {
      v.value = value;
      return;
    }
  values.push_back({std::string(name), value});
}

bool ParseKeyFile(std::string_view text, KeyFile& out, bool* classRead) {
  // Reset first, so a text above kMaxKeyFileSize, refused before any parsing, leaves out empty.
  out = KeyFile{};
  bool sawClass = false;
  const bool whole = text.size() <= kMaxKeyFileSize && ParseLines(text, out, sawClass);
  if (classRead) *classRead = sawClass;
  return whole;
}

std::string FormatKeyFile(const KeyFile& key) {
  std::string out(kSignature);
  // A class line is always written, even for an empty class, so reading back reports the class as
  // read.
  out += "\nclass ";
  AppendQuoted(out, key.className);
  out += '\n';
  for (const auto& v : key.values) {
    out += "value ";
    AppendQuoted(out, v.name);
    out += ' ';
    out += TypeToText(v.value.type);
    out += ' ';
    // Only a dword of exactly 4 bytes is written as a number (96 00 00 00 gives "150"); any other
    // length is quoted, so no byte is lost.
    if (v.value.type == kDword && v.value.data.size() == 4)
      out += std::to_string(BytesInt(v.value.data));
    else
      AppendQuoted(out, v.value.data);
    out += '\n';
  }
  out += "end\n";
  return out;
}

}  // namespace registry

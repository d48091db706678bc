/*
 * FormatKeyFile turns a KeyFile, which is a class name plus named typed values, into lines of
 * text, and ParseKeyFile reads such text back into a KeyFile. ParseKeyFile returns false when the
 * text is not whole, but it still keeps each line it could read. Round trips check that every type
 * and every byte value survives. Fixed texts pin down the signature line, quoting, escapes, dword
 * numbers and the end line. Set and Find compare names without case.
 */
#include "platform/registry/KeyFile.h"

#include <gtest/gtest.h>

#include <string>

namespace registry {
namespace {

// Holds every byte value from 0 to 255 once, in order, so a binary value carries each possible
// byte through the quoting.
std::string AllBytes() {
  std::string s;
  for (int c = 0; c < 256; ++c) s += char(c);
  return s;
}

TEST(KeyFile, KeepsEveryTypeAndByte) {
  KeyFile key{"config", {}};
  // The values cover embedded and trailing NULs, quotes, backslashes, control bytes, invalid
  // UTF-8, dwords of the wrong length, an unnamed type number 99, kNone, and a name holding a
  // quote and a backslash. Each must pass through the format unchanged.
  const NamedValue values[] = {
      {"Author", {kString, std::string("Kim", 4)}},
      {"Empty", {kString, std::string(1, '\0')}},
      {"Password", {kString, std::string("\x01\x7f\x80\xff\"\\ \n\r\t", 10) + '\0'}},
      {"Skin_Path", {kString, std::string("/home/\xe5\xad\x97/Skin/") + '\0'}},
      {"Broken_Utf8", {kString, std::string("\xe5\xad \xc0\xaf \xed\xa0\x80 \xf4\x90\x80\x80")}},
      {"Print_Scale", {kDword, std::string("\x96\0\0\0", 4)}},
      {"Negative", {kDword, std::string("\x00\xfc\xff\xff", 4)}},
      {"Long_Dword", {kDword, std::string("12345")}},
      {"Short_Dword", {kDword, std::string("\x07", 1)}},
      {"Four_Chars", {kString, std::string("abc", 4)}},
      {"Raw", {kBinary, AllBytes()}},
      {"Odd type", {99, "x"}},
      {"None", {kNone, ""}},
      {"Quote\"And\\Back", {kQword, std::string(8, '\x11')}},
  };
  for (const auto& v : values) key.values.push_back(v);
  KeyFile back;
  // Prints the formatted text when parsing fails, so the line that broke can be seen.
  ASSERT_TRUE(ParseKeyFile(FormatKeyFile(key), back)) << FormatKeyFile(key);
  EXPECT_EQ(back, key);
}

TEST(KeyFile, IsReadableText) {
  KeyFile key{"config", {}};
  key.Set("Print_Scale", {kDword, std::string("\x96\0\0\0", 4)});
  key.Set("Gamma", {kDword, std::string("\x00\xfc\xff\xff", 4)});
  key.Set("Author", {kString, std::string("\xe5\xad\x97 \"K\"", 7) + '\0'});
  // A four-byte dword is written as a signed decimal, so bytes 0x96 0 0 0 read as 150 and bytes 0
  // 0xfc 0xff 0xff read as -1024. Strings are quoted, with backslash escapes for quote characters
  // and \x00 for the NUL, while bytes of 0x80 and up are written unescaped.
  EXPECT_EQ(FormatKeyFile(key),
            "zumo-registry-key 1\n"
            "class \"config\"\n"
            "value \"Print_Scale\" dword 150\n"
            "value \"Gamma\" dword -1024\n"
            "value \"Author\" sz \"\xe5\xad\x97 \\\"K\\\"\\x00\"\n"
            "end\n");
}

TEST(KeyFile, AcceptsCommentsAndBlankLines) {
  KeyFile key;
  // The text opens with a comment line and then a blank line, and gives the type as the number 4,
  // which Find reports as kDword. Having no class line leaves className empty, and Find("a")
  // matches the stored "A".
  ASSERT_TRUE(ParseKeyFile("# settings\nzumo-registry-key 1\n\nvalue \"A\" 4 \"\\x01\\x00\\x00\\x00\"\n"
                           "value \"B\" sz \"x\\\\y\"\nend",
                           key));
  EXPECT_EQ(key.className, "");
  ASSERT_NE(key.Find("a"), nullptr);
  EXPECT_EQ(key.Find("A")->type, kDword);
  EXPECT_EQ(key.Find("A")->data, std::string("\x01\0\0\0", 4));
  EXPECT_EQ(key.Find("B")->data, "x\\y");
}

// Damage costs only the lines it touches: the text is reported as not
// whole, and every readable line is still taken.
TEST(KeyFile, DamagedTextKeepsWhatItCanRead) {
  const std::string good = "zumo-registry-key 1\nclass \"config\"\nvalue \"A\" dword 1\nend\n";
  const NamedValue a1{"A", {kDword, std::string("\1\0\0\0", 4)}};
  const NamedValue a2{"A", {kDword, std::string("\2\0\0\0", 4)}};
  const NamedValue b2{"B", {kDword, std::string("\2\0\0\0", 4)}};
  // Each case pairs damaged text with the KeyFile expected afterwards: ParseKeyFile must return
  // false and still hold exactly what the readable lines give.
  const struct {
    const char* name;
    std::string text;
    KeyFile kept;
  } cases[] = {
      {"empty", "", {}},
      {"no signature", "class \"config\"\nvalue \"A\" dword 1\nend\n", {"config", {a1}}},
      {"other signature", "zumo-registry-key 2\nvalue \"A\" dword 1\nend\n", {"", {a1}}},
      {"no end", "zumo-registry-key 1\nclass \"config\"\nvalue \"A\" dword 1\n", {"config", {a1}}},
      // A last line without its end may be cut inside a number: not taken.
      {"cut inside a value", good.substr(0, 45), {"config", {}}},
      {"cut inside a number", "zumo-registry-key 1\nvalue \"B\" dword 2\nvalue \"A\" dword 1", {"", {b2}}},
      {"unclosed quote", "zumo-registry-key 1\nvalue \"A dword 1\nvalue \"B\" dword 2\nend\n", {"", {b2}}},
      {"short escape", "zumo-registry-key 1\nvalue \"A\" sz \"\\x4\"\nend\n", {}},
      // A broken quoted text must not be read again as a number.
      {"bad escape before digits", "zumo-registry-key 1\nvalue \"A\" sz \"\\12\nend\n", {}},
      {"control byte before digits", "zumo-registry-key 1\nvalue \"A\" dword \"\t5\nend\n", {}},
      {"unknown escape", "zumo-registry-key 1\nvalue \"A\" sz \"\\n\"\nend\n", {}},
      {"raw control byte", "zumo-registry-key 1\nvalue \"A\" sz \"a\tb\"\nend\n", {}},
      {"unknown type", "zumo-registry-key 1\nvalue \"A\" text \"a\"\nend\n", {}},
      {"negative type", "zumo-registry-key 1\nvalue \"A\" -1 \"a\"\nend\n", {}},
      {"number too big", "zumo-registry-key 1\nvalue \"A\" dword 2147483648\nend\n", {}},
      {"number with junk", "zumo-registry-key 1\nvalue \"A\" dword 12x\nend\n", {}},
      {"trailing junk", "zumo-registry-key 1\nvalue \"A\" dword 1 2\nend\n", {}},
      {"same name twice: the later counts",
       "zumo-registry-key 1\nvalue \"A\" dword 1\nvalue \"a\" dword 2\nend\n", {"", {a2}}},
      {"two classes", "zumo-registry-key 1\nclass \"a\"\nclass \"b\"\nend\n", {"b", {}}},
      {"line after end", good + "value \"B\" dword 2\n", {"config", {a1, b2}}},
      {"unknown line", "zumo-registry-key 1\nvalues \"A\" dword 1\nvalue \"B\" dword 2\nend\n", {"", {b2}}},
      {"too big", "zumo-registry-key 1\n# " + std::string(kMaxKeyFileSize, 'x') + "\nend\n", {}},
  };
  for (const auto& c : cases) {
    // The key starts with a class and a value that no case contains, so an equal result also shows
    // that parsing clears what was there before.
    KeyFile key{"left over", {{"X", {kDword, "1234"}}}};
    EXPECT_FALSE(ParseKeyFile(c.text, key)) << c.name;
    EXPECT_EQ(key, c.kept) << c.name;
  }
  KeyFile key;
  // The undamaged text parses as true, so the false results above come from the damage alone.
  EXPECT_TRUE(ParseKeyFile(good, key));
}

TEST(KeyFile, CrLfLineEndsAreLineEnds) {
  KeyFile key;
  // Every line here ends in CR LF, and the CR must not end up in the class or in the value.
  ASSERT_TRUE(ParseKeyFile("zumo-registry-key 1\r\nclass \"config\"\r\nvalue \"A\" sz \"x\\x00\"\r\nend\r\n", key));
  EXPECT_EQ(key, (KeyFile{"config", {{"A", {kString, std::string("x", 2)}}}}));
}

TEST(KeyFile, NamesMatchWithoutCase) {
  KeyFile key;
  // The second Set, whose name differs only in case, replaces the data but keeps the spelling
  // stored first. A prefix of the name does not match.
  key.Set("Print_Scale", {kDword, "aaaa"});
  key.Set("PRINT_SCALE", {kDword, "bbbb"});
  ASSERT_EQ(key.values.size(), 1u);
  EXPECT_EQ(key.values[0].name, "Print_Scale");
  EXPECT_EQ(key.Find("print_scale")->data, "bbbb");
  EXPECT_EQ(key.Find("Print_Scal"), nullptr);
}

}  // namespace
}  // namespace registry

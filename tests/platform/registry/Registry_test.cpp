/*
 * Key::Create and Key::Open map a backslash-separated subkey to a folder below the hive. That
 * folder holds key.reg, in the KeyFile text form, with key.lock beside it. The tests check what
 * each Set leaves on disk: private modes, no temporary names, a key.reg.damaged copy of a file
 * that did not parse whole, and the user's own files left untouched. The fixture points
 * XDG_CONFIG_HOME at a fresh folder, so the tests never reach the user's own hive.
 */
#include "platform/registry/Registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <random>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace registry {
namespace {

namespace fs = std::filesystem;

// Backslashes separate levels, so the three parts become the three folders that KeyFolder appends
// below config.
constexpr const char* kSubkey = "Software\\VEXALab\\ZUmo3";

// Points the hive at a fresh folder for each test.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes into its argument, so the pattern must be a writable array and not a string
    // literal.
    char pattern[] = "/tmp/zumo-registry-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    home_ = pattern;
    // The last argument, 1, overwrites any value already in the environment, so the hive always
    // lies under this test's folder.
    setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("XDG_CONFIG_HOME");
    fs::remove_all(home_);
  }
  fs::path KeyFolder() const { return home_ / "config/Software/VEXALab/ZUmo3"; }
  static std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static unsigned Mode(const fs::path& p) {
    struct stat st{};
    // The result of stat is not checked: on failure st stays zeroed, and Mode returns 0.
    stat(p.c_str(), &st);
    return st.st_mode & 0777;
  }

  fs::path home_;
};

TEST_F(RegistryTest, OpeningAMissingKeyCreatesNothing) {
  EXPECT_FALSE(Key::Open(kSubkey));
  // Looking for a key must not create the hive folder as a side effect.
  EXPECT_FALSE(fs::exists(home_ / "config"));
}

TEST_F(RegistryTest, CreateMakesAPrivateKeyWithItsClass) {
  auto key = Key::Create(kSubkey, "config");
  ASSERT_TRUE(key);
  EXPECT_EQ(key->FilePath(), (KeyFolder() / "key.reg").string());
  // The folder gets 0700 and the file 0600, so only the owner can reach the values.
  EXPECT_EQ(Mode(KeyFolder()), 0700u);
  EXPECT_EQ(Mode(key->FilePath()), 0600u);
  auto opened = Key::Open(kSubkey);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->ClassName(), "config");
  EXPECT_FALSE(opened->Query("Author"));
  // An existing key keeps the class it was made with.
  EXPECT_EQ(Key::Create(kSubkey, "other")->ClassName(), "config");
}

TEST_F(RegistryTest, ValuesOutliveTheKeyObject) {
  const Value author{kString, std::string("Kim\xff\x01", 6) + '\0'};
  const Value scale{kDword, std::string("\x96\0\0\0", 4)};
  // Each line makes a Key object that is dropped at once, so a value can be read later only from
  // the file. Writing Author twice must still leave two values.
  ASSERT_TRUE(Key::Create(kSubkey, "config")->Set("Author", author));
  ASSERT_TRUE(Key::Create(kSubkey, "config")->Set("Print_Scale", scale));
  ASSERT_TRUE(Key::Create(kSubkey, "config")->Set("Author", author));
  auto key = Key::Open(kSubkey);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->Query("Author"), author);
  EXPECT_EQ(key->Query("print_scale"), scale);
  EXPECT_EQ(Mode(key->FilePath()), 0600u);
  KeyFile file;
  ASSERT_TRUE(ParseKeyFile(Slurp(key->FilePath()), file));
  EXPECT_EQ(file.values.size(), 2u);
}

TEST_F(RegistryTest, WritesLeaveNoTemporaryFiles) {
  auto key = Key::Create(kSubkey, "config");
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(key->Set("N" + std::to_string(i), {kDword, "abcd"}));
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(KeyFolder())) names.insert(e.path().filename());
  // Only key.reg and key.lock may remain; any other name would be a leftover of a write.
  EXPECT_EQ(names, (std::set<std::string>{"key.reg", "key.lock"}));
}

TEST_F(RegistryTest, ADamagedFileKeepsItsReadableValuesThroughTheNextWrite) {
  const std::string head = "zumo-registry-key 1\nclass \"config\"\n";
  const std::string author = "value \"Author\" sz \"Kim\\x00\"\n";
  const std::string scale = "value \"Print_Scale\" dword 150\n";
  const struct {
    const char* name;
    std::string text;
    bool whole;  // no damage to keep beside
  } cases[] = {
      {"CR LF line ends",
       "zumo-registry-key 1\r\nclass \"config\"\r\nvalue \"Author\" sz \"Kim\\x00\"\r\n"
       "value \"Print_Scale\" dword 150\r\nend\r\n",
       true},
      {"a duplicated name", head + "value \"Print_Scale\" dword 7\n" + author + scale + "end\n", false},
      {"a cut-off end", head + author + scale + "en", false},
      {"a damaged line", head + author + "value \"Pen_ExMax\" dw\x01rd 5\n" + scale + "end\n", false},
      // The class comes from the key's maker then, not from the damage.
      {"a damaged class line", "zumo-registry-key 1\nclass config\n" + author + scale + "end\n", false},
      {"no class line", "zumo-registry-key 1\n" + author + scale + "end\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a key folder holding only its text as key.reg, written without any
    // Key.
    fs::remove_all(KeyFolder());
    fs::create_directories(KeyFolder());
    const fs::path file = KeyFolder() / "key.reg";
    std::ofstream(file, std::ios::binary) << c.text;
    auto key = Key::Open(kSubkey);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->Query("Author"), (Value{kString, std::string("Kim", 4)}));
    // A write through a new Key must keep each value the damaged file still gave, add the new one,
    // and leave a file that parses whole. It takes Create's class when the file had no readable
    // class.
    ASSERT_TRUE(Key::Create(kSubkey, "config")->Set("Replay_Rate", {kDword, std::string("\3\0\0\0", 4)}));
    KeyFile after;
    ASSERT_TRUE(ParseKeyFile(Slurp(file), after)) << "the write leaves a whole file";
    EXPECT_EQ(after.className, "config");
    ASSERT_NE(after.Find("Author"), nullptr);
    EXPECT_EQ(after.Find("Author")->data, std::string("Kim", 4));
    ASSERT_NE(after.Find("Print_Scale"), nullptr);
    EXPECT_EQ(after.Find("Print_Scale")->data, std::string("\x96\0\0\0", 4)) << "the later value counts";
    EXPECT_NE(after.Find("Replay_Rate"), nullptr);
    // The damaged copy exists exactly for the cases not marked whole; CR LF line ends and a
    // missing class line do not count as damage.
    EXPECT_EQ(fs::exists(KeyFolder() / "key.reg.damaged"), !c.whole);
    if (!c.whole) {
      EXPECT_EQ(Slurp(KeyFolder() / "key.reg.damaged"), c.text) << "kept as it was";
    }
  }
}

// A FIFO at the file's name would block an open for ever; it reads as
// damaged and empty at once, and the next write puts a file in its place.
TEST_F(RegistryTest, AFifoAtTheFileReadsAsNoValuesWithoutBlocking) {
  fs::create_directories(KeyFolder());
  const fs::path file = KeyFolder() / "key.reg";
  ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
  auto key = Key::Open(kSubkey);
  ASSERT_TRUE(key);
  EXPECT_FALSE(key->Query("Author"));
  EXPECT_EQ(key->ClassName(), "");
  ASSERT_TRUE(key->Set("Author", {kString, std::string("Kim", 4)}));
  EXPECT_TRUE(fs::is_regular_file(file));
  EXPECT_EQ(key->Query("Author"), (Value{kString, std::string("Kim", 4)}));
}

// A folder at the file's name is nobody's damage to remove: it stays, and
// the key cannot be written.
TEST_F(RegistryTest, AFolderAtTheFileIsNotWrittenOver) {
  fs::create_directories(KeyFolder() / "key.reg" / "inside");
  auto key = Key::Create(kSubkey, "config");
  ASSERT_TRUE(key);
  EXPECT_FALSE(key->Set("Author", {kString, std::string("Kim", 4)}));
  EXPECT_TRUE(fs::is_directory(KeyFolder() / "key.reg" / "inside"));
  // FilePathOf gives the same path without opening a key, even though the write failed.
  EXPECT_EQ(Key::FilePathOf(kSubkey), key->FilePath());
}

// Writers killed at any moment leave only the staging name, and the next
// write removes it.
TEST_F(RegistryTest, KilledWritersLeaveNothingBehind) {
  auto key = Key::Create(kSubkey, "config");
  ASSERT_TRUE(key->Set("Author", {kString, std::string("Kim", 4)}));
  // A fixed seed gives the same kill times on each run, each between 0 and 2999 microseconds after
  // the fork.
  std::mt19937 random(7);
  for (int kill = 0; kill < 40; ++kill) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child writes without end, changing the dword each pass, so the kill lands somewhere
      // inside a Set.
      for (int i = 0;; ++i) key->Set("N", {kDword, std::string(4, char(i))});
    }
    usleep(useconds_t(random() % 3000));
    ::kill(child, SIGKILL);
    int status;
    // Reaping each child keeps the killed processes from staying as zombies across the 40 rounds.
    waitpid(child, &status, 0);
  }
  // This write must remove whatever the killed writers left, before the folder is listed.
  ASSERT_TRUE(key->Set("Last", {kDword, "abcd"}));
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(KeyFolder())) names.insert(e.path().filename());
  EXPECT_EQ(names, (std::set<std::string>{"key.reg", "key.lock"}));
  EXPECT_EQ(key->Query("Author"), (Value{kString, std::string("Kim", 4)}));
}

// Names a user may give copies beside the key, also those that look like
// the temporary names of other programs, stay through every write.
TEST_F(RegistryTest, TheUsersFilesBesideTheKeyStay) {
  auto key = Key::Create(kSubkey, "config");
  const std::set<std::string> users = {"key.reg.backup", "key.reg.saved2", "key.reg.Ab12Cd", "key.reg.new",
                                       "key.reg.damaged.new", "key.reg.new123"};
  for (const std::string& name : users) std::ofstream(KeyFolder() / name) << "the user's";
  ASSERT_TRUE(key->Set("Author", {kString, std::string("Kim", 4)}));
  ASSERT_TRUE(key->Set("Author", {kString, std::string("Lee", 4)}));
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(KeyFolder())) names.insert(e.path().filename());
  std::set<std::string> expected = users;
  // Only the key's own two names are added, and each file of the user must keep its name and
  // content through both writes.
  expected.insert({"key.reg", "key.lock"});
  EXPECT_EQ(names, expected);
  for (const std::string& name : users) EXPECT_EQ(Slurp(KeyFolder() / name), "the user's") << name;
}

TEST_F(RegistryTest, AValueTooBigForTheReaderIsNotStored) {
  // A file the reader would call damaged must never be written: the next
  // write would then drop every other value.
  auto key = Key::Create(kSubkey, "config");
  const Value author{kString, std::string("Kim", 4)};
  ASSERT_TRUE(key->Set("Author", author));
  // A binary value of kMaxKeyFileSize bytes makes the formatted file larger than the reader's
  // limit, so Set must refuse it and leave the stored values as they were.
  EXPECT_FALSE(key->Set("Huge", {kBinary, std::string(kMaxKeyFileSize, '\x01')}));
  EXPECT_EQ(key->Query("Author"), author);
  EXPECT_FALSE(key->Query("Huge"));
}

TEST_F(RegistryTest, AKeyFolderWithoutFileHasNoValues) {
  fs::create_directories(KeyFolder());
  auto key = Key::Open(kSubkey);
  ASSERT_TRUE(key);
  EXPECT_FALSE(key->Query("Author"));
  // Set creates key.reg in an existing folder that lacked it, and a string of a single NUL is
  // stored as it is.
  EXPECT_TRUE(key->Set("Author", {kString, std::string(1, '\0')}));
  EXPECT_EQ(key->Query("Author")->data, std::string(1, '\0'));
}

TEST_F(RegistryTest, RefusesKeyNamesThatLeaveTheHive) {
  // The cases are an empty name, ".." and "." parts, empty parts from doubled or trailing
  // backslashes, and a forward slash; both calls must refuse each one.
  for (const char* name : {"", "..\\..\\x", "Software\\..", "a\\\\b", "a\\", "a/b", ".", "a\\.\\b"}) {
    EXPECT_FALSE(Key::Create(name, "config")) << name;
    EXPECT_FALSE(Key::Open(name)) << name;
  }
  EXPECT_FALSE(fs::exists(home_ / "config"));
  // A refused name may not leave even an empty folder behind.
  EXPECT_TRUE(fs::is_empty(home_));
}

TEST_F(RegistryTest, HiveFolderFollowsTheEnvironment) {
  EXPECT_EQ(CurrentUserFolder(), (home_ / "config/").string());
  // A relative XDG_CONFIG_HOME is ignored, just like a missing one, and then HOME/.config/ is
  // used; a trailing slash appears in every case.
  setenv("XDG_CONFIG_HOME", "relative/path", 1);
  const char* home = getenv("HOME");
  ASSERT_NE(home, nullptr);
  EXPECT_EQ(CurrentUserFolder(), std::string(home) + "/.config/");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(CurrentUserFolder(), std::string(home) + "/.config/");
}

}  // namespace
}  // namespace registry

#include "platform/registry/Registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace registry {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSubkey = "Software\\VEXALab\\ZUmo3";

// Points the hive at a fresh folder for each test.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zumo-registry-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    home_ = pattern;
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
    stat(p.c_str(), &st);
    return st.st_mode & 0777;
  }

  fs::path home_;
};

TEST_F(RegistryTest, OpeningAMissingKeyCreatesNothing) {
  EXPECT_FALSE(Key::Open(kSubkey));
  EXPECT_FALSE(fs::exists(home_ / "config"));
}

TEST_F(RegistryTest, CreateMakesAPrivateKeyWithItsClass) {
  auto key = Key::Create(kSubkey, "config");
  ASSERT_TRUE(key);
  EXPECT_EQ(key->FilePath(), (KeyFolder() / "key.reg").string());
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
  EXPECT_EQ(names, (std::set<std::string>{"key.reg", "key.lock"}));
}

TEST_F(RegistryTest, ADamagedFileReadsEmptyAndTheNextWriteReplacesIt) {
  auto key = Key::Create(kSubkey, "config");
  ASSERT_TRUE(key->Set("Author", {kString, std::string("Kim", 4)}));
  const std::string text = Slurp(key->FilePath());
  std::ofstream(key->FilePath(), std::ios::binary | std::ios::trunc) << text.substr(0, text.size() - 4);
  EXPECT_FALSE(key->Query("Author"));
  EXPECT_EQ(Key::Open(kSubkey)->ClassName(), "");

  ASSERT_TRUE(Key::Create(kSubkey, "config")->Set("Replay_Rate", {kDword, "\3\0\0\0"}));
  KeyFile file;
  ASSERT_TRUE(ParseKeyFile(Slurp(key->FilePath()), file));
  EXPECT_EQ(file.className, "config");
  ASSERT_EQ(file.values.size(), 1u);
  EXPECT_EQ(file.values[0].name, "Replay_Rate");
}

TEST_F(RegistryTest, AValueTooBigForTheReaderIsNotStored) {
  // A file the reader would call damaged must never be written: the next
  // write would then drop every other value.
  auto key = Key::Create(kSubkey, "config");
  const Value author{kString, std::string("Kim", 4)};
  ASSERT_TRUE(key->Set("Author", author));
  EXPECT_FALSE(key->Set("Huge", {kBinary, std::string(kMaxKeyFileSize, '\x01')}));
  EXPECT_EQ(key->Query("Author"), author);
  EXPECT_FALSE(key->Query("Huge"));
}

TEST_F(RegistryTest, AKeyFolderWithoutFileHasNoValues) {
  fs::create_directories(KeyFolder());
  auto key = Key::Open(kSubkey);
  ASSERT_TRUE(key);
  EXPECT_FALSE(key->Query("Author"));
  EXPECT_TRUE(key->Set("Author", {kString, std::string(1, '\0')}));
  EXPECT_EQ(key->Query("Author")->data, std::string(1, '\0'));
}

TEST_F(RegistryTest, RefusesKeyNamesThatLeaveTheHive) {
  for (const char* name : {"", "..\\..\\x", "Software\\..", "a\\\\b", "a\\", "a/b", ".", "a\\.\\b"}) {
    EXPECT_FALSE(Key::Create(name, "config")) << name;
    EXPECT_FALSE(Key::Open(name)) << name;
  }
  EXPECT_FALSE(fs::exists(home_ / "config"));
  EXPECT_TRUE(fs::is_empty(home_));
}

TEST_F(RegistryTest, HiveFolderFollowsTheEnvironment) {
  EXPECT_EQ(CurrentUserFolder(), (home_ / "config/").string());
  setenv("XDG_CONFIG_HOME", "relative/path", 1);
  const char* home = getenv("HOME");
  ASSERT_NE(home, nullptr);
  EXPECT_EQ(CurrentUserFolder(), std::string(home) + "/.config/");
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(CurrentUserFolder(), std::string(home) + "/.config/");
}

}  // namespace
}  // namespace registry

/*
 * Exercises RegReadInt, RegReadString, RegWriteInt and RegWriteString against a key file kept
 * under the test's own home. Reads store nothing and fall back to the caller's default whenever
 * the key, the value or the file cannot be read; writes create the key with its class. A write
 * that cannot be stored is passed once to the report set through SetSettingsFailureReport, and
 * forked writers are checked for lost values.
 */
#include "engine/SettingsStore.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/registry/Registry.h"
#include "tests/engine/StoreHome.h"

namespace {

namespace fs = std::filesystem;

class SettingsStoreTest : public StoreHome {
 protected:
  // Stores raw bytes under a name, the way another writer might have.
  static void SetRaw(const char* name, std::uint32_t type, const std::string& bytes) {
    // Goes through the registry layer directly, creating the key with its class, so the stored
    // type and bytes are exactly those given.
    ASSERT_TRUE(registry::Key::Create(kSettingsKey, kSettingsKeyClass)->Set(name, {type, bytes}));
  }
};

TEST_F(SettingsStoreTest, WithoutTheKeyEachReaderGetsItsOwnDefault) {
  EXPECT_EQ(RegReadInt("Print_Scale", 100), 100);
  EXPECT_EQ(RegReadInt("Print_Scale", 150), 150);
  EXPECT_EQ(RegReadInt("Tablet_PrsGamma", -1024), -1024);
  EXPECT_EQ(RegReadString("Author", ""), "");
  EXPECT_EQ(RegReadString("Skin_Path", "/opt/zumo3/Skin/"), "/opt/zumo3/Skin/");
  EXPECT_FALSE(registry::Key::Open(kSettingsKey));
  EXPECT_TRUE(fs::is_empty(home_));
}

TEST_F(SettingsStoreTest, ReadingAMissingValueStoresNothing) {
  RegWriteInt("Replay_Rate", 3);
  const std::string before = KeyText();
  EXPECT_EQ(RegReadInt("Print_Scale", 150), 150);
  EXPECT_EQ(RegReadString("Save_Path", "/x/Save/"), "/x/Save/");
  // The key's text is unchanged, so a default given to one read never becomes what the next read
  // sees.
  EXPECT_EQ(KeyText(), before);
  EXPECT_EQ(RegReadInt("Print_Scale", 100), 100);
}

TEST_F(SettingsStoreTest, WritersCreateTheKeyWithItsClass) {
  RegWriteInt("Cursor_Style", 2);
  auto key = registry::Key::Open(kSettingsKey);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->ClassName(), "config");
  // An integer is stored as a dword of four bytes, low byte first: 2 becomes 02 00 00 00.
  EXPECT_EQ(key->Query("Cursor_Style"), (registry::Value{registry::kDword, std::string("\2\0\0\0", 4)}));
}

// Settings that cannot be stored are told once, with the file they were
// to go to; writes that work tell nothing.
TEST_F(SettingsStoreTest, AWriteThatCannotBeStoredIsToldOnce) {
  std::vector<std::string> told;
  SetSettingsFailureReport([&told](const std::string& text) { told.push_back(text); });
  RegWriteInt("Cursor_Style", 2);
  EXPECT_TRUE(told.empty());
  const std::string file = registry::Key::FilePathOf(kSettingsKey);
  fs::remove(file);
  // A folder at the key file's path makes every later write fail.
  fs::create_directories(file + "/inside");  // a folder where the file goes
  RegWriteString("Author", "Kim");
  RegWriteString("Password", "x");
  // Two failing writes give one report, naming the file and the system's error text.
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0], "The settings cannot be stored in " + file + ": Is a directory.");
  EXPECT_EQ(RegReadString("Author", "none"), "none");
  SetSettingsFailureReport(nullptr);
}

// On a full disk the report says so, whether the key was there or is to
// be made, and the stored settings stay whole.
TEST_F(SettingsStoreTest, AFullDiskIsToldWithTheReason) {
  // Mounting needs root; without it, or without tmpfs, the test is skipped rather than failed.
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small filesystem needs root";
  const fs::path small = home_ / "small";
  fs::create_directories(small);
  if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "no small filesystem here: " << std::strerror(errno);
  struct TUnmount {
    fs::path Folder;
    // Detaches the mount on every way out of the test, failed assertions included.
    ~TUnmount() { ::umount2(Folder.c_str(), MNT_DETACH); }
  } unmount{small};
  for (const bool stored : {true, false}) {
    SCOPED_TRACE(stored ? "a stored key" : "no key yet");
    const fs::path config = small / (stored ? "stored" : "none");
    fs::create_directories(config);
    // Points the store at a folder inside the small filesystem, a fresh one for each case.
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    if (stored) RegWriteString("Author", "Kim");
    const std::string file = registry::Key::FilePathOf(kSettingsKey), before = KeyText();
    {  // the rest of the disk, filled: no more than the filesystem holds
      const int fd = ::open((config / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ASSERT_GE(fd, 0);
      const std::string block(4096, 'f');
      // Writes until the filesystem refuses, leaving no free blocks for the store.
      while (::write(fd, block.data(), block.size()) > 0) {
      }
      ::close(fd);
    }
    std::vector<std::string> told;
    SetSettingsFailureReport([&told](const std::string& text) { told.push_back(text); });
    RegWriteString("Author", "Lee");
    RegWriteInt("Cursor_Style", 2);
    SetSettingsFailureReport(nullptr);
    EXPECT_EQ(told, std::vector<std::string>{"The settings cannot be stored in " + file + ": " +
                                             std::strerror(ENOSPC) + "."});
    // The earlier value survives where one was stored; otherwise no key was ever made.
    EXPECT_EQ(RegReadString("Author", "none"), stored ? "Kim" : "none");
    if (stored) {
      EXPECT_EQ(KeyText(), before) << "the stored settings stay whole";
    }
    fs::remove(config / "filler");
  }
}

TEST_F(SettingsStoreTest, IntegersReadBackExactly) {
  for (int value : {0, 1, -1, -1024, 1023, 1024, INT_MIN, INT_MAX}) {
    RegWriteInt("Tablet_PrsGamma", value);
    EXPECT_EQ(RegReadInt("Tablet_PrsGamma", 7), value);
  }
}

TEST_F(SettingsStoreTest, StringsUpTo1023CharactersReadBack) {
  // 1023 characters plus their terminating zero make 1024 bytes, the most a read accepts; one
  // character more and the read gives its default.
  const std::string longest(1023, 'p'), tooLong(1024, 'p');
  RegWriteString("Skin_Path", longest);
  EXPECT_EQ(RegReadString("Skin_Path", "default"), longest);
  RegWriteString("Skin_Path", tooLong);
  EXPECT_EQ(RegReadString("Skin_Path", "default"), "default");
}

TEST_F(SettingsStoreTest, AnEmptyTextIsAValueOfOneByte) {
  RegWriteString("Author", "");
  EXPECT_EQ(registry::Key::Open(kSettingsKey)->Query("Author"),
            (registry::Value{registry::kString, std::string(1, '\0')}));
  EXPECT_EQ(RegReadString("Author", "default"), "");
}

TEST_F(SettingsStoreTest, TextsKeepEveryByteButZero) {
  std::string masked;
  for (int c = 255; c >= 1; --c) masked += char(c);
  RegWriteString("Password", masked);
  EXPECT_EQ(RegReadString("Password", ""), masked);

  RegWriteString("Author", std::string("Kim\0Lee", 7));
  // Text past an embedded zero is dropped: only Kim and its terminator are stored.
  EXPECT_EQ(registry::Key::Open(kSettingsKey)->Query("Author")->data, std::string("Kim\0", 4));
  EXPECT_EQ(RegReadString("Author", ""), "Kim");
}

TEST_F(SettingsStoreTest, ReadsIgnoreTheStoredType) {
  const struct {
    const char* name;
    std::uint32_t type;
    std::string bytes;
    int asInt;                 // read with default 99
    const char* asString;      // read with default "d"
  } cases[] = {
      {"string of 5 bytes", registry::kString, std::string("1234", 5), 99, "1234"},
      {"string of 4 bytes", registry::kString, std::string("abc", 4), 0x00636261, "abc"},
      {"short integer", registry::kBinary, "\x05", 5, "\x05"},
      {"empty value", registry::kNone, "", 0, ""},
      {"dword of 4", registry::kDword, std::string("ABC\0", 4), 0x00434241, "ABC"},
      {"no zero at the end", registry::kString, "xyz", 0x007A7978, "xyz"},
      {"1024 bytes", registry::kString, std::string(1023, 'a') + '\0', 99, nullptr},
      {"1025 bytes", registry::kString, std::string(1024, 'a') + '\0', 99, "d"},
  };
  // Values of up to four bytes read as an integer, low byte first and zero-padded ("abc" plus zero
  // gives 0x00636261, an empty value 0), and longer values give the default. A string read stops
  // at the first zero, takes a value with no zero whole, and gives the default past 1024 bytes.
  for (const auto& c : cases) {
    SetRaw("Value", c.type, c.bytes);
    EXPECT_EQ(RegReadInt("Value", 99), c.asInt) << c.name;
    const std::string expected = c.asString ? c.asString : std::string(1023, 'a');
    EXPECT_EQ(RegReadString("Value", "d"), expected) << c.name;
  }
}

TEST_F(SettingsStoreTest, ADamagedStoreReadsAsDefaultsUntilTheNextWrite) {
  RegWriteInt("Print_Scale", 200);
  RegWriteString("Author", "Kim");
  // Keeps the header but cuts the value line short, so the file no longer parses.
  std::ofstream(KeyFile(), std::ios::trunc) << "zumo-registry-key 1\nvalue \"Print_Scale\" dword 2";
  EXPECT_EQ(RegReadInt("Print_Scale", 100), 100);
  RegWriteInt("Replay_Rate", 6);
  // The write replaces the damaged file: its own value reads back, and the unparsed Author is
  // gone.
  EXPECT_EQ(RegReadInt("Replay_Rate", 3), 6);
  EXPECT_EQ(RegReadString("Author", "none"), "none");
}

TEST_F(SettingsStoreTest, AWriteThatCannotBeStoredIsLost) {
  // A plain file named Software blocks the key folder, so both writes fail, with no report set,
  // and reads give defaults.
  std::ofstream(home_ / "Software") << "a file where the key folder belongs";
  RegWriteInt("Print_Scale", 200);
  RegWriteString("Author", "Kim");
  EXPECT_EQ(RegReadInt("Print_Scale", 100), 100);
  EXPECT_EQ(RegReadString("Author", ""), "");
}

TEST_F(SettingsStoreTest, ANullNameIsNeitherReadNorWritten) {
  RegWriteInt(nullptr, 1);
  RegWriteString(nullptr, "x");
  EXPECT_EQ(RegReadInt(nullptr, 5), 5);
  EXPECT_EQ(RegReadString(nullptr, "d"), "d");
  EXPECT_TRUE(fs::is_empty(home_));
}

// Writes its own values many times; the caller starts it with the others.
void RunWriter(int id, int writes, int startSignal) {
  char go;
  // Blocks until the parent closes the pipe's last write end, which ends the read in every writer
  // at once, so they start together.
  if (read(startSignal, &go, 1) < 0) _exit(2);
  const std::string prefix = "Writer" + std::to_string(id) + "_";
  for (int i = 0; i < writes; ++i) {
    RegWriteInt((prefix + "Count").c_str(), i);
    RegWriteString((prefix + "Item" + std::to_string(i)).c_str(), prefix + std::to_string(i * 7));
  }
  // _exit leaves the forked child without running the test framework's exit handlers or static
  // destructors.
  _exit(0);
}

TEST_F(SettingsStoreTest, TwoProgramsWritingAtOnceLoseNothing) {
  constexpr int kWriters = 2, kWrites = 150;
  int start[2];
  ASSERT_EQ(pipe(start), 0);
  pid_t pids[kWriters];
  for (int id = 0; id < kWriters; ++id) {
    pids[id] = fork();
    ASSERT_GE(pids[id], 0);
    if (pids[id] == 0) {
      // The child drops its copy of the write end, or its read would never see the pipe end;
      // RunWriter never returns.
      close(start[1]);
      RunWriter(id, kWrites, start[0]);
    }
  }
  close(start[0]);
  close(start[1]);  // both writers start now
  for (pid_t pid : pids) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  registry::KeyFile file;
  ASSERT_TRUE(registry::ParseKeyFile(KeyText(), file));
  // Each writer leaves its Count and 150 items, 151 values; fewer would mean one writer's file
  // replaced the other's values.
  EXPECT_EQ(file.values.size(), size_t(kWriters * (kWrites + 1)));
  for (int id = 0; id < kWriters; ++id) {
    const std::string prefix = "Writer" + std::to_string(id) + "_";
    EXPECT_EQ(RegReadInt((prefix + "Count").c_str(), -1), kWrites - 1);
    for (int i = 0; i < kWrites; ++i)
      EXPECT_EQ(RegReadString((prefix + "Item" + std::to_string(i)).c_str(), "missing"),
                prefix + std::to_string(i * 7));
  }
}

}  // namespace

// The folder of one run: private, its own for each run, under the runtime
// folder or else the temporary one, and gone with what it holds.
#include "platform/shell/RunFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/shell/Files.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestFolder.h"

namespace {

namespace fs = std::filesystem;
using testenv::TScopedEnv;

// Each test works in a fresh root holding a runtime and a tmp folder, which the environment
// variables are pointed at; the root is removed afterwards.
class RunFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    root = testfolder::Fresh("zumo-run-folder");
    fs::create_directories(root / "runtime");
    fs::create_directories(root / "tmp");
  }
  void TearDown() override { fs::remove_all(root); }
  std::string Under(const char* sub) { return (root / sub).string(); }
  fs::path root;
};

TEST_F(RunFolderTest, EachRunHasAPrivateFolderOfItsOwn) {
  TScopedEnv runtime("XDG_RUNTIME_DIR", Under("runtime"));
  shell::TRunFolder one, two;
  // Both runs are asked for the same name, so any difference between a and b comes from their
  // folders.
  const std::string a = one.File("TMP%ZUMO3%GND%IMG.bmp"), b = two.File("TMP%ZUMO3%GND%IMG.bmp");
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  EXPECT_NE(a, b) << "two runs never meet at one name";
  EXPECT_EQ(one.File("TMP%ZUMO3%GND%IMG.bmp"), a) << "one folder for the whole run";
  for (const std::string& file : {a, b}) {
    const fs::path folder = fs::path(file).parent_path();
    EXPECT_EQ(folder.parent_path(), root / "runtime");
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    // Masking with 07777 drops the file-type bits, so the folder must carry exactly owner read,
    // write and search and no set-id or sticky bit.
    EXPECT_EQ(st.st_mode & 07777, 0700u);
  }
}

TEST_F(RunFolderTest, WithoutAUsableRuntimeFolderTheTemporaryOne) {
  struct Case {
    const char* what;
    const char* runtime;
    std::string expected;
  };
  const Case cases[] = {
      {"unset", nullptr, Under("tmp")},
      {"not absolute", "runtime", Under("tmp")},
      {"missing", "/no/such/runtime", Under("tmp")},
  };
  TScopedEnv tmp("TMPDIR", Under("tmp"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TScopedEnv runtime("XDG_RUNTIME_DIR", c.runtime);
    shell::TRunFolder folder;
    // The grandparent of a file is the base folder: the file sits in the run folder, which sits
    // directly under the base.
    EXPECT_EQ(fs::path(folder.File("f")).parent_path().parent_path(), c.expected);
  }
  TScopedEnv runtime("XDG_RUNTIME_DIR", "/no/such/runtime");
  TScopedEnv noTmp("TMPDIR", "/no/such/tmp");
  // With both the runtime and temporary folders missing, File gives an empty string, and
  // RemoveFile and Remove are still called on the folder never made.
  shell::TRunFolder nowhere;
  EXPECT_EQ(nowhere.File("f"), "") << "no folder can be made";
  nowhere.RemoveFile("f");
  nowhere.Remove();
}

TEST_F(RunFolderTest, TheFolderGoesWithItsFiles) {
  TScopedEnv runtime("XDG_RUNTIME_DIR", Under("runtime"));
  std::string first;
  {
    shell::TRunFolder folder;
    first = folder.File("a.bmp");
    std::ofstream(first) << "a";
    std::ofstream(folder.File("b.bmp")) << "b";
    folder.RemoveFile("a.bmp");
    EXPECT_FALSE(fs::exists(first));
    EXPECT_TRUE(fs::exists(folder.File("b.bmp")));
    folder.Remove();
    EXPECT_TRUE(fs::is_empty(root / "runtime")) << "removed with what it held";
    // Asking for a file after Remove makes a new folder, which the destructor at the end of this
    // block must take away with the file written into it.
    const std::string again = folder.File("a.bmp");
    ASSERT_FALSE(again.empty()) << "made anew when wanted again";
    std::ofstream(again) << "a";
  }
  EXPECT_TRUE(fs::is_empty(root / "runtime")) << "and when it goes";
}

}  // namespace

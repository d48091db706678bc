/*
 * Checks that pictures written by WritePictureFile, whether created new, replacing a file or later
 * copied in by shell::CopyFolderFiles, get the same mode bits and POSIX access list as a plain
 * file opened in the same folder. The test gives the folder a default access list and fixes the
 * umask. It then makes a reference file with open and compares each picture against it.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/PictureFile.h"
#include "platform/shell/ShellFolders.h"
#include "tests/support/TestFolder.h"

namespace {

// Reads the raw access-list attribute, so files with equal lists compare equal byte for byte;
// nullopt when getxattr fails, as when a file carries no list.
std::optional<std::string> AccessList(const std::string& path) {
  char list[512];
  const ssize_t n = ::getxattr(path.c_str(), "system.posix_acl_access", list, sizeof list);
  if (n < 0) return std::nullopt;
  return std::string(list, std::size_t(n));
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode;
}

// A new picture (an export, a new stamp, a shipped stamp copied for the
// user) is shared as the folder it lands in says, as any new file there.
TEST(PictureFile, ANewPictureGetsWhatItsFolderGivesAFileMadeThere) {
  const std::string folder = testfolder::Fresh("picture-acl").string() + "/";
  const std::string shipped = folder + "shipped/";
  const std::string shared = folder + "shared/";
  std::filesystem::create_directories(shipped);
  std::filesystem::create_directories(shared);
  // A default entry giving user 65534 read and write reaches every file made in shared afterwards;
  // if setfacl fails, the test is skipped.
  const std::string share = "setfacl -d -m u:65534:rw '" + shared + "' 2>/dev/null";
  if (std::system(share.c_str()) != 0) GTEST_SKIP() << "no default access lists here (setfacl: package acl)";
  // Pins the umask at 022 for the test; the destructor restores the old one when the scope ends.
  const struct TUmask {
    mode_t Old;
    ~TUmask() { ::umask(Old); }
  } restore{::umask(022)};

  // O_EXCL makes sure the reference is a file newly made here, not one left from an earlier run.
  const int fd = ::open((shared + "touched").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  ASSERT_GE(fd, 0);
  ::close(fd);
  ASSERT_EQ(ModeOf(shared + "touched") & 07777, 0664u) << "the list's mask rw-, where the umask takes w";

  TBitmap picture;
  picture.SetSize(3, 2);
  const TEncodedPicture bytes = TEncodedPicture::Bmp(picture, "stamp.bmp");
  ASSERT_TRUE(WritePictureFile(shared + "new-stamp.bmp", bytes, TPictureWrite::kCreateNew));
  ASSERT_TRUE(WritePictureFile(shared + "export.bmp", bytes, TPictureWrite::kReplace));
  ASSERT_TRUE(WritePictureFile(shipped + "copied.bmp", bytes, TPictureWrite::kCreateNew));
  // Copies copied.bmp into shared, where it must take shared's defaults rather than keep what it
  // had in shipped.
  shell::CopyFolderFiles(shipped, shared);

  for (const char* name : {"new-stamp.bmp", "export.bmp", "copied.bmp"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ModeOf(shared + name), ModeOf(shared + "touched"));
    EXPECT_EQ(AccessList(shared + name), AccessList(shared + "touched"));
  }
}

}  // namespace

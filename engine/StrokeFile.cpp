#include "engine/StrokeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "engine/CodecLibrary.h"
#include "engine/PenReplay.h"
#include "engine/ScratchBytes.h"
#include "engine/StrokeImage.h"

namespace stroke_file {
namespace {

// A temporary file that exists from its creation to the end of the scope.
class TempFile {
 public:
  explicit TempFile(std::string path) : FPath(std::move(path)) {
    FFd = CreatePrivateFile(FPath);
  }
  ~TempFile() { Remove(); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  bool Created() const { return FFd >= 0; }
  int Fd() const { return FFd; }
  void Remove() {
    if (FFd < 0) return;
    ::close(FFd);
    ::unlink(FPath.c_str());
    FFd = -1;
  }

 private:
  std::string FPath;
  int FFd = -1;
};

class Fd {
 public:
  explicit Fd(int fd) : FFd(fd) {}
  ~Fd() {
    if (FFd >= 0) ::close(FFd);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int Get() const { return FFd; }
  // Closes now, reporting a failed close (a late write error on some disks).
  bool Close() {
    const int fd = FFd;
    FFd = -1;
    return ::close(fd) == 0;
  }

 private:
  int FFd;
};

std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A fresh name beside path, created exclusively.
int CreateSibling(const std::string& path, std::string& name) {
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = path + ".new" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

void SyncFolder(const std::string& path) {
  const int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

int CreatePrivateFile(const std::string& path) {
  ::unlink(path.c_str());
  return ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= std::size_t(n);
  }
  return true;
}

bool ReadBack(int fd, std::vector<std::uint8_t>& bytes) {
  if (::lseek(fd, 0, SEEK_SET) != 0) return false;
  std::size_t used = 0;
  while (used < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + used, bytes.size() - used);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    used += std::size_t(n);
  }
  std::uint8_t extra;
  ssize_t n;
  while ((n = ::read(fd, &extra, 1)) < 0 && errno == EINTR) {
  }
  return n == 0;
}

bool ReadToEnd(int fd, std::vector<std::uint8_t>& out) {
  out.clear();
  // Regular files are read straight into a buffer of their size; whatever
  // else comes (or a file that grew) is taken in chunks after that.
  struct stat st {};
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  std::size_t want = 65536;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && at >= 0 && st.st_size > at)
    want = std::size_t(st.st_size - at) + 1;
  std::size_t used = 0;
  for (;;) {
    if (out.size() - used < want) out.resize(used + want);
    const ssize_t n = ::read(fd, out.data() + used, out.size() - used);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    used += std::size_t(n);
    want = 65536;
  }
  out.resize(used);
  return true;
}

bool ReplaceFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::string name;
  Fd fd(CreateSibling(path, name));
  if (fd.Get() < 0) return false;
  struct stat old {};
  if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd.Get(), old.st_mode & 07777);
  const bool ok = WriteAll(fd.Get(), data, size) && ::fsync(fd.Get()) == 0 && fd.Close() &&
                  ::rename(name.c_str(), path.c_str()) == 0;
  if (!ok) {
    ::unlink(name.c_str());
    return false;
  }
  SyncFolder(path);
  return true;
}

}  // namespace stroke_file

namespace {

void CopyText(char (&field)[256], const char* text) {
  std::memset(field, 0, sizeof(field));
  if (!text) return;
  // Bounded copy; the last byte always stays 0.
  std::memcpy(field, text, ::strnlen(text, sizeof(field) - 1));
}

// Turns an encoded image into the plain image through the decoded
// temporary file: 0, 4 decoding failed, 5 temporary file failed.
int DecodeThroughTemp(const char* tempPath, std::vector<std::uint8_t>& image) {
  TScratchBytes scratch;
  std::vector<unsigned char>& plain = *scratch;
  if (image.size() > std::size_t(INT_MAX) ||
      CodecDecodeImage(image.data(), int(image.size()), plain) != 0)
    return 4;
  stroke_file::TempFile temp(tempPath);
  if (!temp.Created()) return 5;
  if (!stroke_file::WriteAll(temp.Fd(), plain.data(), plain.size())) return 5;
  // Read back through the same descriptor (nothing can swap the file in
  // between), into the buffer it was written from.
  if (!stroke_file::ReadBack(temp.Fd(), plain)) return 5;
  image.swap(plain);
  return 0;
}

}  // namespace

int TPenReplay2::EstimateFileSize(int step) {
  const std::int64_t size = stroke_image::ImageSize(*this, step, [](const TBitmap* p) {
    return p ? std::int64_t(p->Width()) * p->Height() * 3 : 0;
  });
  FFileSize = size > INT_MAX ? INT_MAX : int(size);
  return FFileSize;
}

int TPenReplay2::SaveToFile(const std::string& path, int step, const char* author,
                            const char* password) {
  CopyText(FAuthor, author);
  CopyText(FPassword, password);
  TScratchBytes imageScratch, encodedScratch;
  std::vector<std::uint8_t>& image = *imageScratch;
  {
    stroke_file::TempFile temp(path + ".tmp");
    if (!temp.Created()) return 1;
    stroke_image::BuildImage(*this, step, image);
    if (!stroke_file::WriteAll(temp.Fd(), image.data(), image.size())) return 1;
    if (!stroke_file::ReadBack(temp.Fd(), image)) return 1;
  }
  std::vector<unsigned char>& encoded = *encodedScratch;
  if (image.size() > std::size_t(INT_MAX) ||
      CodecEncodeImage(image.data(), int(image.size()), encoded) != 0)
    return 1;
  return stroke_file::ReplaceFile(path, encoded.data(), encoded.size()) ? 0 : 1;
}

int TPenReplay2::SaveToFileDefault(const std::string& path) {
  return SaveToFile(path, 1, nullptr, nullptr);
}

int TPenReplay2::LoadFromFile(const std::string& path) {
  Clear();
  TScratchBytes scratch;
  std::vector<std::uint8_t>& image = *scratch;
  {
    stroke_file::Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return 1;
    if (!stroke_file::ReadToEnd(fd.Get(), image)) return 1;
  }
  if (image.size() < stroke_image::kHeaderSize1) return 3;
  std::memcpy(FMagic, image.data(), 4);
  if (std::memcmp(FMagic, "zUED", 4) == 0) {
    if (const int result = DecodeThroughTemp(FTempPath, image)) return result;
  }
  // Every file is closed and the temporary one gone before a picture error.
  return stroke_image::ReadImage(*this, image.data(), image.size());
}

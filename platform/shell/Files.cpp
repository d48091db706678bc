/*
 * Opens, reads and makes files through descriptors held by TFileDescriptor, which closes its
 * descriptor when it goes and hands it on by move or Release. OpenRegularFile is the gate for
 * ReadRegularFile and TRegularFileStream: it opens without blocking, checks with fstat that the
 * file is regular, then turns blocking back on for later reads. ReadRegularFile sizes one buffer
 * from fstat before reading into it. CreateUnnamedFile tries an O_TMPFILE file and otherwise
 * creates a name and removes it at once.
 */
#include "platform/shell/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ext/stdio_filebuf.h>
#include <cstdint>
#include <new>

namespace shell {

TFileDescriptor::~TFileDescriptor() {
  if (FFd >= 0) ::close(FFd);
}

TFileDescriptor& TFileDescriptor::operator=(TFileDescriptor&& other) noexcept {
  // Without this check a self-move would close the descriptor and then keep its number through
  // Release.
  if (this != &other) {
    if (FFd >= 0) ::close(FFd);
    FFd = other.Release();
  }
  return *this;
}

// Leaves -1 behind, so the destructor closes nothing afterwards.
int TFileDescriptor::Release() {
  const int fd = FFd;
  FFd = -1;
  return fd;
}

// Release comes first, so the object holds -1 whether or not close succeeds; an empty object gives
// close(-1), which fails, so false.
bool TFileDescriptor::Close() { return ::close(Release()) == 0; }

// A write may take fewer bytes than asked, so the pointer advances by what was taken until nothing
// is left. A write that reports zero bytes counts as failure, so the loop cannot spin. Size 0
// returns true without any call.
bool WriteAll(int fd, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= std::size_t(n);
  }
  return true;
}

// "a/b/c" gives "a/b", "/c" gives "/", and "c" gives ".".
std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

int OpenRegularFile(const std::string& path) {
  // Non-blocking, so a FIFO without a writer opens at once and is refused.
  TFileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.Get() < 0) return -1;
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0) return -1;
  if (!S_ISREG(st.st_mode)) {
    // A folder reports EISDIR; a FIFO, device or socket reports EINVAL, which ReadRegularFile maps
    // to kNotRegular.
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return -1;
  }
  ::fcntl(fd.Get(), F_SETFL, ::fcntl(fd.Get(), F_GETFL) & ~O_NONBLOCK);
  return fd.Release();
}

TReadResult ReadRegularFile(const std::string& path, std::string& out, std::size_t maxSize) {
  out.clear();
  TFileDescriptor fd(OpenRegularFile(path));
  if (fd.Get() < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return TReadResult::kMissing;
    return errno == EISDIR || errno == EINVAL ? TReadResult::kNotRegular : TReadResult::kFailed;
  }
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0) return TReadResult::kFailed;
  // A file whose size exceeds maxSize is refused before any allocation; out stays empty from the
  // clear above.
  if (std::uint64_t(st.st_size) > maxSize) return TReadResult::kTooLarge;
  try {
    out.resize(std::size_t(st.st_size));
  } catch (const std::bad_alloc&) {
    return TReadResult::kFailed;
  }
  std::size_t used = 0;
  while (used < out.size()) {
    const ssize_t n = ::read(fd.Get(), out.data() + used, out.size() - used);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      out.clear();
      return TReadResult::kFailed;
    }
    if (n == 0) break;  // shrank meanwhile: what is there
    used += std::size_t(n);
  }
  // A file that shrank keeps only what was read. One that grew is read only up to the size fstat
  // gave.
  out.resize(used);
  return TReadResult::kRead;
}

TRegularFileStream::TRegularFileStream(const std::string& path) : std::istream(nullptr) {
  const int fd = OpenRegularFile(path);
  if (fd < 0) {
    setstate(std::ios::failbit);
    return;
  }
  // The buffer owns the descriptor and closes it.
  FBuf = std::make_unique<__gnu_cxx::stdio_filebuf<char>>(fd, std::ios::in | std::ios::binary);
  // On failure no buffer is set and failbit stays, so Opened() is false.
  rdbuf(FBuf.get());
}

// Detaches the buffer so the stream base holds no pointer to it once FBuf is destroyed.
TRegularFileStream::~TRegularFileStream() { rdbuf(nullptr); }

int CreateUnnamedFile(const std::string& folder, const std::string& fallbackName) {
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  ::unlink(fallbackName.c_str());
  TFileDescriptor named(::open(fallbackName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (named.Get() < 0) return -1;
  // The file has a name only between these two calls. If this unlink fails, named closes the
  // descriptor and -1 is returned.
  if (::unlink(fallbackName.c_str()) != 0) return -1;
  return named.Release();
}

}  // namespace shell

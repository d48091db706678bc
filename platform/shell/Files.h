#pragma once
// Opening files so that a special file at a name cannot hurt: readers take
// regular files only and never block on a FIFO or device. Whole files are
// written through FileReplace.h.
#include <sys/types.h>

#include <cstddef>
#include <istream>
#include <memory>
#include <string>
#include <string_view>

namespace shell {

// Owns an open file descriptor and closes it when it goes.
class TFileDescriptor {
 public:
  explicit TFileDescriptor(int fd = -1) : FFd(fd) {}
  ~TFileDescriptor();
  TFileDescriptor(const TFileDescriptor&) = delete;
  TFileDescriptor& operator=(const TFileDescriptor&) = delete;
  TFileDescriptor(TFileDescriptor&& other) noexcept : FFd(other.Release()) {}
  TFileDescriptor& operator=(TFileDescriptor&& other) noexcept;
  int Get() const { return FFd; }
  bool Opened() const { return FFd >= 0; }
  // Gives the descriptor up without closing it.
  int Release();
  // Closes now; false when the close reports an error (a late write error).
  bool Close();

 private:
  int FFd;
};

// Writes all size bytes, resuming after interruptions; false on any error.
bool WriteAll(int fd, const void* data, std::size_t size);

// Opens path for reading without blocking. -1 (errno set) when it cannot be
// opened or is not a regular file (errno then EINVAL, or EISDIR for a
// folder). The descriptor is close-on-exec.
int OpenRegularFile(const std::string& path);

enum class TReadResult { kRead, kMissing, kNotRegular, kTooLarge, kFailed };

// Reads a whole regular file of at most maxSize bytes, into one buffer of its
// size; anything else leaves out empty.
TReadResult ReadRegularFile(const std::string& path, std::string& out, std::size_t maxSize);

// An input stream over a regular file, opened as OpenRegularFile does;
// Opened() is false when it could not be.
class TRegularFileStream : public std::istream {
 public:
  explicit TRegularFileStream(const std::string& path);
  ~TRegularFileStream() override;
  bool Opened() const { return FBuf != nullptr; }

 private:
  std::unique_ptr<std::streambuf> FBuf;
};

// A new read-write file of mode 0600 in folder that has no name, so nothing
// of it stays behind when the process dies. Where the file system cannot
// make such files, it is created at fallbackName (whatever stood there is
// removed first, never followed) and that name is removed at once. -1 when
// neither works.
int CreateUnnamedFile(const std::string& folder, const std::string& fallbackName);

// The folder part of path ("." for a bare name).
std::string FolderOf(const std::string& path);

}  // namespace shell

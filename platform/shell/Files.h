#pragma once
// Opening and replacing files so that neither a special file at a name nor a
// process killed part-way can hurt: readers take regular files only and
// never block on a FIFO or device; writers build the new file without a name
// and give it one only for the moment of the rename.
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
  explicit TFileDescriptor(int fd) : FFd(fd) {}
  ~TFileDescriptor();
  TFileDescriptor(const TFileDescriptor&) = delete;
  TFileDescriptor& operator=(const TFileDescriptor&) = delete;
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

// Writes data to a new file in the folder of path and renames it over path,
// flushed to disk, with the given mode. The new file has no name until it is
// complete; then it is linked at staging, a name beside path that only this
// writer uses, for the rename. A file at staging is a leftover of a killed
// writer and is removed first. On false path is left as it was and nothing
// new stays behind.
bool ReplaceFileContents(const std::string& path, const std::string& staging, const void* data,
                         std::size_t size, mode_t mode);

// The file that writing path in place would write: path itself, or where
// the chain of symbolic links at its name ends (that file need not exist).
// Empty, with errno set, when the chain cannot be followed (ELOOP for a
// loop) or when the file there exists and this process may not write it
// (EACCES), so a writer that replaces files refuses what an open for
// writing would.
std::string WritableTarget(const std::string& path);

// The folder part of path ("." for a bare name).
std::string FolderOf(const std::string& path);

}  // namespace shell

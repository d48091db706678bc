#pragma once
// The system calls through which the file writer (FileReplace.h) meets the
// filesystem, as a table. The program never changes it; a test replaces an
// entry to play a filesystem that lacks something (hard links, a rename
// that refuses a taken name, modes, /proc) or that fills up part-way.
#include <sys/types.h>

#include <cstddef>

namespace shell {

struct TWriterCalls {
  int (*OpenAt)(int folder, const char* name, int flags, mode_t mode);
  ssize_t (*PWrite)(int fd, const void* data, std::size_t size, off_t offset);
  int (*FAllocate)(int fd, int mode, off_t offset, off_t length);
  int (*FChmod)(int fd, mode_t mode);
  int (*FSync)(int fd);
  int (*LinkAt)(int fromFolder, const char* from, int toFolder, const char* to, int flags);
  int (*RenameAt2)(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags);
  ssize_t (*FListXattr)(int fd, char* names, std::size_t size);
  ssize_t (*FGetXattr)(int fd, const char* name, void* value, std::size_t size);
  int (*FSetXattr)(int fd, const char* name, const void* value, std::size_t size, int flags);
  int (*FRemoveXattr)(int fd, const char* name);
  ssize_t (*GetRandom)(void* buffer, std::size_t size, unsigned flags);
};

// The calls the writer makes: the system's own unless a test replaced one.
TWriterCalls& WriterCalls();

}  // namespace shell

/*
 * Fills the writer's call table with the system's own functions, once, and hands out that one
 * table by reference.
 */
#include "platform/shell/WriterCalls.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace shell {

TWriterCalls& WriterCalls() {
  // A lambda stands in for openat, whose variadic signature does not fit the table's four-argument
  // pointer.
  static TWriterCalls calls{
      [](int folder, const char* name, int flags, mode_t mode) { return ::openat(folder, name, flags, mode); },
      ::pwrite,
      ::fallocate,
      ::fchmod,
      ::fsync,
      ::linkat,
      ::renameat2,
      ::flistxattr,
      ::fgetxattr,
      ::fsetxattr,
      ::fremovexattr,
      ::getrandom,
  };
  return calls;
}

}  // namespace shell

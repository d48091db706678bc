#pragma once
// Where writing a path lands, found one name at a time through open folders,
// so that the folder a writer then works in is the very one it checked: a
// folder or link swapped in afterwards cannot send the write elsewhere.
//
// Links are followed as the kernel follows them with its protected-symlink
// rule on, whatever the machine's setting: in a folder that everyone may
// write and that has the sticky bit, only a link of the follower or of the
// folder's owner is followed, so a link another user planted in a shared
// folder cannot point a privileged writer at a file of its choice.
#include <sys/types.h>

#include <string>

#include "platform/shell/Files.h"

namespace shell {

struct TWriteTarget {
  TFileDescriptor Folder;  // the final folder, opened as a path only
  std::string Name;        // the name in it; nothing need stand there yet
};

// Follows path, and every link in it, to the folder and name where an open
// for writing would write (a link at the end that leads nowhere gives the
// name it leads to). follower is the user the protected-link rule is
// applied for. False with errno set: ELOOP for a loop, EACCES for a link the
// rule refuses, ENOENT or ENOTDIR for a folder that is not there, EISDIR
// when the path names a folder. Without followLast, a link at the last name
// is itself the target (for a writer that only makes new names).
bool FindWriteTarget(const std::string& path, uid_t follower, TWriteTarget& out, bool followLast = true);

}  // namespace shell

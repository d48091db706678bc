#pragma once
// The one way this program writes a whole file: the stroke file, exported
// pictures, new stamps and the settings all go through here.
//
// The path is followed to its final folder as FindWriteTarget does (links
// by the protected-link rule, see WriteTarget.h), and everything after
// happens through that open folder. Only a regular file is ever written or
// replaced: a folder, FIFO, device or socket at the name is refused.
//
// A file is replaced by a new one renamed over it, flushed to disk first,
// so a crash or a full disk leaves the old file or the new one, never a
// mix. Where a rename would change what the file is, it is written in place
// instead (from its start, then cut to the new length, then flushed):
//   - its folder may not be written (a file of mode 666 in someone else's
//     folder),
//   - it has more than one name (the other names would keep the old bytes),
//   - its owner or group cannot be given to the new file (root writing over
//     a user's file would take it from that user),
//   - the folder refuses the rename (a sticky folder).
// The new file gets the old one's permission bits, or for a new name those
// of an open(O_CREAT) with the given mode.
//
// While a new file is written it has no name; it gets one beside the target,
// "<name>.new<pid>", only for the moment of the rename. Such names left by a
// writer that was killed (its process is gone) are removed by the next write
// into that folder.
#include <sys/types.h>

#include <cstddef>
#include <string>

namespace shell {

enum class TWriteResult {
  kWritten,
  kRefused,  // not reachable, not a regular file, not writable, not creatable; nothing written
  kExists,   // CreateNewFile only: the name is taken
  kFailed,   // writing or flushing failed; a file replaced by rename is unchanged
};

// Writes size bytes as the whole content of the file at path, creating it
// when missing. errno is set when the result is not kWritten.
TWriteResult ReplaceFile(const std::string& path, const void* data, std::size_t size, mode_t newMode);

// Writes size bytes as a new file at path, which appears with its whole
// content at once, or not at all when something already stands there.
TWriteResult CreateNewFile(const std::string& path, const void* data, std::size_t size, mode_t mode);

}  // namespace shell

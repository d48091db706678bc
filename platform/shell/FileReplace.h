#pragma once
// The one way this program writes a whole file: the stroke file, exported
// pictures, new stamps and the settings all go through here.
//
// The path is followed to its final folder as FindWriteTarget does (links
// by the protected-link rule, see WriteTarget.h), and everything after
// happens through that open folder. Only a regular file is ever written or
// replaced: a folder, FIFO, device or socket at the name is refused, and so
// is a path that names a folder ("new/." makes no file "new").
//
// A file is replaced by a new one renamed over it, flushed to disk first
// and its folder after, so a crash or a full disk leaves the old file or
// the new one, never a mix. The new file takes the old one's owner, group,
// permission bits and extended attributes (access lists among them); a
// new name gets what an open(O_CREAT) with the given mode gives in its
// folder (the umask, or the folder's default access list). Where a
// rename would change what the file is, it is written in place instead:
//   - its folder may not be written (a file of mode 666 in someone else's
//     folder),
//   - it has more than one name (the other names would keep the old bytes),
//   - its owner or group cannot be given to the new file (root writing over
//     a user's file would take it from that user),
//   - one of its extended attributes cannot be given to the new file,
//   - the folder refuses the rename (a sticky folder).
// In place, before any old byte changes, the new content is checked
// against the file-size limit and given room: blocks for its whole range,
// the old file's holes among them (fallocate; where the filesystem has
// none, zeros written into the holes and the new tail past the old end).
// So a full disk or a file-size limit fails the write with the old file
// whole; then the file is written from its start, cut to the new length
// and flushed. (On a copy-on-write filesystem an overwrite needs room of
// its own, which this cannot hold in advance.) A file-size limit fails the
// write with EFBIG; it does not end the process.
//
// While a new file is written it has no name; it gets one beside the target
// only for the moment of the rename: ".<name>.zumo3-<pid>-<8 random letters
// or digits>". Where the filesystem cannot make a file without a name or
// give it one, the new file is written at such a name. Names of exactly
// that form left by a writer that was killed (its process is gone) are
// removed by the next write of that target; nothing else is. A mode the
// filesystem cannot hold (FAT) is no failure. Where the filesystem has
// neither a rename that refuses a taken name nor hard links, a new file is
// made at its name only if that is free and written there, so it is seen
// before it is whole.
//
// The writer's system calls go through WriterCalls.h, where tests play
// filesystems that lack something. Writes of one process take turns.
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

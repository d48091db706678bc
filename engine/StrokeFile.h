#pragma once
// File helpers of the stroke-file writer and reader. The writer's temporary
// file holds the password as typed, so it is private to the owner, never
// reached through a link planted at its name, and has no name at all where
// the file system allows: a killed process leaves nothing of it. The reader
// decodes in memory and writes nothing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace stroke_file {

// Creates a temporary file in the folder of path, readable and writable by
// the owner only, without a name (or, where the file system cannot, at path
// and unlinked at once). Whatever is at path (a stale file, a symbolic link)
// is removed first, never followed. Returns an open read-write descriptor,
// or -1.
int CreatePrivateFile(const std::string& path);

// Writes bytes to a new file beside the file that path names (where a
// symbolic link at path leads, so the link stays and its target gets the
// bytes), flushes it to disk and renames it over that file, keeping the mode
// of a file it replaces. A file this process may not write is refused, as an
// open for writing would be. The new file is named only between its link and
// the rename, as the target + ".new" + pid; such names left by killed saves
// are removed first. On false whatever was at path is left as it was.
bool ReplaceFile(const std::string& path, const std::uint8_t* data, std::size_t size);

// Reads size bytes of an open file from its start, into a buffer of that
// size allocated once; fewer when the file is shorter by now.
bool ReadToEnd(int fd, std::vector<std::uint8_t>& out, std::size_t size);
// Reads the whole file behind fd again into bytes, which must come out
// exactly as long as the file.
bool ReadBack(int fd, std::vector<std::uint8_t>& bytes);

}  // namespace stroke_file

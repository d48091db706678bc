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
// The save's temporary file for the stroke file at path: path + ".tmp" as
// CreatePrivateFile makes it, or, where the folder may not be written (the
// file itself then is, in place), one in the temporary folder.
int CreateImageFile(const std::string& path);

// Writes bytes as the whole stroke file at path, through shell::ReplaceFile
// (a link at path stays, and the file it leads to gets the bytes; only a
// regular file is replaced, and only one this process may write). On false
// the file is as it was, unless it had to be written in place.
bool ReplaceFile(const std::string& path, const std::uint8_t* data, std::size_t size);

// Reads size bytes of an open file from its start, into a buffer of that
// size allocated once; fewer when the file is shorter by now.
bool ReadToEnd(int fd, std::vector<std::uint8_t>& out, std::size_t size);
// Reads the whole file behind fd again into bytes, which must come out
// exactly as long as the file.
bool ReadBack(int fd, std::vector<std::uint8_t>& bytes);

}  // namespace stroke_file

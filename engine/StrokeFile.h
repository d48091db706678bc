#pragma once
// File helpers of the stroke-file writer and reader. Their temporary files
// hold the password as typed, so they are private to the owner, never
// reached through a link planted at their name, and removed on every return.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace stroke_file {

// Creates path afresh, readable and writable by the owner only. Whatever is
// at that name (a stale file, a symbolic link) is removed first, never
// followed. Returns an open read-write descriptor, or -1.
int CreatePrivateFile(const std::string& path);

// Writes bytes to a new file beside path, flushes it to disk and renames it
// over path, keeping the mode of a file it replaces. On false whatever was
// at path is left as it was.
bool ReplaceFile(const std::string& path, const std::uint8_t* data, std::size_t size);

// Reads an open descriptor from its current position to its end.
bool ReadToEnd(int fd, std::vector<std::uint8_t>& out);
bool WriteAll(int fd, const std::uint8_t* data, std::size_t size);
// Reads the whole file behind fd again into bytes, which must come out
// exactly as long as the file.
bool ReadBack(int fd, std::vector<std::uint8_t>& bytes);

}  // namespace stroke_file

#pragma once
// File helpers of the stroke-file writer and reader. The writer's temporary
// file holds the password as typed, so it is private to the owner, lies in
// a folder only this process can reach, and has no name at all where the
// file system allows: a killed process leaves nothing of it. The reader
// decodes in memory and writes nothing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace stroke_file {

// The save's temporary file for the plain image, readable and writable by
// the owner only: without a name where the file system allows, else named
// and unlinked at once, in a folder of its own (see shell::TRunFolder) that
// is gone again when this returns. Nothing beside the stroke file is
// touched. Returns an open read-write descriptor, or -1 with errno set.
int CreateImageFile();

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

#pragma once
// File helpers of the stroke-file writer and reader. The plain image holds
// the password as typed, and both keep it in memory only: a save writes
// nothing but its target, and an open writes nothing at all.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/ScratchBytes.h"

namespace stroke_file {

// Writes bytes as the whole stroke file at path, through shell::ReplaceFile
// (a link at path stays, and the file it leads to gets the bytes; only a
// regular file is replaced, and only one this process may write). On false
// the file is as it was, unless it had to be written in place.
bool ReplaceFile(const std::string& path, const std::uint8_t* data, std::size_t size);

// Reads size bytes of an open file from its start, into a buffer of that
// size allocated once; fewer when the file is shorter by now.
bool ReadToEnd(int fd, TImageBytes& out, std::size_t size);

}  // namespace stroke_file

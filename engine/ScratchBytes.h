#pragma once
// Large transient byte buffers of the stroke-file writer and reader (whole
// plain and encoded images, megabytes each). A fresh buffer that large comes
// from the allocator as pages the kernel faults in one by one, and whether it
// does depends on what the process did before (glibc moves its mmap and trim
// thresholds with every large free), so the same save or load could cost
// several times more after an unrelated one. Each thread keeps a few spare
// buffers with their capacity instead, and a save or a load reuses pages
// already mapped.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/graphics/Bitmap.h"

// The bytes of such a buffer: large blocks come as bitmaps' pixels do, in
// huge pages where the system offers them (a fresh block of a hundred
// megabytes otherwise costs a page fault every 4 KB), and a resize leaves
// the bytes it adds as they are, since an image is written whole right
// after.
using TImageBytes = std::vector<std::uint8_t, pixels::TAllocator<std::uint8_t>>;

class TScratchBytes {
 public:
  // Takes a spare buffer of this thread or a new, empty one. A spare comes
  // as its last user left it, length and bytes: size it before use (a
  // resize to a like length then touches no memory).
  TScratchBytes();
  // Gives the buffer back, unless the thread keeps enough spares already.
  ~TScratchBytes();
  TScratchBytes(const TScratchBytes&) = delete;
  TScratchBytes& operator=(const TScratchBytes&) = delete;

  TImageBytes& operator*() { return FBytes; }
  TImageBytes* operator->() { return &FBytes; }

  // Spares a thread keeps, and the largest capacity kept.
  static constexpr std::size_t kMaxSpares = 3;
  static constexpr std::size_t kMaxKept = std::size_t(64) << 20;

 private:
  TImageBytes FBytes;
};

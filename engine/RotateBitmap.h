#pragma once
// Quarter turns of a 24-bit picture between two bottom-up pixel blocks.
#include <cstdint>

// Copies the w x h source into destination turned by `turns`: 1 a quarter
// turn to the left, 2 a half turn, 3 a quarter turn to the right; any other
// value does nothing. Both pointers address the lowest-addressed row (the
// bottom row); rows are padded to multiples of 4 bytes and the destination's
// filler bytes are left alone. The caller sizes both buffers. Returns 0.
int RotateBitmap24(const std::uint8_t* source, int w, int h, std::uint8_t* destination, int turns);

#pragma once
// The renderer's two whole-row passes between a target and its work bitmap
// four times finer: the 4 x 4 box average and the 4 x 4 spread. Pixels are
// 3 bytes, blue, green, red. The fastest form the processor runs is chosen
// once; the plain forms stay callable so that tests can hold them together.
#include <cstddef>
#include <cstdint>

namespace blockavg {

// out[x] = the truncated mean of the 4 x 4 work pixels of target pixel x, for
// x in [0, count), from work rows r0 to r3 that start at the block of x = 0.
// `readable` is how many target pixels' worth of work bytes (12 each) may be
// read from the rows' starts; it is at least count, and more lets the vector
// form read past the last block instead of finishing pixel by pixel.
void Average(const std::uint8_t* r0, const std::uint8_t* r1, const std::uint8_t* r2, const std::uint8_t* r3,
             std::uint8_t* out, std::size_t count, std::size_t readable);
void AveragePlain(const std::uint8_t* r0, const std::uint8_t* r1, const std::uint8_t* r2, const std::uint8_t* r3,
                  std::uint8_t* out, std::size_t count);

// out = each of the `count` pixels of `in` four times over (12 bytes each).
void Spread(const std::uint8_t* in, std::uint8_t* out, std::size_t count);
void SpreadPlain(const std::uint8_t* in, std::uint8_t* out, std::size_t count);

// The spread of `in` written to the four rows past the caches, when the
// processor and the rows' alignment allow; false when nothing was written.
bool SpreadStream(const std::uint8_t* in, std::uint8_t* const rows[4], std::size_t count);

// Writes `bytes` bytes of `row` to `out` past the caches: for pictures too
// large to stay in them, written whole and read back much later.
void Stream(const std::uint8_t* row, std::uint8_t* out, std::size_t bytes);
// Orders streamed writes before any later ones.
void StreamEnd();

// Whether the vector forms are in use on this processor.
bool Vectorised();

}  // namespace blockavg

#pragma once
// One budget for the pictures the programs read from files (backgrounds,
// textures, stamps, the pictures inside stroke files) and for the stroke
// files that carry them: whatever is taken in as a picture can be saved.
#include <cstddef>

// Pixel bytes of the largest picture read (24 bits a pixel, rows padded to
// 4 bytes): 8192 x 8192 exactly, or any other shape of as many bytes.
inline constexpr std::size_t kPictureBudget = std::size_t(192) << 20;
// What a stroke file's plain image keeps beside a background of the whole
// budget: its header, the strokes' points and the stamps' masks.
inline constexpr std::size_t kStrokeItemsRoom = std::size_t(64) << 20;
// The largest plain stroke-file image, which the codec handles either way.
inline constexpr std::size_t kStrokeImageBudget = kPictureBudget + kStrokeItemsRoom;

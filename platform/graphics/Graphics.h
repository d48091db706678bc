#pragma once
// Basic types of the graphics layer: colours, points, rectangles and the two
// errors it raises.
#include <cstdint>
#include <stdexcept>
#include <string>

// 0x00BBGGRR, red in the low byte.
using TColor = std::uint32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;

constexpr std::uint8_t GetRValue(TColor c) { return c & 0xFF; }
constexpr std::uint8_t GetGValue(TColor c) { return (c >> 8) & 0xFF; }
constexpr std::uint8_t GetBValue(TColor c) { return (c >> 16) & 0xFF; }
constexpr TColor RGB(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return TColor(r) | (TColor(g) << 8) | (TColor(b) << 16);
}

struct TPoint {
  int x = 0;
  int y = 0;
};

// Left/top inclusive, right/bottom exclusive.
struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
};

// Every error the platform layers raise derives from this, so the
// application's handler can show its text and go on.
class EPlatformError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A bitmap that cannot be created or sized.
class EGraphicsError : public EPlatformError {
 public:
  using EPlatformError::EPlatformError;
};

// A picture file or stream that cannot be read or written.
class EPictureError : public EPlatformError {
 public:
  using EPlatformError::EPlatformError;
};

// A picture refused for its size, before any of its pixels exist.
class EPictureTooLarge : public EPictureError {
 public:
  using EPictureError::EPictureError;
};

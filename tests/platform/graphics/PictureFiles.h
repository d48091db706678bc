/*
 * Tests write pictures into a TempDir, decode them with convert into raw RGB bytes, and compare
 * those bytes with BitmapToRgb of the bitmap they came from. FillPattern gives such bitmaps varied
 * content, and HaveConvert lets a test check first whether the convert command exists.
 */
#pragma once
// Helpers for tests that make pictures with ImageMagick's convert.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/graphics/Bitmap.h"

// Runs convert -version with all output discarded, and counts a zero exit status as present.
inline bool HaveConvert() { return std::system("convert -version > /dev/null 2>&1") == 0; }

// A fresh folder under the system's temporary folder, removed at the end.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zumo-gfx-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so afterwards the pattern string's buffer holds the
    // name of the created folder.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    FPath = pattern;
  }
  ~TempDir() {
    // The error_code overload keeps remove_all from throwing inside a destructor.
    std::error_code ec;
    std::filesystem::remove_all(FPath, ec);
  }
  std::string operator/(const std::string& name) const { return (FPath / name).string(); }

 private:
  std::filesystem::path FPath;
};

inline std::vector<std::uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline int Shell(const std::string& command) { return std::system((command + " 2>/dev/null").c_str()); }

// The picture as convert decodes it: width x height RGB triples, top row first.
inline std::vector<std::uint8_t> ConvertToRgb(const TempDir& dir, const std::string& path) {
  const std::string raw = dir / "decoded.rgb";
  EXPECT_EQ(Shell("convert '" + path + "' -depth 8 RGB:'" + raw + "'"), 0);
  return ReadBytes(raw);
}

inline std::vector<std::uint8_t> BitmapToRgb(const TBitmap& b) {
  std::vector<std::uint8_t> rgb;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      // Each pixel is three bytes of the scan line, and the insert takes them in reverse order,
      // p[2] first, to match convert's R, G, B order.
      const std::uint8_t* p = b.ScanLine(y) + 3 * x;
      rgb.insert(rgb.end(), {p[2], p[1], p[0]});
    }
  return rgb;
}

// Deterministic varied pixels.
inline void FillPattern(TBitmap& b, unsigned seed = 1) {
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      // A linear congruential step, so the same seed always gives the same picture; the shift
      // drops the low state bits, and the mask keeps the three low bytes of the result as the
      // colour.
      seed = seed * 1103515245u + 12345u;
      b.SetPixel(x, y, TColor(seed >> 8) & 0xFFFFFF);
    }
}

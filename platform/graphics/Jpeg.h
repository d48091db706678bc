#pragma once
// JPEG pictures through libjpeg: decoding colour and greyscale files into a
// 24-bit TBitmap, encoding a TBitmap. Failures raise EPictureError naming
// the file or "stream".
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include "platform/graphics/Bitmap.h"

// Decodes a whole JPEG held in memory; name appears in error texts. Damaged
// coded data, warnings of libjpeg there included, counts as an error, so a
// cut-off file fails instead of showing grey; stray bytes between the header
// markers do not. A picture beyond kPictureBudget raises EPictureTooLarge,
// and a Huffman-coded one larger than its data could fill the picture
// error, both before the picture is allocated.
TBitmap DecodeJpeg(const std::uint8_t* data, std::size_t size, const std::string& name);
// Encodes at quality 1..100 (clamped); an empty bitmap cannot be encoded.
std::vector<std::uint8_t> EncodeJpeg(const TBitmap& bitmap, int quality, const std::string& name);

// The JPEG picture object: holds a decoded or assigned picture and writes it
// at CompressionQuality.
class TJPEGImage {
 public:
  static constexpr int kDefaultQuality = 90;
  int CompressionQuality = kDefaultQuality;

  void Assign(const TBitmap& bitmap) { FBitmap = bitmap; }
  const TBitmap& Bitmap() const { return FBitmap; }
  // Hands the picture over without a copy, leaving this image empty.
  TBitmap TakeBitmap() { return std::move(FBitmap); }
  int Width() const { return FBitmap.Width(); }
  int Height() const { return FBitmap.Height(); }
  bool Empty() const { return FBitmap.Empty(); }

  void LoadFromFile(const std::string& path);
  // Reads the stream to its end.
  void LoadFromStream(std::istream& in);
  void SaveToFile(const std::string& path) const;
  void SaveToStream(std::ostream& out) const;

 private:
  TBitmap FBitmap;
};

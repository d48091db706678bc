#pragma once
// A picture file's bytes, encoded once into the block they are written
// from, and the one way the window writes such a block as a file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/graphics/Bitmap.h"

class TEncodedPicture {
 public:
  // The 24-bit BMP file, in a block of the size its header gives. name
  // appears in error texts, as below.
  static TEncodedPicture Bmp(const TBitmap& picture, const std::string& name);
  // The JPEG file at quality 1..100, in the block libjpeg grew it in.
  static TEncodedPicture Jpeg(const TBitmap& picture, int quality, const std::string& name);
  // Takes a block from malloc holding size bytes.
  TEncodedPicture(std::uint8_t* bytes, std::size_t size) : FBytes(bytes), FSize(size) {}

  const std::uint8_t* Data() const { return FBytes.get(); }
  std::size_t Size() const { return FSize; }

 private:
  struct TFree {
    void operator()(std::uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<std::uint8_t, TFree> FBytes;
  std::size_t FSize;
};

enum class TPictureWrite {
  kReplace,    // over the file at the name, if any
  kCreateNew,  // only where the name is free
};

// Writes the bytes as the file at path through the one file writer
// (shell::ReplaceFile, shell::CreateNewFile). False only when a new file's
// name is taken; any other failure raises EPictureError naming the file and
// the reason.
bool WritePictureFile(const std::string& path, const TEncodedPicture& picture, TPictureWrite how);

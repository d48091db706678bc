#pragma once
// A picture holder with a control's size, the part of an image control that
// drawing code needs. The widget layer derives from it and shows the picture.
#include <cstdint>
#include <memory>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"

class TImage {
 public:
  TImage() = default;
  TImage(int width, int height) : FWidth(width), FHeight(height) {}
  TImage(const TImage&) = delete;
  TImage& operator=(const TImage&) = delete;
  virtual ~TImage() = default;

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  void SetWidth(int width) { FWidth = width; }
  void SetHeight(int height) { FHeight = height; }

  // The picture's canvas; an image without a picture first gets a white
  // bitmap of the control's size.
  TCanvas& Canvas() {
    ++FVersion;
    if (!FPicture) FPicture = std::make_unique<TBitmap>(FWidth, FHeight);
    return FPicture->Canvas();
  }
  // Null until Canvas() or SetPicture() made one.
  TBitmap* Picture() {
    ++FVersion;
    return FPicture.get();
  }
  const TBitmap* Picture() const { return FPicture.get(); }
  // Copies into the existing picture, so whoever holds it keeps a valid one.
  void SetPicture(const TBitmap& bitmap) {
    ++FVersion;
    if (FPicture)
      *FPicture = bitmap;
    else
      FPicture = std::make_unique<TBitmap>(bitmap);
  }
  void ClearPicture() {
    ++FVersion;
    FPicture.reset();
  }
  // Grows with every call above that may change the picture, so what is
  // made from the picture can tell that it is still current. Writes through
  // a pointer kept from earlier (a renderer's) are not counted.
  std::uint64_t PictureVersion() const { return FVersion; }

 private:
  int FWidth = 0;
  int FHeight = 0;
  std::unique_ptr<TBitmap> FPicture;
  std::uint64_t FVersion = 0;
};

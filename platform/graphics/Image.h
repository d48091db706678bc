#pragma once
// A picture holder with a control's size, the part of an image control that
// drawing code needs. The widget layer derives from it and shows the picture.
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
    if (!FPicture) FPicture = std::make_unique<TBitmap>(FWidth, FHeight);
    return FPicture->Canvas();
  }
  // Null until Canvas() or SetPicture() made one.
  TBitmap* Picture() { return FPicture.get(); }
  const TBitmap* Picture() const { return FPicture.get(); }
  // Copies into the existing picture, so whoever holds it keeps a valid one.
  void SetPicture(const TBitmap& bitmap) {
    if (FPicture)
      *FPicture = bitmap;
    else
      FPicture = std::make_unique<TBitmap>(bitmap);
  }
  void ClearPicture() { FPicture.reset(); }

 private:
  int FWidth = 0;
  int FHeight = 0;
  std::unique_ptr<TBitmap> FPicture;
};

#pragma once
// Text on 24-bit bitmaps, as a canvas with a font writes it: the bitmap's
// pixels stay where the glyphs do not cover them (a hollow brush).
#include <string>

#include "platform/graphics/Bitmap.h"

namespace ui {

struct TFont {
  TColor Color = clBlack;
  bool Bold = false;
  int PixelSize = 11;
};

struct TTextSize {
  int Width = 0, Height = 0;
};

// The text's box, as TextOut fills it from its top-left corner.
TTextSize TextExtent(const std::string& text, const TFont& font);
// Writes the text with its box's top-left corner at (x, y), clipped to the
// bitmap.
void TextOut(TBitmap& bitmap, int x, int y, const std::string& text, const TFont& font);

}  // namespace ui

#pragma once
// Text on 24-bit bitmaps, as a canvas writes it: in the canvas's font, over a
// box of the brush colour when the brush is solid, or leaving the pixels
// between the glyphs as they are when it is hollow.
#include <string>

#include "platform/graphics/Canvas.h"

namespace ui {

struct TTextSize {
  int Width = 0, Height = 0;
};

// The box the text fills from its top-left corner.
TTextSize TextExtent(const TCanvas& canvas, const std::string& text);
// Writes the text with its box's top-left corner at (x, y), clipped to the
// bitmap.
void TextOut(TCanvas& canvas, int x, int y, const std::string& text);

}  // namespace ui

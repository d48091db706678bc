#pragma once
// The stamp chooser's face: where its components sit and which areas of the
// skin picture "S_Gnd.bmp" act as its buttons. The dialog and the default
// skin's generator both read this table, so the drawn labels stay inside
// the areas that answer. Coordinates are client pixels; ranges inclusive.

namespace stamp_layout {

inline constexpr int kFormWidth = 488, kFormHeight = 427;

enum TCommand { kTake, kCancel, kBigger, kSmaller };

struct THotArea {
  int Left, Top, Right, Bottom;
  TCommand Command;
  const char* Label;
};

inline constexpr THotArea kHotAreas[] = {
    {389, 150, 478, 192, kTake, "Take"},
    {389, 193, 478, 236, kCancel, "Cancel"},
    {389, 320, 478, 357, kBigger, "Bigger"},
    {389, 358, 478, 395, kSmaller, "Smaller"},
};

struct TBox {
  int Left, Top, Width, Height;
};

inline constexpr TBox kThumbnailBox{13, 38, 367, 199};
inline constexpr TBox kPreviewBox{13, 243, 367, 169};
inline constexpr TBox kTurnButton{394, 49, 75, 75};
// The turn pictures, one for each number of quarter turns.
inline constexpr int kTurnPictureSide = 80;

}  // namespace stamp_layout

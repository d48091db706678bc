#pragma once
// Where the main window's skin pictures go and which pixels of each panel run
// which command. The window's panels and the default skin's generator both
// read these tables, so the painted labels and the hit areas cannot drift
// apart. Coordinates are client pixels of the panel named; ranges are
// inclusive.
#include <cstdint>

namespace skin {

// A picture of the skin folder: file name and size.
struct TPicture {
  const char* File;
  int Width;
  int Height;
};

// The 22 pictures in their loading order. The sizes follow from where the
// panels draw them.
inline constexpr TPicture kPictures[22] = {
    {"B_Gnd.bmp", 1024, 130},       // control panel background
    {"SelA.bmp", 16, 16},           // check indicator off
    {"SelB.bmp", 16, 16},           // check indicator on
    {"SelC.bmp", 16, 16},           // zoom button not selected
    {"SelD.bmp", 16, 16},           // zoom button selected
    {"Sel2A.bmp", 16, 16},          // grid split toggle off
    {"Sel2B.bmp", 16, 16},          // grid split toggle on
    {"black.bmp", 45, 45},          // ink family buttons
    {"red.bmp", 45, 45},
    {"yel.bmp", 45, 45},
    {"P_Gnd.bmp", 1024, 52},        // play panel background
    {"PB1.bmp", 8, 11},             // played part of the play bar (stretched)
    {"PB2.bmp", 8, 11},             // remaining part (stretched)
    {"PB3.bmp", 6, 11},             // knob
    {"GridSelectA.bmp", 92, 35},    // preset row
    {"GridSelectB.bmp", 92, 35},    // chosen preset row
    {"GridTrackA.bmp", 18, 180},    // scroll track
    {"GridTrackB.bmp", 18, 51},     // scroll thumb
    {"B_Zoom.bmp", 277, 215},       // zoom panel body, below its title bar
    {"B_ZoomTopA.bmp", 277, 13},    // title bar, folded
    {"B_ZoomTopB.bmp", 277, 13},    // title bar, open
    {"GridPanel.bmp", 400, 224},    // grid chooser background
};
inline constexpr int kPictureCount = 22;
inline constexpr int kGridPanelPicture = 21;

// A command area and the label the skin shows in it.
struct THit {
  int Left, Top, Right, Bottom;
  const char* Label;
};

// Control panel, lower row (Y 93 and more) and upper row (Y 16 to 82; the
// first matching area wins).
inline constexpr THit kControlLower[] = {
    {0, 93, 91, 129, "Calibrate"},  {92, 93, 223, 129, "Save"},
    {224, 93, 357, 129, "Open"},    {358, 93, 493, 129, "Play"},
    {494, 93, 621, 129, "Stop"},    {622, 93, 765, 129, "New stamp"},
    {766, 93, 891, 129, "Print"},   {892, 93, 1023, 129, "Picture"},
};
inline constexpr THit kControlUpper[] = {
    {53, 24, 113, 82, "Brush"},       {179, 24, 238, 82, "Black"},
    {239, 24, 306, 82, "Red"},        {307, 24, 368, 82, "Yellow"},
    {403, 24, 520, 44, "Sample"},     {403, 45, 520, 82, "Open sample"},
    {521, 24, 624, 44, "Grid"},       {625, 24, 657, 44, "Set"},
    {521, 45, 657, 82, "Stamp"},      {677, 16, 753, 82, "First"},
    {754, 16, 832, 82, "Paper"},      {833, 16, 912, 82, "Options"},
    {913, 16, 1023, 82, "Close"},
};
// Where the control panel draws its pictures.
inline constexpr int kInkButtonX[3] = {183, 251, 319};
inline constexpr int kInkButtonY = 28;
inline constexpr int kSampleCheckX = 412, kSampleCheckY = 22;
inline constexpr int kGridCheckX = 531, kGridCheckY = 22;
inline constexpr int kPenPreviewX = 53, kPenPreviewY = 30;

// Play panel.
inline constexpr THit kPlayHits[] = {
    {36, 18, 453, 51, ""},          {463, 0, 526, 51, "Play"},
    {527, 0, 591, 51, "Stop"},      {598, 15, 654, 51, "|<"},
    {655, 15, 713, 51, "<"},        {714, 15, 774, 51, ">"},
    {775, 15, 832, 51, ">|"},       {864, 0, 1023, 51, "Panel"},
};
inline constexpr int kPlayBarLeft = 36, kPlayBarWidth = 417, kPlayBarTop = 21, kPlayBarBottom = 32;

// Zoom panel: the title bar (Y up to 12) and the four zoom buttons.
inline constexpr int kZoomTitleBottom = 12;
inline constexpr int kZoomButtonY = 207;
inline constexpr THit kZoomButtons[] = {
    {21, 193, 79, 227, "100%"}, {81, 193, 139, 227, "200%"},
    {141, 193, 199, 227, "400%"}, {201, 193, 276, 227, "800%"},
};

// Grid chooser, its own surface (Y 198 and more).
inline constexpr int kSplitToggleX[2] = {20, 75};
inline constexpr int kSplitToggleY = 202;
inline constexpr THit kGridHits[] = {
    {18, 198, 68, 223, "Cols"},  {69, 198, 122, 223, "Rows"},
    {261, 198, 281, 223, "<"},   {282, 198, 306, 223, ">"},
    {307, 198, 399, 223, "OK"},
};

// Ink shades ($BBGGRR): black has 6, red and yellow 5 (the last slot unused).
inline constexpr std::uint32_t kInkShades[3][6] = {
    {0x000000, 0x333333, 0x666666, 0x999999, 0xCCCCCC, 0xFFFFFF},
    {0x0000FF, 0x3333FF, 0x6666FF, 0x9999FF, 0xCCCCFF, 0},
    {0x00A8F9, 0x33B8FF, 0x66D8FF, 0x99E8FF, 0xCCFFFF, 0},
};
inline constexpr int kShadeCount[3] = {6, 5, 5};

}  // namespace skin

// One of the 20 preset grids of square cells, centred in 1022 x 718.
struct TGridPreset {
  int Cell, Cols, Rows, Left, Top;
};
constexpr TGridPreset GridPreset(int i) {
  const int cell = 1000 / (i + 2);
  const int cols = 1000 / cell, rows = 700 / cell;
  return {cell, cols, rows, (1022 - cols * cell) >> 1, (718 - rows * cell) >> 1};
}

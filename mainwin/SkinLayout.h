#pragma once
// Where the main window's skin pictures go and which pixels of each panel run
// which command. The window's panels and the default skin's generator both
// read these tables, so the painted labels and the hit areas cannot drift
// apart. Coordinates are client pixels of the panel named; ranges are
// inclusive.
#include <cstddef>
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

// What a press on a panel runs. The window maps each to its handler.
enum class TCommand {
  None,
  // control panel, lower row
  Calibrate, Save, Open, Play, Stop, NewStamp, Print, Picture,
  // control panel, upper row
  PenSize, Black, Red, Yellow, SampleSwitch, OpenSample, GridSwitch, GridChooser, Stamp, First,
  Paper, Options, Close,
  // play panel
  PlayBar, Prev, Next, Last, ShowPanels,
  // zoom panel
  FoldZoom, Zoom100, Zoom200, Zoom400, Zoom800,
  // grid chooser
  SplitCols, SplitRows, PrevPreset, NextPreset, GridOK,
};

// An edge that runs on as far as the panel does ("and more").
inline constexpr int kOpen = 1 << 20;

// A command area and the label the skin shows in it.
struct THit {
  int Left, Top, Right, Bottom;
  const char* Label;
  TCommand Command;
  bool Contains(int x, int y) const { return x >= Left && x <= Right && y >= Top && y <= Bottom; }
};

// The command of the first area of the table that holds (x, y).
template <std::size_t N>
constexpr TCommand HitAt(const THit (&table)[N], int x, int y) {
  for (const THit& h : table)
    if (h.Contains(x, y)) return h.Command;
  return TCommand::None;
}

using C = TCommand;

// Control panel, lower row (Y 93 and more) and upper row (Y 16 to 82; the
// first matching area wins). Presses outside every area do nothing.
inline constexpr THit kControlLower[] = {
    {0, 93, 91, kOpen, "Calibrate", C::Calibrate}, {92, 93, 223, kOpen, "Save", C::Save},
    {224, 93, 357, kOpen, "Open", C::Open},        {358, 93, 493, kOpen, "Play", C::Play},
    {494, 93, 621, kOpen, "Stop", C::Stop},        {622, 93, 765, kOpen, "New stamp", C::NewStamp},
    {766, 93, 891, kOpen, "Print", C::Print},      {892, 93, kOpen, kOpen, "Picture", C::Picture},
};
inline constexpr THit kControlUpper[] = {
    {53, 24, 113, 82, "Brush", C::PenSize},          {179, 24, 238, 82, "Black", C::Black},
    {239, 24, 306, 82, "Red", C::Red},               {307, 24, 368, 82, "Yellow", C::Yellow},
    {403, 24, 520, 44, "Sample", C::SampleSwitch},   {403, 45, 520, 82, "Open sample", C::OpenSample},
    {521, 24, 624, 44, "Grid", C::GridSwitch},       {625, 24, 657, 44, "Set", C::GridChooser},
    {521, 45, 657, 82, "Stamp", C::Stamp},           {677, 16, 753, 82, "First", C::First},
    {754, 16, 832, 82, "Paper", C::Paper},           {833, 16, 912, 82, "Options", C::Options},
    {913, 16, kOpen, 82, "Close", C::Close},
};
constexpr TCommand ControlPanelHit(int x, int y) {
  return y >= 93 ? HitAt(kControlLower, x, y) : HitAt(kControlUpper, x, y);
}
// Where the control panel draws its pictures.
inline constexpr int kInkButtonX[3] = {183, 251, 319};
inline constexpr int kInkButtonY = 28;
inline constexpr int kSampleCheckX = 412, kSampleCheckY = 22;
inline constexpr int kGridCheckX = 531, kGridCheckY = 22;
inline constexpr int kPenPreviewX = 53, kPenPreviewY = 30;

// Play panel; the play bar area has no label, the bar is drawn over it.
inline constexpr THit kPlayHits[] = {
    {36, 18, 453, kOpen, "", C::PlayBar},     {463, 0, 526, kOpen, "Play", C::Play},
    {527, 0, 591, kOpen, "Stop", C::Stop},    {598, 15, 654, kOpen, "|<", C::First},
    {655, 15, 713, kOpen, "<", C::Prev},      {714, 15, 774, kOpen, ">", C::Next},
    {775, 15, 832, kOpen, ">|", C::Last},     {864, 0, kOpen, kOpen, "Panel", C::ShowPanels},
};
inline constexpr int kPlayBarLeft = 36, kPlayBarWidth = 417, kPlayBarTop = 21, kPlayBarBottom = 32;

// The play bar's three parts for Max items at Position: played, knob, rest
// (pixels, left to right, together the bar's 417).
struct TPlayBarParts {
  int Played, Knob, Rest;
};
constexpr TPlayBarParts PlayBarParts(int max, int position) {
  if (max <= 0) return {0, 0, kPlayBarWidth};
  if (position == max) return {kPlayBarWidth, 0, 0};
  const int played = int(static_cast<long long>(position) * 411 / max);
  return {played, 6, 411 - played};
}

// A picture the window lays over a panel: left, top, width, height.
struct TBox {
  int Left, Top, Width, Height;
};

// Zoom panel: the overview, from Y 23 down to Y 202.
inline constexpr TBox kOverviewBox{11, 23, 256, 180};
// Zoom panel: the title bar (Y up to 12) folds it; the row of the four zoom
// buttons (Y 193 and more) picks 100, 200, 400 or 800 %.
inline constexpr int kZoomTitleBottom = 12;
inline constexpr int kZoomButtonY = 207;
inline constexpr int kZoomButtonX[4] = {21, 81, 141, 201};
inline constexpr THit kZoomButtons[] = {
    {0, 193, 79, kOpen, "100%", C::Zoom100},      {80, 193, 139, kOpen, "200%", C::Zoom200},
    {140, 193, 199, kOpen, "400%", C::Zoom400},   {200, 193, kOpen, kOpen, "800%", C::Zoom800},
};
constexpr TCommand ZoomPanelHit(int x, int y) {
  if (y <= kZoomTitleBottom) return C::FoldZoom;
  return HitAt(kZoomButtons, x, y);
}

// Grid chooser: the preset list with its scroll track, and the preview.
inline constexpr TBox kPresetListBox{11, 16, 120, 180};
inline constexpr TBox kGridPreviewBox{134, 16, 256, 180};
// Grid chooser, its own surface (Y 198 and more).
inline constexpr int kSplitToggleX[2] = {20, 75};
inline constexpr int kSplitToggleY = 202;
inline constexpr THit kGridHits[] = {
    {18, 198, 68, kOpen, "Cols", C::SplitCols},   {69, 198, 122, kOpen, "Rows", C::SplitRows},
    {261, 198, 281, kOpen, "<", C::PrevPreset},   {282, 198, 306, kOpen, ">", C::NextPreset},
    {307, 198, kOpen, kOpen, "OK", C::GridOK},
};

// Brush radii in view pixels: entry row x 4 + column of the 4 x 7 chooser
// of 45-pixel cells. The last is 22, not 21.
inline constexpr float kBrushSizes[28] = {
    0.125f, 0.25f, 0.5f, 1, 1.5f, 2, 2.5f, 3, 3.5f, 4, 4.5f, 5, 6, 7,
    8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 22,
};
inline constexpr int kBrushCell = 45, kBrushColumns = 4, kBrushRows = 7;
// The entry a press at (x, y) of the chooser picks, kept inside the table.
constexpr int BrushSizeIndex(int x, int y) {
  const int col = x < 0 ? 0 : x / kBrushCell > 3 ? 3 : x / kBrushCell;
  const int row = y < 0 ? 0 : y / kBrushCell > 6 ? 6 : y / kBrushCell;
  return row * kBrushColumns + col;
}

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

// The grid chooser's list of five rows over the 20 presets, and its scroll
// track: the first row shown keeps the chosen preset in view; the thumb
// follows a press or drag at y pixel by pixel and picks the first row.
inline constexpr int kPresetCount = 20, kPresetRowsShown = 5, kLastFirstPreset = 15;
constexpr int FirstPresetInView(int first, int preset) {
  while (preset < first) --first;
  while (first + 4 < preset) ++first;
  return first;
}
constexpr int GridThumbTop(int y) { return y < 25 ? 0 : y > 155 ? 129 : y - 25; }
constexpr int GridFirstFromThumb(int y) {
  const int first = (y - 25) * 15 / 130;  // truncates toward zero
  return first < 0 ? 0 : first > kLastFirstPreset ? kLastFirstPreset : first;
}
constexpr int GridThumbAt(int first) { return first * 130 / 15; }

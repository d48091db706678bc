#pragma once
// The arithmetic of the paper view without a window: the zoom frame on the
// overview and its snapping to the grid, where background pictures land on
// the view and the overview, the grid lines, and the rhythm of the progress
// panel. Paper pixels map to view pixels as (paper - origin) x zoom and to
// overview pixels as paper x 0.25.
#include <vector>

#include "platform/graphics/Graphics.h"

namespace view {

inline constexpr int kPaperW = 1024, kPaperH = 718;
inline constexpr int kOverviewW = 256, kOverviewH = 180;

// Truncation toward zero, as every float-to-int conversion of the view.
inline int Trunc(float v) { return int(v); }

// Size of the zoom frame in overview pixels: 256 x 180 at zoom 1, 128 x 90,
// 64 x 45 and 32 x 22 at 2, 4 and 8.
inline int FrameWidth(float zoom) { return Trunc(float(kOverviewW) / zoom); }
inline int FrameHeight(float zoom) { return Trunc(float(kOverviewH) / zoom); }

// The frame kept inside the overview: first against the left and top edges,
// else against the right and bottom ones.
TRect ClampFrame(int left, int top, int width, int height);

// The frame after a zoom change: the new size around the old frame's centre,
// clamped. The origin is 4 x the frame's left and top.
TRect ZoomFrame(const TRect& old, float newZoom);

// The grid in paper pixels.
struct TGrid {
  int Left = 0, Top = 0, CellW = 0, CellH = 0, Cols = 0, Rows = 0;
};

// The frame placed while dragging with the pointer at (x, y) of the
// overview; snap: the grid is shown and Shift is not held.
TRect DragFrame(int x, int y, float zoom, bool snap, const TGrid& grid);

// A picture placement on the view and on the overview, each the rectangle
// the whole picture is stretched into; empty when nothing is drawn.
struct TPlacement {
  TRect View;
  TRect Overview;
  bool Empty = true;
};

// Where a background picture of iw x ih goes for a placement mode (0 fit,
// 1 full, 2 centre, anything else left and top) at the given zoom and
// origin on a W x H paper; the overview is a quarter of the paper.
TPlacement PlaceImage(int mode, int iw, int ih, float zoom, float ox, float oy, int W = kPaperW, int H = kPaperH);

// Top-left corners of the texture tiles that cover a width x height picture;
// none for an empty tile.
std::vector<TPoint> TextureTiles(int width, int height, int tileW, int tileH);

struct TLine {
  TPoint From, To;  // the end pixel is not drawn
};

// Grid lines on the view (at zoom and origin) and on the overview.
std::vector<TLine> ViewGridLines(const TGrid& grid, float zoom, float ox, float oy);
std::vector<TLine> OverviewGridLines(const TGrid& grid);

// The progress panel's rhythm: shown for more than 16 items, its bar set
// at every 16th item.
inline bool ProgressShown(int count) { return count > 16; }
inline bool ProgressMoves(int counter) { return counter % 16 == 0; }

}  // namespace view

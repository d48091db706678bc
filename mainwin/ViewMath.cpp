#include "mainwin/ViewMath.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace view {

TRect ClampFrame(int left, int top, int width, int height) {
  if (left < 0)
    left = 0;
  else if (left + width > kOverviewW)
    left = kOverviewW - width;
  if (top < 0)
    top = 0;
  else if (top + height > kOverviewH)
    top = kOverviewH - height;
  return {left, top, left + width, top + height};
}

TRect ZoomFrame(const TRect& old, float newZoom) {
  const int cx = (old.Left + old.Right) / 2, cy = (old.Top + old.Bottom) / 2;
  const int fw = FrameWidth(newZoom), fh = FrameHeight(newZoom);
  return ClampFrame(cx - fw / 2, cy - fh / 2, fw, fh);
}

namespace {

// The candidate nearest to `edge` among the overview's near edge (signed
// distance, so a frame sticking out always snaps to it), the first `count`
// grid lines and the far edge; on a tie the earlier candidate stays.
struct TSnap {
  int Best;
  int Distance;
};

TSnap SnapAxis(int edge, int gridStart, int cell, int count, int farEdge, int farBest) {
  TSnap s{0, edge};
  for (int i = 0; i < count; ++i) {
    const int line = (gridStart + cell * i) >> 2;
    const int d = std::abs(edge - line);
    if (d < s.Distance) s = {line, d};
  }
  const int d = std::abs(edge - farEdge);
  if (d < s.Distance) s = {farBest, d};
  return s;
}

}  // namespace

TRect DragFrame(int x, int y, float zoom, bool snap, const TGrid& grid) {
  const int fw = FrameWidth(zoom), fh = FrameHeight(zoom);
  int cx = x, cy = y;
  if (snap) {
    const int lx = x - (fw >> 1), ty = y - (fh >> 1);
    const TSnap col = SnapAxis(lx, grid.Left, grid.CellW, grid.Cols, kOverviewW - fw, kOverviewW - 1);
    const TSnap row = SnapAxis(ty, grid.Top, grid.CellH, grid.Rows, kOverviewH - fh, kOverviewH - 1);
    if (col.Distance < 10) cx = (fw >> 1) + col.Best;
    if (row.Distance < 10) cy = (fh >> 1) + row.Best;
  }
  return ClampFrame(cx - (fw >> 1), cy - (fh >> 1), fw, fh);
}

namespace {

// The view rectangle away from zoom 1: the picture's left and top on the
// view, its scaled size added before truncation.
TRect ZoomedRect(float left, float top, float w, float h, float z) {
  const int l = Trunc(left * z), t = Trunc(top * z);
  return {l, t, Trunc(w * z + float(l)), Trunc(h * z + float(t))};
}

}  // namespace

TPlacement PlaceImage(int mode, int iw, int ih, float zoom, float ox, float oy, int W, int H) {
  TPlacement p;
  if (iw <= 0 || ih <= 0) return p;
  p.Empty = false;
  const bool unzoomed = zoom == 1.0f;
  switch (mode) {
    case 0: {
      const float s = float(iw) / float(ih) > float(W) / float(H) ? float(W) / float(iw) : float(H) / float(ih);
      const float sw = float(iw) * s, sh = float(ih) * s;
      p.Overview = {0, 0, Trunc(sw / 4), Trunc(sh / 4)};
      p.View = unzoomed ? TRect{0, 0, Trunc(sw), Trunc(sh)} : ZoomedRect(-ox, -oy, sw, sh, zoom);
      break;
    }
    case 1:
      p.Overview = {0, 0, W >> 2, H >> 2};
      p.View = unzoomed ? TRect{0, 0, W, H} : ZoomedRect(-ox, -oy, float(W), float(H), zoom);
      break;
    case 2: {
      const int cx = (W - iw) >> 1, cy = (H - ih) >> 1;
      p.Overview = {cx >> 2, cy >> 2, (cx + iw) >> 2, (cy + ih) >> 2};
      p.View = unzoomed ? TRect{cx, cy, cx + iw, cy + ih}
                        : ZoomedRect(float(cx) - ox, float(cy) - oy, float(iw), float(ih), zoom);
      break;
    }
    default:
      p.Overview = {0, 0, iw >> 2, ih >> 2};
      p.View = unzoomed ? TRect{0, 0, iw, ih} : ZoomedRect(-ox, -oy, float(iw), float(ih), zoom);
      break;
  }
  return p;
}

std::vector<TPoint> TextureTiles(int width, int height, int tileW, int tileH) {
  std::vector<TPoint> tiles;
  if (tileW <= 0 || tileH <= 0) return tiles;
  for (int y = 0; y < height; y += tileH)
    for (int x = 0; x < width; x += tileW) tiles.push_back({x, y});
  return tiles;
}

namespace {

// A grid word from a file holds up to 65535 per field, so a cell's far edge
// can pass what an int holds; held far outside the paper instead, which
// leaves every visible line where it was.
int GridEdge(int start, int cell, int count) {
  const std::int64_t edge = std::int64_t(start) + std::int64_t(cell) * count;
  return int(std::clamp<std::int64_t>(edge, -(1 << 24), 1 << 24));
}

}  // namespace

std::vector<TLine> ViewGridLines(const TGrid& g, float z, float ox, float oy) {
  std::vector<TLine> lines;
  const int R = GridEdge(g.Left, g.CellW, g.Cols), B = GridEdge(g.Top, g.CellH, g.Rows);
  const bool unzoomed = z == 1.0f;
  // Paper coordinate to view, per axis; at zoom 1 the origin is always 0.
  auto vx = [&](int x) { return unzoomed ? x : Trunc((float(x) - ox) * z); };
  auto vy = [&](int y) { return unzoomed ? y : Trunc((float(y) - oy) * z); };
  for (int i = 0; i <= g.Cols; ++i) {
    const int x = vx(GridEdge(g.Left, g.CellW, i));
    lines.push_back({{x, vy(g.Top)}, {x, vy(B)}});
  }
  for (int j = 0; j <= g.Rows; ++j) {
    const int y = vy(GridEdge(g.Top, g.CellH, j));
    lines.push_back({{vx(g.Left), y}, {vx(R), y}});
  }
  return lines;
}

std::vector<TLine> OverviewGridLines(const TGrid& g) {
  std::vector<TLine> lines;
  const int R = GridEdge(g.Left, g.CellW, g.Cols), B = GridEdge(g.Top, g.CellH, g.Rows);
  for (int i = 0; i <= g.Cols; ++i) {
    const int x = GridEdge(g.Left, g.CellW, i) >> 2;
    lines.push_back({{x, g.Top >> 2}, {x, B >> 2}});
  }
  for (int j = 0; j <= g.Rows; ++j) {
    const int y = GridEdge(g.Top, g.CellH, j) >> 2;
    lines.push_back({{g.Left >> 2, y}, {R >> 2, y}});
  }
  return lines;
}

}  // namespace view

#pragma once
// Drawing on a TBitmap: pen, brush, shapes, fills and copies, all clipped to
// the bitmap. Coordinates are pixels from the top-left corner.
#include <vector>

#include "platform/graphics/Bitmap.h"

enum class TPenMode { pmCopy, pmNotXor };
enum class TBrushStyle { bsSolid, bsClear };
enum class TFillStyle { fsSurface, fsBorder };

struct TPen {
  TColor Color = clBlack;
  int Width = 1;
  TPenMode Mode = TPenMode::pmCopy;
};

struct TBrush {
  TColor Color = clWhite;
  TBrushStyle Style = TBrushStyle::bsSolid;
};

class TCanvas {
 public:
  explicit TCanvas(TBitmap& bitmap) : FBitmap(bitmap) {}

  TPen Pen;
  TBrush Brush;

  // Ellipse inscribed in [left, right) x [top, bottom): brush fill, pen outline.
  void Ellipse(int left, int top, int right, int bottom);
  // Closed polygon: brush fill, pen outline.
  void Polygon(const TPoint* points, int count);
  void Polygon(const std::vector<TPoint>& points) { Polygon(points.data(), int(points.size())); }
  // Brush fill with pen outline.
  void Rectangle(int left, int top, int right, int bottom);
  // Brush fill only, no outline.
  void FillRect(const TRect& rect);
  // Outline only, in the brush colour.
  void FrameRect(const TRect& rect);
  void MoveTo(int x, int y);
  // Draws from the pen position to (x, y), the end pixel excluded.
  void LineTo(int x, int y);
  TPoint PenPos() const { return FPenPos; }
  // fsSurface: fills the area of colour `color` connected to (x, y);
  // fsBorder: fills up to pixels of colour `color`. Uses the brush colour.
  void FloodFill(int x, int y, TColor color, TFillStyle style);

  // Copies src at (x, y), honouring src.Transparent.
  void Draw(int x, int y, const TBitmap& src);
  // Stretches src over dest, honouring src.Transparent.
  void StretchDraw(const TRect& dest, const TBitmap& src);
  // Stretches srcRect of src over dest; no transparency.
  void CopyRect(const TRect& dest, const TBitmap& src, const TRect& srcRect);

  TColor Pixel(int x, int y) const { return FBitmap.Pixel(x, y); }
  void SetPixel(int x, int y, TColor c) { FBitmap.SetPixel(x, y, c); }

  TBitmap& Bitmap() { return FBitmap; }

 private:
  TBitmap& FBitmap;
  TPoint FPenPos;
};

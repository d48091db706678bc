#pragma once
// Drawing on a TBitmap: pen, brush, shapes, fills and copies, all clipped to
// the bitmap. Coordinates are pixels from the top-left corner.
//
// Which pixels a shape covers:
// - Ellipse: the box [left, right) x [top, bottom) is taken in continuous
//   coordinates where pixel (x, y) is the unit square at (x, y); a pixel
//   belongs to the ellipse inscribed in the box when its centre
//   (x + 0.5, y + 0.5) lies inside or on it. The test is exact integer
//   arithmetic, so the shape is symmetric about the box centre and never
//   leaves the box. A 1-pixel pen is the ring of covered pixels outside the
//   ellipse shrunk by one pixel; a wider pen of width w runs centred on the
//   path through the outermost pixel centres (w/2 outside, w/2 inside).
// - Polygon: vertex (x, y) is the centre of pixel (x, y). A pixel is filled
//   when its centre lies inside (even-odd rule); on an edge it counts when
//   the edge is its left or top one (half-open spans, half-open rows), so two
//   polygons sharing an edge never paint a pixel twice. The outline is the
//   closed line through all vertices drawn with the pen.
// - Lines: 1-pixel lines run through pixel centres (Bresenham); wider lines
//   cover the pixels whose centres lie within w/2 of the segment (round
//   ends), the segment lying on pixel centres for odd w and on pixel corners
//   for even w, so a horizontal or vertical line is exactly w pixels thick.
// Shapes and lines use the pen mode for both the brush fill and the pen;
// FillRect, FrameRect, flood fills and copies always copy.
#include <cstddef>
#include <cstdint>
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

// A picture of one bit a pixel, top row first: bit k of byte j of a row
// stands for column 8j + k, and columns past RowBytes * 8 are clear.
struct TBitRows {
  int Width = 0;
  int Height = 0;
  std::size_t RowBytes = 0;
  const std::uint8_t* Bits = nullptr;
  bool Set(int x, int y) const {
    const std::size_t byte = std::size_t(x) / 8;
    return byte < RowBytes && ((Bits[std::size_t(y) * RowBytes + byte] >> (x % 8)) & 1);
  }
};

// The font text is written in; the text itself is drawn by the UI layer
// (ui::TextOut), which reads it from here.
struct TFont {
  TColor Color = clBlack;
  bool Bold = false;
  int PixelSize = 11;
};

// The fill paints runs of its colour 32 pixels at a time with the widest
// registers the processor has. Tests run it on each: 32 or 16 bytes, 0 for
// plain bytes, -1 for the widest again. False, changing nothing, when this
// processor or build has no such registers.
bool UseFillRegisters(int bytes);

class TCanvas {
 public:
  explicit TCanvas(TBitmap& bitmap) : FBitmap(bitmap) {}

  TPen Pen;
  TBrush Brush;
  TFont Font;

  // Ellipse inscribed in [left, right) x [top, bottom): brush fill, pen outline.
  void Ellipse(int left, int top, int right, int bottom);
  // Closed polygon: brush fill, pen outline.
  void Polygon(const TPoint* points, int count);
  // Ellipse then Polygon, in one pass over the rows where pen and brush are
  // one ink (copy mode, width 1, solid brush).
  void EllipseAndPolygon(const TRect& box, const TPoint* points, int count);
  void Polygon(const std::vector<TPoint>& points) { Polygon(points.data(), int(points.size())); }
  // Brush fill with pen outline; the outline lies inside the box.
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
  // Stretches srcRect of src over dest; no transparency. Stretching picks
  // the nearest source pixel of each destination pixel's centre; source
  // pixels outside src leave the destination unchanged.
  void CopyRect(const TRect& dest, const TBitmap& src, const TRect& srcRect);
  // Stretches a bit picture over dest as StretchDraw stretches its 24-bit
  // form with white left out: set bits in ink, clear ones leave the
  // bitmap. turnedLeft draws it turned a quarter turn to the left first.
  // Row by row, with no picture of its pixels made.
  void StretchDrawBits(const TRect& dest, const TBitRows& src, TColor ink, bool turnedLeft = false);

  TColor Pixel(int x, int y) const { return FBitmap.Pixel(x, y); }
  void SetPixel(int x, int y, TColor c) { FBitmap.SetPixel(x, y, c); }

  TBitmap& Bitmap() { return FBitmap; }

 private:
  // A colour prepared for writing runs of pixels.
  struct TInk {
    TPenMode Mode;
    std::uint8_t Pattern[48];  // 16 pixels of blue, green, red
  };
  // floor((start + k * step) / den) for k = 0, 1, 2, ... without dividing
  // at every step.
  struct TStepper {
    std::int64_t q = 0, r = 0, stepQ = 0, stepR = 0, den = 1;
    void Init(__int128 start, std::int64_t step, std::int64_t denominator);
    // Written so that q and r are not updated as one vector: reading them
    // back as a pair right after scalar stores stalls the pipeline.
    void Next() {
      const std::int64_t sum = r + stepR;
      const bool carry = sum >= den;
      r = carry ? sum - den : sum;
      q += stepQ + carry;
    }
  };
  struct TEdge {
    std::int64_t x0, y0, y1;  // rows y0 <= y < y1
    TStepper x;               // x0 - q is the first pixel at or right of the crossing
  };
  static TInk MakeInk(TColor color, TPenMode mode);
  // Paints pixels x0..x1 (inclusive) of row y, clipped to the bitmap.
  void Span(int y, std::int64_t x0, std::int64_t x1, const TInk& ink);
  void ThinLine(int x0, int y0, int x1, int y1, const TInk& ink);
  void WideLine(int x0, int y0, int x1, int y1, int width, const TInk& ink);
  void PenLine(int x0, int y0, int x1, int y1, const TInk& pen);
  void FillPolygon(const TPoint* points, int count, const TInk& ink);
  void FillAndOutline(const TPoint* points, int count, const TInk& ink, const TRect* disc);
  // f(y, x0, x1) for each filled run of pixels x0..x1 of row y.
  template <class F>
  void ForEachFillSpan(const TPoint* points, int count, F&& f);
  // f(x, y) for each pixel of a 1-pixel line that lies on the bitmap.
  template <class F>
  void ForEachLinePixel(int x0, int y0, int x1, int y1, F&& f);
  void Blit(const TRect& dest, const TBitmap& src, const TRect& srcRect, bool transparent, TColor key);
  // row(sy, out, columns) for each destination row of a nearest-pixel
  // stretch of srcRect of a srcWidth x srcHeight source over dest that lies
  // on the bitmap and on the source: out is its first visible pixel, and
  // columns the source column of each visible one, -1 off the source.
  template <class F>
  void ForEachStretchedRow(const TRect& dest, const TRect& srcRect, int srcWidth, int srcHeight, F&& row);
  // Width 0 draws as 1; absurd widths are held to a size no bitmap exceeds.
  int PenWidth() const { return Pen.Width < 1 ? 1 : Pen.Width > (1 << 16) ? (1 << 16) : Pen.Width; }

  TBitmap& FBitmap;
  TPoint FPenPos;
  // Reused between calls so the polygon fill does not allocate.
  std::vector<TEdge> FEdges;
  std::vector<std::int64_t> FCrossings;
  struct TRun {
    std::int64_t x0, x1;
  };
  std::vector<TRun> FRuns;  // slots of pixel runs per row
  std::vector<std::size_t> FRunCounts;
};

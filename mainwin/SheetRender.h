#pragma once
// The sheet drawn afresh from its data onto a renderer's work bitmap, as the
// exported picture and the printed page draw it: the documents' items in
// their order and colours, the grid lines and the copies of background
// pictures. Where a paper point lands is the mapping's.
#include <functional>
#include <vector>

#include "engine/PenReplay.h"
#include "mainwin/ViewMath.h"
#include "platform/graphics/Bitmap.h"

class TFuzzyLine;

namespace sheet {

inline constexpr TColor kGridColor = 0xBDBDFF;
inline constexpr TColor kSampleColor = 0xB0B0FF;

struct TPointF {
  float x = 0, y = 0;
};

// From paper pixels to the renderer: points and radii in target pixels,
// stamp rectangles and fill seeds in work pixels.
class TMapping {
 public:
  virtual ~TMapping() = default;
  virtual TPointF Map(float x, float y) const = 0;
  virtual float Radius(float r) const = 0;
  virtual TRect StampRect(const TStampData& stamp) const = 0;
  virtual TRect Stamp2Rect(const TStampData2& stamp) const = 0;
  virtual TPoint FillSeed(const TFillCmdData& fill) const = 0;
  // Pictures are drawn turned a quarter turn to the left (portrait pages).
  virtual bool Turned() const { return false; }
};

// The progress of a long walk over a document.
class TWalkProgress {
 public:
  virtual ~TWalkProgress() = default;
  virtual void Start(int count) = 0;
  virtual void Step() = 0;
  virtual void Stop() = 0;
};

class TProgressCalls : public TWalkProgress {
 public:
  std::function<void(int)> OnStart;
  std::function<void()> OnStep, OnStop;
  void Start(int count) override { OnStart(count); }
  void Step() override { OnStep(); }
  void Stop() override { OnStop(); }
};

// Raises the bitmap layer's EGraphicsError, before anything is allocated,
// when a renderer on a width x height target could not have its work bitmap
// (4 times finer in each direction) or has no pixels at all.
void CheckRendererSize(long long width, long long height);
// The most pixels such a target may have: its work bitmap, 16 times as
// many pixels of 3 bytes, within the bitmap layer's cap.
inline constexpr long long kLargestTargetPixels = (long long)(TBitmap::kMaxPixelBytes / 48);

// Both walks leave the document as it was, its current item and its
// strokes' point cursors too: a running replay keeps its place in them.
// Every item of the sample document in the sample colour, stamps left out.
void DrawSample(TFuzzyLine& renderer, TPenReplay& doc, const TMapping& m, TWalkProgress* progress = nullptr);
// The working document's items up to its current one, each in its own
// colour; nothing at position 0.
void DrawWorking(TFuzzyLine& renderer, TPenReplay& doc, const TMapping& m, TWalkProgress* progress = nullptr);

// Lines of the given pen, the pen left black and 1 wide afterwards.
void DrawLines(TBitmap& work, TColor color, int width, const std::vector<view::TLine>& lines);

// The first tile of a texture, as the work bitmap shows it, copied over the
// other tiles as if the whole tile were kept: only the part on the bitmap is
// held, so a texture far larger than the sheet never needs a copy at four
// times its size.
class TTileSource {
 public:
  TTileSource(const TBitmap& work, const TRect& first);
  // Stretches the first tile over dest, exactly as a copy of the whole of it.
  void CopyTo(TBitmap& work, const TRect& dest) const;

 private:
  TBitmap FShown;  // the first tile's part that lies on the work bitmap
  TRect FTile;     // the whole first tile, in FShown's pixels
};

// The picture turned a quarter turn to the left.
TBitmap TurnedLeft(const TBitmap& picture);

}  // namespace sheet

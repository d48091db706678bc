#pragma once
// The ink renderer: discs of a round brush and the joints between them drawn
// on a work bitmap four times finer than the target, averaged 4 x 4 into the
// target.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Graphics.h"

class TImage;

class TFuzzyLine {
 public:
  explicit TFuzzyLine(TBitmap* target);
  explicit TFuzzyLine(TImage* image);
  TFuzzyLine(const TFuzzyLine&) = delete;
  TFuzzyLine& operator=(const TFuzzyLine&) = delete;
  ~TFuzzyLine();

  void SetColor(TColor color);
  void StartAt(float x, float y, float radius);
  void StartAtWithContour(float x, float y, float radius);
  void LineTo(float x, float y, float radius);
  void LineToWithContour(float x, float y, float radius);
  void AddSegment(float x, float y, float radius);
  void UpdateRect(int left, int top, int right, int bottom);
  void UpdateAll();
  // The target rectangle LineTo refreshes for a segment from the last point
  // to (x, y, radius), before clipping: whoever refreshes in LineTo's place
  // takes it from here, so even a NaN radius gives both the same box.
  TRect SegmentRect(float x, float y, float radius) const;
  void Clear();
  void LoadFromTarget();

  // Last point, target pixels.
  float FX = 0;
  float FY = 0;
  float FRadius = 0;
  // Target size, taken once at construction.
  int FWidth = 0;
  int FHeight = 0;
  TColor FColor = 0;
  // Not owned. Owners may draw on both bitmaps and then update.
  TBitmap* FTarget = nullptr;
  std::unique_ptr<TBitmap> FWork;

 private:
  struct TBox {
    int Left, Top, Right, Bottom;
  };
  void Bind(TBitmap* target);
  TBox DiscBox(float x, float y, float r) const;
  TBox SegmentBox(float x1, float y1, float r1) const;
  void DrawRing(float x, float y, float r);
  void RestoreCanvas();

  // Channel sums of four work rows, reused by every update.
  std::vector<std::uint16_t> FSums;
  // One work row built from a target row by LoadFromTarget.
  std::vector<std::uint8_t> FRow;
};

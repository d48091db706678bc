#include "engine/FuzzyLine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Image.h"

namespace {

constexpr double kScale = 4.0;
constexpr double kMargin = 2.0;
constexpr float kShortStep = 0.5f;
constexpr float kDegenerate = 0.005f;

// Truncation toward zero that stays defined for values no int can hold:
// those land far outside any bitmap, which is all that matters for them.
int Trunc(double v) {
  constexpr double kLimit = 1 << 30;
  if (!(v > -kLimit)) return -(1 << 30);  // also NaN
  if (v > kLimit) return 1 << 30;
  return int(v);
}

int Work(double v) { return Trunc(v * kScale); }

}  // namespace

TFuzzyLine::TFuzzyLine(TBitmap* target) { Bind(target); }

TFuzzyLine::TFuzzyLine(TImage* image) {
  image->Canvas();  // gives an image without a picture one of its own size
  Bind(image->Picture());
}

TFuzzyLine::~TFuzzyLine() = default;

void TFuzzyLine::Bind(TBitmap* target) {
  FTarget = target;
  FTarget->SetPixelFormat(TPixelFormat::pf24bit);
  FWidth = FTarget->Width();
  FHeight = FTarget->Height();
  FWork = std::make_unique<TBitmap>();
  FWork->SetPixelFormat(TPixelFormat::pf24bit);
  FWork->SetSize(4 * FWidth, 4 * FHeight);
  FSums.assign(std::size_t(FWidth) * 12, 0);
  FColor = 0;
  RestoreCanvas();
  FX = FY = FRadius = 0;
}

void TFuzzyLine::RestoreCanvas() {
  TCanvas& c = FWork->Canvas();
  c.Pen.Mode = TPenMode::pmCopy;
  c.Pen.Width = 1;
  c.Pen.Color = FColor;
  c.Brush.Color = FColor;
  c.Brush.Style = TBrushStyle::bsSolid;
}

void TFuzzyLine::SetColor(TColor color) {
  FColor = color;
  FWork->Canvas().Pen.Color = color;
  FWork->Canvas().Brush.Color = color;
}

TFuzzyLine::TBox TFuzzyLine::DiscBox(float x, float y, float r) const {
  return {Work(double(x) - r), Work(double(y) - r), Work(double(x) + r), Work(double(y) + r)};
}

TFuzzyLine::TBox TFuzzyLine::SegmentBox(float x1, float y1, float r1) const {
  const int m = Trunc(double(FRadius > r1 ? FRadius : r1) + kMargin);
  return {Trunc(double(std::min(FX, x1)) - m), Trunc(double(std::min(FY, y1)) - m),
          Trunc(double(std::max(FX, x1)) + m), Trunc(double(std::max(FY, y1)) + m)};
}

void TFuzzyLine::StartAt(float x, float y, float radius) {
  FX = x, FY = y, FRadius = radius;
  const TBox b = DiscBox(x, y, radius);
  if (std::int64_t(4) * FWidth >= b.Left && b.Right >= 0 && std::int64_t(4) * FHeight >= b.Top && b.Bottom >= 0)
    FWork->Canvas().Ellipse(b.Left, b.Top, b.Right, b.Bottom);
}

void TFuzzyLine::StartAtWithContour(float x, float y, float radius) {
  FX = x, FY = y, FRadius = radius;
  const TBox b = DiscBox(x, y, radius);
  FWork->Canvas().Ellipse(b.Left, b.Top, b.Right, b.Bottom);
  DrawRing(x, y, radius);
}

// Drawn twice, the ring restores the pixels: NOT-XOR with black inverts.
void TFuzzyLine::DrawRing(float x, float y, float r) {
  TCanvas& c = FWork->Canvas();
  c.Pen.Mode = TPenMode::pmNotXor;
  c.Pen.Color = 0;
  c.Pen.Width = 4;
  c.Brush.Color = clWhite;
  c.Brush.Style = TBrushStyle::bsClear;
  const TBox b = DiscBox(x, y, r);
  c.Ellipse(b.Left, b.Top, b.Right, b.Bottom);
  RestoreCanvas();
}

void TFuzzyLine::AddSegment(float x1, float y1, float r1) {
  const TBox box = SegmentBox(x1, y1, r1);
  const float x0 = FX, y0 = FY, r0 = FRadius;
  FX = x1, FY = y1, FRadius = r1;
  if (box.Left > FWidth || box.Right < 0 || box.Top > FHeight || box.Bottom < 0) return;
  const float dr = r0 - r1, dx = x1 - x0, dy = y1 - y0;
  const float d2 = dx * dx + dy * dy;
  const float d = std::sqrt(d2);
  TCanvas& c = FWork->Canvas();
  const TBox disc = DiscBox(x1, y1, r1);
  c.Ellipse(disc.Left, disc.Top, disc.Right, disc.Bottom);
  if (std::fabs(dr) > d) return;  // one disc holds the other
  double k1 = 0, k2 = 0;
  if (d > kShortStep) {
    k2 = double(dr) / d2;
    k1 = k2 * d;
  }
  TPoint a[2], b[2];
  const float xs[2] = {x0, x1}, ys[2] = {y0, y1}, rs[2] = {r0, r1};
  for (int i = 0; i < 2; ++i) {
    const double fx = xs[i] + rs[i] * k2 * dx, fy = ys[i] + rs[i] * k2 * dy;
    const double h2 = std::max(0.0, double(rs[i]) * rs[i] - (rs[i] * k1) * (rs[i] * k1));
    double ax = fx, ay = fy, bx = fx, by = fy;
    if (d2 >= kDegenerate) {
      const double l = std::sqrt(h2 / d2);
      ax = fx - dy * l, ay = fy + dx * l;
      bx = fx + dy * l, by = fy - dx * l;
    }
    a[i] = {Work(ax), Work(ay)};
    b[i] = {Work(bx), Work(by)};
  }
  const TPoint quad[4] = {a[0], a[1], b[1], b[0]};
  c.Polygon(quad, 4);
}

void TFuzzyLine::LineTo(float x, float y, float radius) {
  const TBox box = SegmentBox(x, y, radius);
  AddSegment(x, y, radius);
  UpdateRect(box.Left, box.Top, box.Right, box.Bottom);
}

void TFuzzyLine::LineToWithContour(float x, float y, float radius) {
  DrawRing(FX, FY, FRadius);
  const TBox box = SegmentBox(x, y, radius);
  AddSegment(x, y, radius);
  if (radius != 0.0f) DrawRing(x, y, radius);
  UpdateRect(box.Left, box.Top, box.Right, box.Bottom);
}

void TFuzzyLine::UpdateRect(int left, int top, int right, int bottom) {
  // The size taken at construction, and never more than the bitmaps hold
  // should an owner have resized one against the rules.
  const int width = std::min({FWidth, FTarget->Width(), FWork->Width() / 4});
  const int height = std::min({FHeight, FTarget->Height(), FWork->Height() / 4});
  left = std::max(left, 0), top = std::max(top, 0);
  right = std::min(right, width), bottom = std::min(bottom, height);
  if (right <= left || bottom <= top) return;
  const std::size_t from = std::size_t(left) * 12, count = std::size_t(right - left) * 12;
  std::uint16_t* sums = FSums.data() + from;
  for (int y = top; y < bottom; ++y) {
    const std::uint8_t* r0 = FWork->ScanLine(4 * y) + from;
    const std::uint8_t* r1 = FWork->ScanLine(4 * y + 1) + from;
    const std::uint8_t* r2 = FWork->ScanLine(4 * y + 2) + from;
    const std::uint8_t* r3 = FWork->ScanLine(4 * y + 3) + from;
    for (std::size_t i = 0; i < count; ++i)
      sums[i] = std::uint16_t(r0[i] + r1[i] + r2[i] + r3[i]);
    std::uint8_t* out = FTarget->ScanLine(y) + 3 * left;
    const std::uint16_t* s = sums;
    for (int x = left; x < right; ++x, s += 12, out += 3) {
      out[0] = std::uint8_t((s[0] + s[3] + s[6] + s[9]) >> 4);
      out[1] = std::uint8_t((s[1] + s[4] + s[7] + s[10]) >> 4);
      out[2] = std::uint8_t((s[2] + s[5] + s[8] + s[11]) >> 4);
    }
  }
}

void TFuzzyLine::UpdateAll() { UpdateRect(0, 0, FWidth, FHeight); }

void TFuzzyLine::Clear() {
  std::memset(FTarget->Bits(), 255, FTarget->ImageSize());
  std::memset(FWork->Bits(), 255, FWork->ImageSize());
}

void TFuzzyLine::LoadFromTarget() {
  const int width = std::min({FWidth, FTarget->Width(), FWork->Width() / 4});
  const int height = std::min({FHeight, FTarget->Height(), FWork->Height() / 4});
  const std::size_t rowBytes = std::size_t(width) * 12;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* in = FTarget->ScanLine(y);
    std::uint8_t* first = FWork->ScanLine(4 * y);
    for (int x = 0; x < width; ++x, in += 3, first += 12) {
      std::memcpy(first, in, 3);
      std::memcpy(first + 3, in, 3);
      std::memcpy(first + 6, first, 6);
    }
    first = FWork->ScanLine(4 * y);
    for (int k = 1; k < 4; ++k) std::memcpy(FWork->ScanLine(4 * y + k), first, rowBytes);
  }
}

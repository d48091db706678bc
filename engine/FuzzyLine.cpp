/*
 * Draws soft-edged strokes of varying width. Each stroke is a chain of discs joined by the
 * quadrilateral between their tangents, painted through the canvas into a private work bitmap at
 * four times the target's resolution. Each changed rectangle is then brought down to the 24-bit
 * target as the mean of its 4 x 4 work pixels. FX, FY and FRadius hold the stroke's last point, so
 * StartAt or StartAtWithContour must come before LineTo. LoadFromTarget copies the target up into
 * the work bitmap, and contour rings are drawn in NOT-XOR so that a later call can erase them.
 */
#include "engine/FuzzyLine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif


#include "engine/BlockAverage.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Image.h"

namespace {

// Work pixels per target pixel along each side; it matches the 4 x 4 blocks that blockavg works
// on.
constexpr double kScale = 4.0;
// Target pixels added around a segment's box beyond its larger radius.
constexpr double kMargin = 2.0;
// Steps shorter than this are drawn as if the radius did not change, so the quad's corners lie
// straight across from each centre.
constexpr float kShortStep = 0.5f;
// Below this squared length the quad shrinks to the two centres instead of dividing by a near-zero
// length.
constexpr float kDegenerate = 0.005f;

// Truncation toward zero that stays defined for values no int can hold:
// those land far outside any bitmap, which is all that matters for them.
int Trunc(double v) {
  constexpr double kLimit = 1 << 30;
  if (!(v > -kLimit)) return -(1 << 30);  // also NaN
  if (v > kLimit) return 1 << 30;
  // Truncates toward zero rather than flooring: 2.7 gives 2 and -2.7 gives -2.
  return int(v);
}

// Converts a target coordinate to a work pixel: 2.6 becomes 10.
int Work(double v) { return Trunc(v * kScale); }

// sums[i] = a[i] + b[i] + c[i] + d[i] over n bytes: the vertical half of
// the 4 x 4 average, sixteen columns at a time where SSE2 is there.
void SumRows(const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* c, const std::uint8_t* d,
             std::uint16_t* sums, std::size_t n) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  auto load = [](const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
  for (; i + 16 <= n; i += 16) {
    const __m128i va = load(a + i), vb = load(b + i), vc = load(c + i), vd = load(d + i);
    const __m128i lo = _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(va, zero), _mm_unpacklo_epi8(vb, zero)),
                                     _mm_add_epi16(_mm_unpacklo_epi8(vc, zero), _mm_unpacklo_epi8(vd, zero)));
    const __m128i hi = _mm_add_epi16(_mm_add_epi16(_mm_unpackhi_epi8(va, zero), _mm_unpackhi_epi8(vb, zero)),
                                     _mm_add_epi16(_mm_unpackhi_epi8(vc, zero), _mm_unpackhi_epi8(vd, zero)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + i), lo);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + i + 8), hi);
  }
#endif
  for (; i < n; ++i) sums[i] = std::uint16_t(a[i] + b[i] + c[i] + d[i]);
}

// In place, lane i becomes s[i] + s[i+3] + s[i+6] + s[i+9]: at lane 12k + c
// the sum of channel c over the four columns of block k. Lanes from n on
// are scratch and must exist (the buffer holds 16 more).
void SumColumns(std::uint16_t* s, std::size_t n) {
  std::size_t i = 0;
#if defined(__SSE2__)
  auto load = [](const std::uint16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
  auto store = [](std::uint16_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); };
  // Ascending and in place: each step reads lanes ahead of those it writes.
  for (i = 0; i < n; i += 8) store(s + i, _mm_add_epi16(load(s + i), load(s + i + 3)));
  // After the first pass, lane i+6 already holds s[i+6] + s[i+9], so this pass completes the
  // four-term sum. The largest sum, 16 times 255 or 4080, fits in 16 bits.
  for (i = 0; i < n; i += 8) store(s + i, _mm_add_epi16(load(s + i), load(s + i + 6)));
#else
  // Stops at lane n - 9, the last lane that has its i + 9 neighbour. The lanes read later, 12k to
  // 12k + 2, all lie at or below n - 10.
  for (; i + 9 < n + 1; ++i) s[i] = std::uint16_t(s[i] + s[i + 3] + s[i + 6] + s[i + 9]);
#endif
}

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
  // Twelve lanes for each target pixel's block, plus 16 that the vector passes of SumColumns read
  // past the row.
  FSums.assign(std::size_t(FWidth) * 12 + 16, 0);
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

TRect TFuzzyLine::SegmentRect(float x, float y, float radius) const {
  const TBox b = SegmentBox(x, y, radius);
  return {b.Left, b.Top, b.Right, b.Bottom};
}

void TFuzzyLine::StartAt(float x, float y, float radius) {
  FX = x, FY = y, FRadius = radius;
  const TBox b = DiscBox(x, y, radius);
  // Draws only when the disc's box touches the work bitmap. The comparison is done in 64 bits so
  // that 4 * FWidth cannot overflow.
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
  // Four work pixels make the ring one target pixel wide, and bsClear leaves the disc inside
  // untouched.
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
  // The new end is stored before any early return, so a segment that falls off the bitmap still
  // moves the stroke on.
  FX = x1, FY = y1, FRadius = r1;
  if (box.Left > FWidth || box.Right < 0 || box.Top > FHeight || box.Bottom < 0) return;
  const float dr = r0 - r1, dx = x1 - x0, dy = y1 - y0;
  const float d2 = dx * dx + dy * dy;
  const float d = std::sqrt(d2);
  TCanvas& c = FWork->Canvas();
  const TBox disc = DiscBox(x1, y1, r1);
  // In that case no tangent joins the two discs, so only the new disc is drawn.
  if (std::fabs(dr) > d) {  // one disc holds the other
    c.Ellipse(disc.Left, disc.Top, disc.Right, disc.Bottom);
    return;
  }
  double k1 = 0, k2 = 0;
  if (d > kShortStep) {
    // k1 = dr / d, at most 1 here because |dr| <= d. Each tangent point lies r * k1 along the line
    // of centres and the square root of h2 across it.
    k2 = double(dr) / d2;
    k1 = k2 * d;
  }
  TPoint a[2], b[2];
  const float xs[2] = {x0, x1}, ys[2] = {y0, y1}, rs[2] = {r0, r1};
  for (int i = 0; i < 2; ++i) {
    const double fx = xs[i] + rs[i] * k2 * dx, fy = ys[i] + rs[i] * k2 * dy;
    // max keeps rounding from making the squared distance across negative.
    const double h2 = std::max(0.0, double(rs[i]) * rs[i] - (rs[i] * k1) * (rs[i] * k1));
    double ax = fx, ay = fy, bx = fx, by = fy;
    if (d2 >= kDegenerate) {
      // Example: equal radii 2 from (0, 0) to (10, 0) give k1 = k2 = 0, h2 = 4 and l = 0.2. The
      // corners are then (0, 2), (10, 2), (10, -2) and (0, -2), which are (0, 8), (40, 8), (40,
      // -8) and (0, -8) in work pixels.
      const double l = std::sqrt(h2 / d2);
      ax = fx - dy * l, ay = fy + dx * l;
      bx = fx + dy * l, by = fy - dx * l;
    }
    a[i] = {Work(ax), Work(ay)};
    b[i] = {Work(bx), Work(by)};
  }
  const TPoint quad[4] = {a[0], a[1], b[1], b[0]};
  // Only the new disc is drawn here; the start disc came from StartAt or the previous segment.
  c.EllipseAndPolygon({disc.Left, disc.Top, disc.Right, disc.Bottom}, quad, 4);
}

void TFuzzyLine::LineTo(float x, float y, float radius) {
  // The box is taken before AddSegment, which replaces FX, FY and FRadius with the new end.
  const TBox box = SegmentBox(x, y, radius);
  AddSegment(x, y, radius);
  UpdateRect(box.Left, box.Top, box.Right, box.Bottom);
}

void TFuzzyLine::LineToWithContour(float x, float y, float radius) {
  // The old ring is erased, by drawing it again, before the segment paints over it; erased
  // afterwards it would invert the fresh stroke.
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
  if (blockavg::Vectorised()) {
    // Counts the target pixels from left to the end of the work row, so the vector average can
    // read past right instead of finishing pixel by pixel.
    const std::size_t readable = std::size_t(FWork->Width() / 4 - left);
    for (int y = top; y < bottom; ++y)
      blockavg::Average(FWork->ScanLine(4 * y) + from, FWork->ScanLine(4 * y + 1) + from,
                        FWork->ScanLine(4 * y + 2) + from, FWork->ScanLine(4 * y + 3) + from,
                        FTarget->ScanLine(y) + 3 * left, std::size_t(right - left), readable);
    return;
  }
  // Offset by the same from as the rows, so lane 12k + c of the window belongs to target pixel
  // left + k.
  std::uint16_t* sums = FSums.data() + from;
  for (int y = top; y < bottom; ++y) {
    const std::uint8_t* r0 = FWork->ScanLine(4 * y) + from;
    const std::uint8_t* r1 = FWork->ScanLine(4 * y + 1) + from;
    const std::uint8_t* r2 = FWork->ScanLine(4 * y + 2) + from;
    const std::uint8_t* r3 = FWork->ScanLine(4 * y + 3) + from;
    SumRows(r0, r1, r2, r3, sums, count);
    SumColumns(sums, count);
    std::uint8_t* out = FTarget->ScanLine(y) + 3 * left;
    const std::uint16_t* s = sums;
    for (int x = left; x < right; ++x, s += 12, out += 3) {
      // Sixteen samples are summed, so shifting by 4 gives their truncated mean: sixteen 255s sum
      // to 4080 and give 255.
      out[0] = std::uint8_t(s[0] >> 4);
      out[1] = std::uint8_t(s[1] >> 4);
      out[2] = std::uint8_t(s[2] >> 4);
    }
  }
}

void TFuzzyLine::UpdateAll() { UpdateRect(0, 0, FWidth, FHeight); }

void TFuzzyLine::Clear() {
  // 255 in every byte is white in both bitmaps.
  std::memset(FTarget->Bits(), 255, FTarget->ImageSize());
  std::memset(FWork->Bits(), 255, FWork->ImageSize());
}

// The work bitmap is far larger than the caches and is read back only by
// later drawing, so its rows are streamed past them.
void TFuzzyLine::LoadFromTarget() {
  const int width = std::min({FWidth, FTarget->Width(), FWork->Width() / 4});
  const int height = std::min({FHeight, FTarget->Height(), FWork->Height() / 4});
  const std::size_t rowBytes = std::size_t(width) * 12;
  FRow.resize(rowBytes);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* const rows[4] = {FWork->ScanLine(4 * y), FWork->ScanLine(4 * y + 1), FWork->ScanLine(4 * y + 2),
                                   FWork->ScanLine(4 * y + 3)};
    // Writes the four rows directly when the processor and row alignment allow; otherwise the row
    // is spread once into FRow and streamed four times.
    if (blockavg::SpreadStream(FTarget->ScanLine(y), rows, std::size_t(width))) continue;
    blockavg::Spread(FTarget->ScanLine(y), FRow.data(), std::size_t(width));
    for (int k = 0; k < 4; ++k) blockavg::Stream(FRow.data(), FWork->ScanLine(4 * y + k), rowBytes);
  }
  // Orders the streamed writes before the drawing that follows.
  blockavg::StreamEnd();
}

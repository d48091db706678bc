/*
 * Draws thick strokes of varying width with smooth edges by rendering them at four times the
 * target's resolution and averaging back down. StartAt or StartAtWithContour sets the current
 * point and radius. Each later segment fills the new end disc and the quadrilateral between the
 * two discs' outer tangents on a 24-bit work bitmap, moves the current point, and resamples only
 * the segment's box into the target through UpdateRect. UpdateRect sums every 4 x 4 block of work
 * pixels per channel and divides by 16. LoadFromTarget copies the target up into the work bitmap
 * so that undrawn areas resample to what they were.
 */
#include "tests/engine/reference/RefFuzzyLine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif


#include "platform/graphics/Canvas.h"
#include "platform/graphics/Image.h"

namespace {

// Work-bitmap pixels per target pixel along each axis: a target coordinate of 10.3 becomes work
// pixel 41 through Work.
constexpr double kScale = 4.0;
// Extra target pixels around a segment's bounding box, added to the larger of the two radii before
// truncation.
constexpr double kMargin = 2.0;
// Segments no longer than this get no tangent correction (k1 = k2 = 0), so their hull edges run
// straight beside the axis and dr / d2 is never taken for a tiny d.
constexpr float kShortStep = 0.5f;
// Squared length below which the hull's corners collapse onto the two centres instead of being
// offset by a division by d2.
constexpr float kDegenerate = 0.005f;

// Truncation toward zero that stays defined for values no int can hold:
// those land far outside any bitmap, which is all that matters for them.
int Trunc(double v) {
  constexpr double kLimit = 1 << 30;
  if (!(v > -kLimit)) return -(1 << 30);  // also NaN
  if (v > kLimit) return 1 << 30;
  return int(v);
}

// Maps a target coordinate to the work bitmap, truncating toward zero: -0.3 gives -1.2 and then
// -1, not -2.
int Work(double v) { return Trunc(v * kScale); }

// sums[i] = a[i] + b[i] + c[i] + d[i] over n bytes: the vertical half of
// the 4 x 4 average, sixteen columns at a time where SSE2 is there.
void SumRows(const std::uint8_t* a, const std::uint8_t* b, const std::uint8_t* c, const std::uint8_t* d,
             std::uint16_t* sums, std::size_t n) {
  // The scalar loop below finishes whatever the sixteen-byte blocks leave, or handles all n bytes
  // without SSE2.
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  auto load = [](const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
  // Bytes are widened to 16 bits before adding: four bytes sum to at most 1020, which fits a lane
  // but not a byte.
  for (; i + 16 <= n; i += 16) {
    const __m128i va = load(a + i), vb = load(b + i), vc = load(c + i), vd = load(d + i);
    const __m128i lo = _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(va, zero), _mm_unpacklo_epi8(vb, zero)),
                                     _mm_add_epi16(_mm_unpacklo_epi8(vc, zero), _mm_unpacklo_epi8(vd, zero)));
    const __m128i hi = _mm_add_epi16(_mm_add_epi16(_mm_unpackhi_epi8(va, zero), _mm_unpackhi_epi8(vb, zero)),
                                     _mm_add_epi16(_mm_unpackhi_epi8(vc, zero), _mm_unpackhi_epi8(vd, zero)));
    // The low eight widened bytes go to sums[i..i+7] and the high eight to sums[i+8..i+15].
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
  // After the first pass lane i + 6 holds s[i+6] + s[i+9], so adding it gives lane i all four
  // columns. With i at most n - 1, the loads reach lane n + 12, inside the 16 spare lanes.
  for (i = 0; i < n; i += 8) store(s + i, _mm_add_epi16(load(s + i), load(s + i + 6)));
#else
  // Lanes that matter end at 12k + 2 of the last block, which is n - 10, so stopping at n - 9
  // covers them.
  for (; i + 9 < n + 1; ++i) s[i] = std::uint16_t(s[i] + s[i + 3] + s[i + 6] + s[i + 9]);
#endif
}

}  // namespace

TRefFuzzyLine::TRefFuzzyLine(TBitmap* target) { Bind(target); }

TRefFuzzyLine::TRefFuzzyLine(TImage* image) {
  image->Canvas();  // gives an image without a picture one of its own size
  Bind(image->Picture());
}

TRefFuzzyLine::~TRefFuzzyLine() = default;

// Forces the target to 24 bits, so each row holds three bytes per pixel. UpdateRect and
// LoadFromTarget index the rows by hand in that layout. The work bitmap and its canvas are created
// anew here.
void TRefFuzzyLine::Bind(TBitmap* target) {
  FTarget = target;
  FTarget->SetPixelFormat(TPixelFormat::pf24bit);
  FWidth = FTarget->Width();
  FHeight = FTarget->Height();
  FWork = std::make_unique<TBitmap>();
  FWork->SetPixelFormat(TPixelFormat::pf24bit);
  FWork->SetSize(4 * FWidth, 4 * FHeight);
  FWorkCanvas = std::make_unique<TRefCanvas>(*FWork);
  // Twelve lanes per target pixel (four work pixels of three bytes), plus sixteen spare lanes that
  // the SSE2 passes of SumColumns read and write past the end.
  FSums.assign(std::size_t(FWidth) * 12 + 16, 0);
  FColor = 0;
  RestoreCanvas();
  // The current point stays at the origin with radius 0 until StartAt sets it.
  FX = FY = FRadius = 0;
}

void TRefFuzzyLine::RestoreCanvas() {
  TRefCanvas& c = WorkCanvas();
  // Copy mode, a one-pixel pen and a solid brush in the stroke colour: the state in which Ellipse
  // and Polygon fill strokes, and the state DrawRing returns to after its XOR pen.
  c.Pen.Mode = TPenMode::pmCopy;
  c.Pen.Width = 1;
  c.Pen.Color = FColor;
  c.Brush.Color = FColor;
  c.Brush.Style = TBrushStyle::bsSolid;
}

void TRefFuzzyLine::SetColor(TColor color) {
  FColor = color;
  WorkCanvas().Pen.Color = color;
  WorkCanvas().Brush.Color = color;
}

// The disc's bounding box in work pixels, as Ellipse takes it: x = 3 with r = 1 gives 8 to 16.
TRefFuzzyLine::TBox TRefFuzzyLine::DiscBox(float x, float y, float r) const {
  return {Work(double(x) - r), Work(double(y) - r), Work(double(x) + r), Work(double(y) + r)};
}

// Unlike DiscBox, this box is in target pixels, for UpdateRect and the visibility test. For
// example, a current point at x 10 with radius 3 and a new point at x 20 with radius 1 give m = 5,
// so the box runs from 5 to 25.
TRefFuzzyLine::TBox TRefFuzzyLine::SegmentBox(float x1, float y1, float r1) const {
  const int m = Trunc(double(FRadius > r1 ? FRadius : r1) + kMargin);
  return {Trunc(double(std::min(FX, x1)) - m), Trunc(double(std::min(FY, y1)) - m),
          Trunc(double(std::max(FX, x1)) + m), Trunc(double(std::max(FY, y1)) + m)};
}

void TRefFuzzyLine::StartAt(float x, float y, float radius) {
  FX = x, FY = y, FRadius = radius;
  const TBox b = DiscBox(x, y, radius);
  // The disc is drawn only when its box meets the 4 * FWidth by 4 * FHeight work bitmap, and these
  // products are computed in 64 bits so they cannot overflow. The current point is kept either
  // way.
  if (std::int64_t(4) * FWidth >= b.Left && b.Right >= 0 && std::int64_t(4) * FHeight >= b.Top && b.Bottom >= 0)
    WorkCanvas().Ellipse(b.Left, b.Top, b.Right, b.Bottom);
}

// Unlike StartAt, this draws without the visibility test and then leaves a ring, which the next
// LineToWithContour inverts back.
void TRefFuzzyLine::StartAtWithContour(float x, float y, float radius) {
  FX = x, FY = y, FRadius = radius;
  const TBox b = DiscBox(x, y, radius);
  WorkCanvas().Ellipse(b.Left, b.Top, b.Right, b.Bottom);
  DrawRing(x, y, radius);
}

// Drawn twice, the ring restores the pixels: NOT-XOR with black inverts.
void TRefFuzzyLine::DrawRing(float x, float y, float r) {
  TRefCanvas& c = WorkCanvas();
  // A four-work-pixel pen comes out one target pixel wide after averaging, and the clear brush
  // leaves the inside of the disc untouched.
  c.Pen.Mode = TPenMode::pmNotXor;
  c.Pen.Color = 0;
  c.Pen.Width = 4;
  c.Brush.Color = clWhite;
  c.Brush.Style = TBrushStyle::bsClear;
  const TBox b = DiscBox(x, y, r);
  c.Ellipse(b.Left, b.Top, b.Right, b.Bottom);
  // Returns to copy mode and the stroke colour, which the next fill needs.
  RestoreCanvas();
}

void TRefFuzzyLine::AddSegment(float x1, float y1, float r1) {
  // The box is taken before the current point moves, so it spans both ends.
  const TBox box = SegmentBox(x1, y1, r1);
  const float x0 = FX, y0 = FY, r0 = FRadius;
  FX = x1, FY = y1, FRadius = r1;
  // A segment that misses the target still moves the current point, so the next segment joins from
  // here.
  if (box.Left > FWidth || box.Right < 0 || box.Top > FHeight || box.Bottom < 0) return;
  const float dr = r0 - r1, dx = x1 - x0, dy = y1 - y0;
  const float d2 = dx * dx + dy * dy;
  const float d = std::sqrt(d2);
  TRefCanvas& c = WorkCanvas();
  const TBox disc = DiscBox(x1, y1, r1);
  // Only the end disc is drawn here; the start disc came from StartAt or from the previous
  // segment.
  c.Ellipse(disc.Left, disc.Top, disc.Right, disc.Bottom);
  if (std::fabs(dr) > d) return;  // one disc holds the other
  double k1 = 0, k2 = 0;
  // With sinθ = dr / d, k1 is that sine and k2 = sinθ / d, which scales (dx, dy) to a unit axis
  // times sinθ.
  if (d > kShortStep) {
    k2 = double(dr) / d2;
    k1 = k2 * d;
  }
  TPoint a[2], b[2];
  const float xs[2] = {x0, x1}, ys[2] = {y0, y1}, rs[2] = {r0, r1};
  for (int i = 0; i < 2; ++i) {
    // For each end, f is the centre moved along the axis by r·sinθ, and h is the half-width
    // r·cosθ, so f ± h along the normal (-dy, dx) / d are the points where the outer tangents
    // touch that disc. With equal radii, from (0, 0) to (10, 0) with r = 2, the corners are (0,
    // 2), (10, 2), (10, -2) and (0, -2), times 4 in work pixels.
    const double fx = xs[i] + rs[i] * k2 * dx, fy = ys[i] + rs[i] * k2 * dy;
    // Clamped at zero so that rounding never hands sqrt a negative value.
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
  // The order a0, a1, b1, b0 runs round the quadrilateral, so its edges do not cross.
  const TPoint quad[4] = {a[0], a[1], b[1], b[0]};
  c.Polygon(quad, 4);
}

void TRefFuzzyLine::LineTo(float x, float y, float radius) {
  // The box is taken before AddSegment moves the current point.
  const TBox box = SegmentBox(x, y, radius);
  AddSegment(x, y, radius);
  UpdateRect(box.Left, box.Top, box.Right, box.Bottom);
}

void TRefFuzzyLine::LineToWithContour(float x, float y, float radius) {
  // Inverts back the ring that StartAtWithContour or an earlier call with a nonzero radius left at
  // the current point, so that ring does not stay inside the stroke.
  DrawRing(FX, FY, FRadius);
  const TBox box = SegmentBox(x, y, radius);
  AddSegment(x, y, radius);
  if (radius != 0.0f) DrawRing(x, y, radius);
  UpdateRect(box.Left, box.Top, box.Right, box.Bottom);
}

void TRefFuzzyLine::UpdateRect(int left, int top, int right, int bottom) {
  // The size taken at construction, and never more than the bitmaps hold
  // should an owner have resized one against the rules.
  const int width = std::min({FWidth, FTarget->Width(), FWork->Width() / 4});
  const int height = std::min({FHeight, FTarget->Height(), FWork->Height() / 4});
  left = std::max(left, 0), top = std::max(top, 0);
  right = std::min(right, width), bottom = std::min(bottom, height);
  if (right <= left || bottom <= top) return;
  // Target pixel x covers bytes 12x to 12x + 11 of each work row: left = 2 starts at byte 24,
  // which is work columns 8 to 11.
  const std::size_t from = std::size_t(left) * 12, count = std::size_t(right - left) * 12;
  // The sums start at the same offset, so lane 12k + c of this slice belongs to pixel left + k.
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
      // Sixteen samples of at most 255 sum to at most 4080, and shifting by 4 divides by 16, so
      // 4080 gives 255.
      out[0] = std::uint8_t(s[0] >> 4);
      out[1] = std::uint8_t(s[1] >> 4);
      out[2] = std::uint8_t(s[2] >> 4);
    }
  }
}

void TRefFuzzyLine::UpdateAll() { UpdateRect(0, 0, FWidth, FHeight); }

void TRefFuzzyLine::Clear() {
  // Sets every byte of both bitmaps to 255, which is white, so resampling a cleared area leaves it
  // white.
  std::memset(FTarget->Bits(), 255, FTarget->ImageSize());
  std::memset(FWork->Bits(), 255, FWork->ImageSize());
}

// Each target pixel fills its 4 x 4 block in the work bitmap, so averaging an undrawn block gives
// 16p >> 4, which is the pixel back exactly.
void TRefFuzzyLine::LoadFromTarget() {
  const int width = std::min({FWidth, FTarget->Width(), FWork->Width() / 4});
  const int height = std::min({FHeight, FTarget->Height(), FWork->Height() / 4});
  const std::size_t rowBytes = std::size_t(width) * 12;
  FRow.resize(rowBytes);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* in = FTarget->ScanLine(y);
    std::uint8_t* out = FRow.data();
    // Two pixels p and q give the 24 bytes (p p p p q q q q) as three
    // little-endian 64-bit words.
    int x = 0;
    for (; x + 1 < width; x += 2, in += 6, out += 24) {
      const std::uint64_t p = std::uint64_t(in[0]) | std::uint64_t(in[1]) << 8 | std::uint64_t(in[2]) << 16;
      const std::uint64_t q = std::uint64_t(in[3]) | std::uint64_t(in[4]) << 8 | std::uint64_t(in[5]) << 16;
      // The bytes of w0 are p0 p1 p2 p0 p1 p2 p0 p1; w1 continues p2 p0 p1 p2 q0 q1 q2 q0, and w2
      // ends q1 q2 q0 q1 q2 q0 q1 q2.
      const std::uint64_t w0 = p | p << 24 | (p & 0xFFFF) << 48;
      const std::uint64_t w1 = p >> 16 | p << 8 | q << 32 | (q & 0xFF) << 56;
      const std::uint64_t w2 = q >> 8 | q << 16 | q << 40;
      std::memcpy(out, &w0, 8);
      std::memcpy(out + 8, &w1, 8);
      std::memcpy(out + 16, &w2, 8);
    }
    // An odd width leaves one pixel, which is copied four times, three bytes at a time.
    for (; x < width; ++x, in += 3, out += 12)
      for (int k = 0; k < 4; ++k) std::memcpy(out + 3 * k, in, 3);
    // The same upsampled row serves all four work rows of the block.
    for (int k = 0; k < 4; ++k) std::memcpy(FWork->ScanLine(4 * y + k), FRow.data(), rowBytes);
  }
}

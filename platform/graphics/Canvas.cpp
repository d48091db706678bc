#include "platform/graphics/Canvas.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace {

// Products of far-off coordinates can pass 64 bits; they are formed wider.
using Wide = __int128;

inline std::int64_t FloorDiv(Wide a, Wide b) {  // b > 0
  constexpr Wide kMax = std::numeric_limits<std::int64_t>::max() / 2;
  if (a > -kMax && a < kMax && b < kMax) {  // the common case, without 128-bit division
    const auto n = std::int64_t(a), d = std::int64_t(b);
    return n >= 0 ? n / d : -((-n + d - 1) / d);
  }
  return std::int64_t(a >= 0 ? a / b : -((-a + b - 1) / b));
}

inline std::int64_t FloorDiv2(std::int64_t a) { return a >= 0 ? a / 2 : -((1 - a) / 2); }
inline std::int64_t CeilDiv2(std::int64_t a) { return -FloorDiv2(-a); }

// Largest |X| with (X/a)^2 + (y/b)^2 <= 1, all in half pixels; -1 when the
// row misses. Exact for the sizes that occur; a float fallback for absurd
// boxes keeps it safe. Depends on |y| only, which makes every ellipse
// symmetric about its centre.
inline std::int64_t HalfSpan(std::int64_t a, std::int64_t b, std::int64_t y) {
  if (a <= 0 || b <= 0) return -1;
  if (y < 0) y = -y;
  if (y > b) return -1;
  if (a <= 32767 && b <= 32767) {
    // Largest m with (m b)^2 <= a^2 (b^2 - y^2), found from a float guess.
    const std::int64_t n = a * a * (b * b - y * y);
    auto m = std::int64_t(std::sqrt(double(n)) / double(b));
    while (m > 0 && (m * b) * (m * b) > n) --m;
    while (((m + 1) * b) * ((m + 1) * b) <= n) ++m;
    return m;
  }
  const double t = double(y) / double(b);
  return std::int64_t(std::floor(double(a) * std::sqrt(std::max(0.0, 1.0 - t * t))));
}

// One ellipse given by the sums of its box edges (twice its centre, in
// pixels) and its semi-axes in half pixels.
struct EllipseShape {
  std::int64_t sx, sy, a, b;
  // Inclusive pixel range of row y; false when the row misses.
  bool Row(int y, std::int64_t& x0, std::int64_t& x1) const {
    const std::int64_t m = HalfSpan(a, b, 2 * std::int64_t(y) + 1 - sy);
    if (m < 0) return false;
    x0 = CeilDiv2(sx - 1 - m);
    x1 = FloorDiv2(sx - 1 + m);
    return x0 <= x1;
  }
  // f(y, x0, x1) for each row in [top, bottom] the ellipse covers. Rows y
  // and sy - 1 - y lie alike about the centre and share one span width.
  template <class F>
  void ForEachRow(std::int64_t top, std::int64_t bottom, F&& f) const {
    const std::int64_t first = std::max(top, FirstRow()), last = std::min(bottom, LastRow());
    for (std::int64_t y = first; y <= last; ++y) {
      const std::int64_t k = 2 * y + 1 - sy, mirror = sy - 1 - y;
      // The lower half is done with its upper twin unless that was skipped.
      if (k > 0 && mirror >= first) continue;
      const std::int64_t m = HalfSpan(a, b, k);
      if (m < 0) continue;
      const std::int64_t x0 = CeilDiv2(sx - 1 - m), x1 = FloorDiv2(sx - 1 + m);
      if (x0 > x1) continue;
      f(y, x0, x1);
      if (k < 0 && mirror <= last) f(mirror, x0, x1);
    }
  }
  std::int64_t FirstRow() const { return CeilDiv2(sy - 1 - b); }
  std::int64_t LastRow() const { return FloorDiv2(sy - 1 + b); }
};

void PutColour(std::uint8_t* p, TColor c) {
  p[0] = GetBValue(c);
  p[1] = GetGValue(c);
  p[2] = GetRValue(c);
}


// One colour as a pixel and as a block of 32 pixels (96 bytes).
class TColourRun {
 public:
  static constexpr int kBlock = 32;
  explicit TColourRun(TColor c) : FB(GetBValue(c)), FG(GetGValue(c)), FR(GetRValue(c)) {
    for (int i = 0; i < kBlock; ++i) PutColour(FBlock + 3 * i, c);
  }
  bool Is(const std::uint8_t* p) const { return p[0] == FB && p[1] == FG && p[2] == FR; }
  void Put(std::uint8_t* p) const { p[0] = FB, p[1] = FG, p[2] = FR; }
  const std::uint8_t* Block() const { return FBlock; }

 private:
  std::uint8_t FB, FG, FR;
  alignas(32) std::uint8_t FBlock[3 * kBlock];
};

// Paints up to `most` blocks of pixels from p on, forwards (step 1) or
// backwards (step -1), while each is wholly of colour `from`; gives how
// many it painted. Each form holds the colours in registers, where writes
// to the pixels cannot disturb them.
using TPaintBlocks = int (*)(std::uint8_t* p, int most, int step, const TColourRun& from, const TColourRun& to);

int PaintBlocksPlain(std::uint8_t* p, int most, int step, const TColourRun& from, const TColourRun& to) {
  constexpr std::ptrdiff_t kBytes = 3 * TColourRun::kBlock;
  std::uint8_t f[kBytes], t[kBytes];
  std::memcpy(f, from.Block(), kBytes), std::memcpy(t, to.Block(), kBytes);
  int n = 0;
  for (; n < most && std::memcmp(p, f, kBytes) == 0; ++n, p += step * kBytes) std::memcpy(p, t, kBytes);
  return n;
}

#if defined(__SSE2__)
int PaintBlocksSse2(std::uint8_t* p, int most, int step, const TColourRun& from, const TColourRun& to) {
  constexpr std::ptrdiff_t kBytes = 3 * TColourRun::kBlock;
  const auto* f = reinterpret_cast<const __m128i*>(from.Block());
  const auto* t = reinterpret_cast<const __m128i*>(to.Block());
  __m128i fv[6], tv[6];
  for (int i = 0; i < 6; ++i) fv[i] = _mm_load_si128(f + i), tv[i] = _mm_load_si128(t + i);
  int n = 0;
  for (; n < most; ++n, p += step * kBytes) {
    auto* q = reinterpret_cast<__m128i*>(p);
    __m128i same = _mm_cmpeq_epi8(_mm_loadu_si128(q), fv[0]);
    for (int i = 1; i < 6; ++i) same = _mm_and_si128(same, _mm_cmpeq_epi8(_mm_loadu_si128(q + i), fv[i]));
    if (_mm_movemask_epi8(same) != 0xFFFF) break;
    for (int i = 0; i < 6; ++i) _mm_storeu_si128(q + i, tv[i]);
  }
  return n;
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
// With 32-byte registers, where the processor has them: twice the bytes
// for each comparison.
__attribute__((target("avx2"))) int PaintBlocksAvx2(std::uint8_t* p, int most, int step, const TColourRun& from,
                                                    const TColourRun& to) {
  constexpr std::ptrdiff_t kBytes = 3 * TColourRun::kBlock;
  const auto* f = reinterpret_cast<const __m256i*>(from.Block());
  const auto* t = reinterpret_cast<const __m256i*>(to.Block());
  const __m256i f0 = _mm256_load_si256(f), f1 = _mm256_load_si256(f + 1), f2 = _mm256_load_si256(f + 2);
  const __m256i t0 = _mm256_load_si256(t), t1 = _mm256_load_si256(t + 1), t2 = _mm256_load_si256(t + 2);
  int n = 0;
  for (; n < most; ++n, p += step * kBytes) {
    auto* q = reinterpret_cast<__m256i*>(p);
    const __m256i same = _mm256_and_si256(
        _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_loadu_si256(q), f0), _mm256_cmpeq_epi8(_mm256_loadu_si256(q + 1), f1)),
        _mm256_cmpeq_epi8(_mm256_loadu_si256(q + 2), f2));
    if (_mm256_movemask_epi8(same) != -1) break;
    _mm256_storeu_si256(q, t0), _mm256_storeu_si256(q + 1, t1), _mm256_storeu_si256(q + 2, t2);
  }
  return n;
}
#endif

// The form for registers of `bytes` bytes (0: the plain one), or null when
// this processor or build has none.
TPaintBlocks PaintBlocksOf(int bytes) {
  switch (bytes) {
#if defined(__x86_64__) && defined(__GNUC__)
    case 32: return __builtin_cpu_supports("avx2") ? PaintBlocksAvx2 : nullptr;
#endif
#if defined(__SSE2__)
    case 16: return PaintBlocksSse2;
#endif
    case 0: return PaintBlocksPlain;
    default: return nullptr;
  }
}

TPaintBlocks Widest() {
  for (const int bytes : {32, 16})
    if (const TPaintBlocks paint = PaintBlocksOf(bytes)) return paint;
  return PaintBlocksPlain;
}

std::atomic<TPaintBlocks>& Chosen() {
  static std::atomic<TPaintBlocks> chosen{Widest()};
  return chosen;
}

int PaintBlocks(std::uint8_t* p, int most, int step, const TColourRun& from, const TColourRun& to) {
  return Chosen().load(std::memory_order_relaxed)(p, most, step, from, to);
}

// The pixels of one colour, painted in the brush colour as they are found,
// which takes them out.
struct TSurfaceRegion {
  TBitmap& Bitmap;
  TColourRun Colour, Brush;
  static constexpr int kBlock = TColourRun::kBlock;
  bool In(int y, int x) const { return Colour.Is(Bitmap.ScanLine(y) + 3 * x); }
  // Paints the run that starts at x; gives the first pixel after it, or w.
  int TakeRight(int y, int x, int w) {
    std::uint8_t* row = Bitmap.ScanLine(y);
    x += kBlock * PaintBlocks(row + 3 * x, (w - x) / kBlock, 1, Colour, Brush);
    for (; x < w && Colour.Is(row + 3 * x); ++x) Brush.Put(row + 3 * x);
    return x;
  }
  // Paints the run that ends at x; gives its first pixel, or x + 1 when x
  // is out.
  int TakeLeft(int y, int x) {
    std::uint8_t* row = Bitmap.ScanLine(y);
    if (!Colour.Is(row + 3 * x)) return x + 1;
    Brush.Put(row + 3 * x);
    if (x >= kBlock) x -= kBlock * PaintBlocks(row + 3 * (x - kBlock), x / kBlock, -1, Colour, Brush);
    for (; x > 0 && Colour.Is(row + 3 * (x - 1));) --x, Brush.Put(row + 3 * x);
    return x;
  }
};

// The pixels not of the border colour, each painted once: the brush colour
// may be theirs already, so painted pixels are marked.
struct TBorderRegion {
  TBitmap& Bitmap;
  TColourRun Border, Brush;
  std::vector<std::uint8_t> Taken;
  bool In(int y, int x) const {
    return !Taken[Index(y, x)] && !Border.Is(Bitmap.ScanLine(y) + 3 * x);
  }
  int TakeRight(int y, int x, int w) {
    for (; x < w && In(y, x); ++x) Take(y, x);
    return x;
  }
  int TakeLeft(int y, int x) {
    if (!In(y, x)) return x + 1;
    Take(y, x);
    for (; x > 0 && In(y, x - 1);) --x, Take(y, x);
    return x;
  }

 private:
  std::size_t Index(int y, int x) const { return std::size_t(y) * std::size_t(Bitmap.Width()) + std::size_t(x); }
  void Take(int y, int x) {
    Brush.Put(Bitmap.ScanLine(y) + 3 * x);
    Taken[Index(y, x)] = 1;
  }
};

// Heckbert's seed fill: each run of a row is found and painted by
// TakeLeft and TakeRight in one pass, and the rows beside it are scanned
// only where they may hold more of the region, so a fill of the whole work
// bitmap costs about one read and one write of it.
template <class Region>
void ScanFill(int x, int y, int w, int h, Region& region) {
  if (!region.In(y, x)) return;
  // Row Y + Dy is to be scanned under [L, R], a run painted on row Y.
  struct TSegment {
    int Y, L, R, Dy;
  };
  std::vector<TSegment> todo;
  auto push = [&](int sy, int l, int r, int dy) {
    if (sy + dy >= 0 && sy + dy < h) todo.push_back({sy, l, r, dy});
  };
  push(y, x, x, 1);
  push(y + 1, x, x, -1);  // the seed's own row, taken first
  while (!todo.empty()) {
    const TSegment s = todo.back();
    todo.pop_back();
    const int row = s.Y + s.Dy;
    int l = region.TakeLeft(row, s.L), end = s.L;
    if (l <= s.L) {
      end = region.TakeRight(row, s.L + 1, w);
      // Parts beyond the segment may lead back round to the row it came from.
      if (l < s.L) push(row, l, s.L - 1, -s.Dy);
      push(row, l, end - 1, s.Dy);
      if (end > s.R + 1) push(row, s.R + 1, end - 1, -s.Dy);
    }
    for (int i = end + 1; i <= s.R;) {
      while (i <= s.R && !region.In(row, i)) ++i;
      if (i > s.R) break;
      l = i;
      end = region.TakeRight(row, i, w);
      push(row, l, end - 1, s.Dy);
      if (end > s.R + 1) push(row, s.R + 1, end - 1, -s.Dy);
      i = end + 1;
    }
  }
}

}  // namespace

bool UseFillRegisters(int bytes) {
  const TPaintBlocks paint = bytes < 0 ? Widest() : PaintBlocksOf(bytes);
  if (!paint) return false;
  Chosen().store(paint, std::memory_order_relaxed);
  return true;
}

TCanvas::TInk TCanvas::MakeInk(TColor color, TPenMode mode) {
  TInk ink{mode, {}};
  for (int i = 0; i < 16; ++i) PutColour(ink.Pattern + 3 * i, color);
  return ink;
}

void TCanvas::Span(int y, std::int64_t x0, std::int64_t x1, const TInk& ink) {
  if (y < 0 || y >= FBitmap.Height()) return;
  x0 = std::max<std::int64_t>(x0, 0);
  x1 = std::min<std::int64_t>(x1, FBitmap.Width() - 1);
  if (x0 > x1) return;
  std::uint8_t* p = FBitmap.ScanLine(y) + 3 * x0;
  std::size_t n = std::size_t(x1 - x0 + 1) * 3;
  if (ink.Mode == TPenMode::pmCopy) {
    constexpr std::size_t kChunk = sizeof ink.Pattern;  // 16 whole pixels
    // Short spans as two overlapping stores of whole pixels; the second
    // starts on a pixel boundary, so rewriting bytes already written is
    // harmless.
    if (n < kChunk) {
      if (n >= 24) {
        std::memcpy(p, ink.Pattern, 24);
        std::memcpy(p + n - 24, ink.Pattern, 24);
      } else if (n >= 12) {
        std::memcpy(p, ink.Pattern, 12);
        std::memcpy(p + n - 12, ink.Pattern, 12);
      } else {
        for (std::size_t i = 0; i < n; i += 3) std::memcpy(p + i, ink.Pattern, 3);
      }
      return;
    }
    // Whole chunks, then one chunk ending at the span's end.
    std::uint8_t* const last = p + n - kChunk;
#if defined(__SSE2__)
    const __m128i* src = reinterpret_cast<const __m128i*>(ink.Pattern);
    const __m128i v0 = _mm_loadu_si128(src), v1 = _mm_loadu_si128(src + 1), v2 = _mm_loadu_si128(src + 2);
    auto put = [&](std::uint8_t* at) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(at), v0);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 16), v1);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 32), v2);
    };
#else
    auto put = [&](std::uint8_t* at) { std::memcpy(at, ink.Pattern, kChunk); };
#endif
    for (; p < last; p += kChunk) put(p);
    put(last);
  } else {
    // NOT-XOR: ~(p ^ c) is p ^ ~c, taken a pattern's length at a time.
    constexpr std::size_t kChunk = sizeof ink.Pattern;
    for (; n >= kChunk; n -= kChunk, p += kChunk)
      for (std::size_t i = 0; i < kChunk; ++i) p[i] ^= std::uint8_t(~ink.Pattern[i]);
    for (std::size_t i = 0; i < n; ++i) p[i] ^= std::uint8_t(~ink.Pattern[i]);
  }
}

void TCanvas::Ellipse(int left, int top, int right, int bottom) {
  const int w = PenWidth();
  const std::int64_t sx = std::int64_t(left) + right, sy = std::int64_t(top) + bottom;
  const std::int64_t a = std::int64_t(right) - left, b = std::int64_t(bottom) - top;
  const EllipseShape outer{sx, sy, a + (w - 1), b + (w - 1)};
  const EllipseShape inner{sx, sy, a - (w + 1), b - (w + 1)};
  const TInk pen = MakeInk(Pen.Color, Pen.Mode);
  const TInk brush = MakeInk(Brush.Color, Pen.Mode);
  const bool fill = Brush.Style == TBrushStyle::bsSolid;
  // The renderer's disc: one ink inside and on the ring, so one span a row.
  const bool oneInk = fill && Pen.Color == Brush.Color;
  if (oneInk) {
    outer.ForEachRow(0, FBitmap.Height() - 1,
                     [&](std::int64_t y, std::int64_t x0, std::int64_t x1) { Span(int(y), x0, x1, pen); });
    return;
  }
  const std::int64_t y0 = std::max<std::int64_t>(outer.FirstRow(), 0);
  const std::int64_t y1 = std::min<std::int64_t>(outer.LastRow(), FBitmap.Height() - 1);
  for (std::int64_t y = y0; y <= y1; ++y) {
    std::int64_t o0, o1, i0, i1;
    if (!outer.Row(int(y), o0, o1)) continue;
    if (!inner.Row(int(y), i0, i1)) {
      Span(int(y), o0, o1, pen);
    } else {
      Span(int(y), o0, i0 - 1, pen);
      if (fill) Span(int(y), i0, i1, brush);
      Span(int(y), i1 + 1, o1, pen);
    }
  }
}

void TCanvas::TStepper::Init(Wide start, std::int64_t step, std::int64_t denominator) {
  den = denominator;
  q = FloorDiv(start, den);
  r = std::int64_t(start - Wide(q) * den);
  stepQ = FloorDiv(step, den);
  stepR = step - stepQ * den;
}

template <class F>
void TCanvas::ForEachFillSpan(const TPoint* points, int count, F&& f) {
  FEdges.clear();
  std::int64_t top = std::numeric_limits<std::int64_t>::max(), bottom = std::numeric_limits<std::int64_t>::min();
  for (int i = 0; i < count; ++i) {
    TPoint p = points[i], q = points[(i + 1) % count];
    if (p.y == q.y) continue;
    if (p.y > q.y) std::swap(p, q);
    top = std::min<std::int64_t>(top, p.y);
    bottom = std::max<std::int64_t>(bottom, q.y);
    FEdges.push_back({p.x, p.y, q.y, {}});
    // Crossing at row y: x0 + ceil((y - y0) dx / dy) = x0 - floor(-(y - y0) dx / dy).
    const std::int64_t dx = std::int64_t(q.x) - p.x, dy = std::int64_t(q.y) - p.y;
    FEdges.back().x.Init(0, -dx, dy);
  }
  if (FEdges.empty()) return;
  top = std::max<std::int64_t>(top, 0);
  bottom = std::min<std::int64_t>(bottom, FBitmap.Height());
  for (TEdge& e : FEdges)
    if (e.y0 < top) {
      const std::int64_t dx = e.x.stepQ * e.x.den + e.x.stepR;  // -(x1 - x0)
      e.x.Init(Wide(top - e.y0) * dx, dx, e.x.den);
    }
  for (std::int64_t y = top; y < bottom; ++y) {
    FCrossings.clear();
    for (TEdge& e : FEdges) {
      if (y < e.y0 || y >= e.y1) continue;
      FCrossings.push_back(e.x0 - e.x.q);
      e.x.Next();
    }
    // Few crossings a row: insertion sort beats the general one.
    std::int64_t* c = FCrossings.data();
    for (std::size_t i = 1; i < FCrossings.size(); ++i) {
      const std::int64_t v = c[i];
      std::size_t j = i;
      for (; j > 0 && c[j - 1] > v; --j) c[j] = c[j - 1];
      c[j] = v;
    }
    for (std::size_t i = 0; i + 1 < FCrossings.size(); i += 2)
      f(int(y), FCrossings[i], FCrossings[i + 1] - 1);
  }
}

void TCanvas::FillPolygon(const TPoint* points, int count, const TInk& ink) {
  ForEachFillSpan(points, count, [&](int y, std::int64_t x0, std::int64_t x1) { Span(y, x0, x1, ink); });
}

// Fill and outline in one ink, and the disc drawn with them when there is
// one: everything a row gets is gathered first, and each row's runs are
// painted once as their union, while the row is in the cache. In one ink the
// union is what painting them one after another leaves.
void TCanvas::FillAndOutline(const TPoint* points, int count, const TInk& ink, const TRect* disc) {
  std::int64_t top = points[0].y, bottom = points[0].y;
  for (int i = 1; i < count; ++i)
    top = std::min<std::int64_t>(top, points[i].y), bottom = std::max<std::int64_t>(bottom, points[i].y);
  EllipseShape shape{};
  if (disc) {
    shape = {std::int64_t(disc->Left) + disc->Right, std::int64_t(disc->Top) + disc->Bottom,
             std::int64_t(disc->Right) - disc->Left, std::int64_t(disc->Bottom) - disc->Top};
    top = std::min(top, shape.FirstRow()), bottom = std::max(bottom, shape.LastRow());
  }
  top = std::max<std::int64_t>(top, 0);
  bottom = std::min<std::int64_t>(bottom, FBitmap.Height() - 1);
  if (top > bottom) return;
  const std::size_t rows = std::size_t(bottom - top + 1), slots = std::size_t(count) * 2 + 2;
  FRunCounts.assign(rows, 0);
  if (FRuns.size() < rows * slots) FRuns.resize(rows * slots);
  auto add = [&](std::int64_t y, std::int64_t x0, std::int64_t x1) {
    if (y < top || y > bottom) return;
    const std::size_t row = std::size_t(y - top);
    if (FRunCounts[row] == slots) {  // cannot happen for sane input; painting at once is still right
      Span(int(y), x0, x1, ink);
      return;
    }
    FRuns[row * slots + FRunCounts[row]++] = {x0, x1};
  };
  if (disc) shape.ForEachRow(top, bottom, add);
  ForEachFillSpan(points, count, add);
  for (int i = 0; i < count; ++i) {
    const TPoint& p = points[i];
    const TPoint& q = points[(i + 1) % count];
    std::int64_t runY = -1;
    std::int64_t runA = 0, runB = -1;
    ForEachLinePixel(p.x, p.y, q.x, q.y, [&](std::int64_t x, std::int64_t y) {
      if (y == runY && (x == runB + 1 || x == runA - 1)) {
        runA = std::min(runA, x), runB = std::max(runB, x);
        return;
      }
      if (runY >= 0) add(runY, runA, runB);
      runY = y, runA = runB = x;
    });
    if (runY >= 0) add(runY, runA, runB);
  }
  for (std::size_t row = 0; row < rows; ++row) {
    TRun* r = FRuns.data() + row * slots;
    const std::size_t n = FRunCounts[row];
    for (std::size_t i = 1; i < n; ++i) {  // a handful of runs: insertion sort by start
      const TRun v = r[i];
      std::size_t j = i;
      for (; j > 0 && r[j - 1].x0 > v.x0; --j) r[j] = r[j - 1];
      r[j] = v;
    }
    for (std::size_t i = 0; i < n;) {
      std::int64_t x0 = r[i].x0, x1 = r[i].x1;
      for (++i; i < n && r[i].x0 <= x1 + 1; ++i) x1 = std::max(x1, r[i].x1);
      Span(int(top) + int(row), x0, x1, ink);
    }
  }
}

void TCanvas::EllipseAndPolygon(const TRect& box, const TPoint* points, int count) {
  constexpr int kGatheredCorners = 16;
  if (points && count > 0 && count <= kGatheredCorners && Brush.Style == TBrushStyle::bsSolid &&
      Pen.Color == Brush.Color && Pen.Mode == TPenMode::pmCopy && PenWidth() == 1) {
    FillAndOutline(points, count, MakeInk(Pen.Color, Pen.Mode), &box);
    return;
  }
  Ellipse(box.Left, box.Top, box.Right, box.Bottom);
  Polygon(points, count);
}

void TCanvas::Polygon(const TPoint* points, int count) {
  if (!points || count <= 0) return;
  constexpr int kGatheredCorners = 16;
  if (Brush.Style == TBrushStyle::bsSolid && Pen.Color == Brush.Color && Pen.Mode == TPenMode::pmCopy &&
      PenWidth() == 1 && count <= kGatheredCorners) {
    FillAndOutline(points, count, MakeInk(Pen.Color, Pen.Mode), nullptr);
    return;
  }
  if (Brush.Style == TBrushStyle::bsSolid) FillPolygon(points, count, MakeInk(Brush.Color, Pen.Mode));
  const TInk pen = MakeInk(Pen.Color, Pen.Mode);
  for (int i = 0; i < count; ++i) {
    const TPoint& p = points[i];
    const TPoint& q = points[(i + 1) % count];
    PenLine(p.x, p.y, q.x, q.y, pen);
  }
}

void TCanvas::Rectangle(int left, int top, int right, int bottom) {
  if (right <= left || bottom <= top) return;
  const int w = PenWidth();
  const TInk pen = MakeInk(Pen.Color, Pen.Mode);
  const bool fill = Brush.Style == TBrushStyle::bsSolid;
  const TInk brush = MakeInk(Brush.Color, Pen.Mode);
  const int y0 = std::max(top, 0), y1 = std::min(bottom, FBitmap.Height());
  for (int y = y0; y < y1; ++y) {
    if (std::int64_t(y) - top < w || std::int64_t(bottom) - 1 - y < w) {
      Span(y, left, std::int64_t(right) - 1, pen);
      continue;
    }
    const std::int64_t in0 = std::int64_t(left) + w, in1 = std::int64_t(right) - 1 - w;
    if (in0 > in1) {
      Span(y, left, std::int64_t(right) - 1, pen);
      continue;
    }
    Span(y, left, in0 - 1, pen);
    if (fill) Span(y, in0, in1, brush);
    Span(y, in1 + 1, std::int64_t(right) - 1, pen);
  }
}

void TCanvas::FillRect(const TRect& rect) {
  if (Brush.Style != TBrushStyle::bsSolid) return;
  const TInk brush = MakeInk(Brush.Color, TPenMode::pmCopy);
  const int y0 = std::max(rect.Top, 0), y1 = std::min(rect.Bottom, FBitmap.Height());
  for (int y = y0; y < y1; ++y) Span(y, rect.Left, std::int64_t(rect.Right) - 1, brush);
}

void TCanvas::FrameRect(const TRect& rect) {
  if (rect.Right <= rect.Left || rect.Bottom <= rect.Top) return;
  const TInk brush = MakeInk(Brush.Color, TPenMode::pmCopy);
  const std::int64_t l = rect.Left, r = std::int64_t(rect.Right) - 1;
  const int y0 = std::max(rect.Top, 0), y1 = std::min(rect.Bottom, FBitmap.Height());
  for (int y = y0; y < y1; ++y) {
    if (y == rect.Top || y == rect.Bottom - 1) {
      Span(y, l, r, brush);
    } else {
      Span(y, l, l, brush);
      Span(y, r, r, brush);
    }
  }
}

void TCanvas::MoveTo(int x, int y) { FPenPos = {x, y}; }

void TCanvas::LineTo(int x, int y) {
  PenLine(FPenPos.x, FPenPos.y, x, y, MakeInk(Pen.Color, Pen.Mode));
  FPenPos = {x, y};
}

void TCanvas::PenLine(int x0, int y0, int x1, int y1, const TInk& pen) {
  if (PenWidth() == 1)
    ThinLine(x0, y0, x1, y1, pen);
  else
    WideLine(x0, y0, x1, y1, PenWidth(), pen);
}

// Bresenham from (x0, y0) towards (x1, y1), the end pixel left out. Each
// pixel's minor coordinate comes straight from its step number, so only the
// steps whose major coordinate lies on the bitmap are visited.
template <class F>
void TCanvas::ForEachLinePixel(int x0, int y0, int x1, int y1, F&& f) {
  const std::int64_t dx = std::int64_t(x1) - x0, dy = std::int64_t(y1) - y0;
  const bool xMajor = std::llabs(dx) >= std::llabs(dy);
  const std::int64_t n = xMajor ? std::llabs(dx) : std::llabs(dy);
  if (n == 0) return;
  const std::int64_t major0 = xMajor ? x0 : y0, minor0 = xMajor ? y0 : x0;
  const std::int64_t dMajor = xMajor ? dx : dy, dMinor = xMajor ? dy : dx;
  const std::int64_t step = dMajor > 0 ? 1 : -1;
  const std::int64_t limit = xMajor ? FBitmap.Width() : FBitmap.Height();
  // Steps i with 0 <= major0 + step * i < limit.
  std::int64_t i0 = 0, i1 = n - 1;
  if (step > 0) {
    i0 = std::max(i0, -major0);
    i1 = std::min(i1, limit - 1 - major0);
  } else {
    i0 = std::max(i0, major0 - (limit - 1));
    i1 = std::min(i1, major0);
  }
  TStepper m;  // minor offset of step i: floor((2 i dMinor + n) / 2n)
  m.Init(Wide(2 * i0) * dMinor + n, 2 * dMinor, 2 * n);
  const std::int64_t minorLimit = xMajor ? FBitmap.Height() : FBitmap.Width();
  for (std::int64_t i = i0; i <= i1; ++i, m.Next()) {
    const std::int64_t major = major0 + step * i;
    const std::int64_t minor = minor0 + m.q;
    if (minor < 0 || minor >= minorLimit) continue;
    if (xMajor)
      f(major, minor);
    else
      f(minor, major);
  }
}

void TCanvas::ThinLine(int x0, int y0, int x1, int y1, const TInk& ink) {
  const bool copy = ink.Mode == TPenMode::pmCopy;
  ForEachLinePixel(x0, y0, x1, y1, [&](std::int64_t x, std::int64_t y) {
    std::uint8_t* p = FBitmap.ScanLine(int(y)) + 3 * x;
    if (copy) {
      std::memcpy(p, ink.Pattern, 3);
    } else {
      for (int k = 0; k < 3; ++k) p[k] = std::uint8_t(~(p[k] ^ ink.Pattern[k]));
    }
  });
}

void TCanvas::WideLine(int x0, int y0, int x1, int y1, int width, const TInk& ink) {
  const double shift = (width % 2) ? 0.5 : 0.0;
  const double px = x0 + shift, py = y0 + shift, qx = x1 + shift, qy = y1 + shift;
  const double r = width / 2.0;
  const double len = std::hypot(qx - px, qy - py);
  const double ux = len > 0 ? (qx - px) / len : 1.0, uy = len > 0 ? (qy - py) / len : 0.0;
  const double top = std::min(py, qy) - r, bottom = std::max(py, qy) + r;
  const auto yFirst = std::int64_t(std::max(std::floor(top - 0.5), -1.0));
  const auto yLast = std::int64_t(std::min(std::ceil(bottom), double(FBitmap.Height())));
  for (std::int64_t y = yFirst; y <= yLast; ++y) {
    const double yc = double(y) + 0.5;
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (const auto& [cx, cy] : {std::pair{px, py}, std::pair{qx, qy}}) {
      const double d = yc - cy;
      if (std::fabs(d) > r) continue;
      const double s = std::sqrt(r * r - d * d);
      lo = std::min(lo, cx - s), hi = std::max(hi, cx + s);
    }
    // The band: |(q - p) . n| <= r and 0 <= (q - p) . u <= len, with n = (-uy, ux).
    double b0 = -std::numeric_limits<double>::infinity(), b1 = -b0;
    auto clip = [&](double coef, double rest, double mn, double mx) {  // mn <= coef * x + rest <= mx
      if (std::fabs(coef) < 1e-12) {
        if (rest < mn || rest > mx) b0 = 1, b1 = 0;
        return;
      }
      double e0 = (mn - rest) / coef, e1 = (mx - rest) / coef;
      if (e0 > e1) std::swap(e0, e1);
      b0 = std::max(b0, e0), b1 = std::min(b1, e1);
    };
    clip(-uy, (yc - py) * ux + px * uy, -r, r);
    clip(ux, (yc - py) * uy - px * ux, 0.0, len);
    if (b0 <= b1) lo = std::min(lo, b0), hi = std::max(hi, b1);
    if (lo > hi) continue;
    Span(int(y), std::int64_t(std::ceil(lo - 0.5)), std::int64_t(std::floor(hi - 0.5)), ink);
  }
}

void TCanvas::FloodFill(int x, int y, TColor color, TFillStyle style) {
  const int w = FBitmap.Width(), h = FBitmap.Height();
  if (x < 0 || y < 0 || x >= w || y >= h) return;
  if (style == TFillStyle::fsSurface) {
    // Painted pixels no longer match, which ends the fill; unless nothing
    // would change at all.
    if (Brush.Color == color) return;
    TSurfaceRegion region{FBitmap, TColourRun(color), TColourRun(Brush.Color)};
    ScanFill(x, y, w, h, region);
    return;
  }
  TBorderRegion region{FBitmap, TColourRun(color), TColourRun(Brush.Color),
                       std::vector<std::uint8_t>(std::size_t(w) * std::size_t(h), 0)};
  ScanFill(x, y, w, h, region);
}

template <class F>
void TCanvas::ForEachStretchedRow(const TRect& dest, const TRect& srcRect, int srcWidth, int srcHeight, F&& row) {
  const std::int64_t dw = std::int64_t(dest.Right) - dest.Left, dh = std::int64_t(dest.Bottom) - dest.Top;
  const std::int64_t sw = std::int64_t(srcRect.Right) - srcRect.Left, sh = std::int64_t(srcRect.Bottom) - srcRect.Top;
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0 || srcWidth <= 0 || srcHeight <= 0) return;
  const std::int64_t x0 = std::max<std::int64_t>(dest.Left, 0), x1 = std::min<std::int64_t>(dest.Right, FBitmap.Width());
  const std::int64_t y0 = std::max<std::int64_t>(dest.Top, 0), y1 = std::min<std::int64_t>(dest.Bottom, FBitmap.Height());
  if (x0 >= x1 || y0 >= y1) return;
  // Source column of each visible destination column, -1 outside the source.
  std::vector<int> columns(std::size_t(x1 - x0));
  for (std::int64_t x = x0; x < x1; ++x) {
    const auto sx = std::int64_t(srcRect.Left + Wide(2 * (x - dest.Left) + 1) * sw / (2 * dw));
    columns[std::size_t(x - x0)] = (sx >= 0 && sx < srcWidth) ? int(sx) : -1;
  }
  for (std::int64_t y = y0; y < y1; ++y) {
    const auto sy = std::int64_t(srcRect.Top + Wide(2 * (y - dest.Top) + 1) * sh / (2 * dh));
    if (sy < 0 || sy >= srcHeight) continue;
    row(int(sy), FBitmap.ScanLine(int(y)) + 3 * x0, columns);
  }
}

void TCanvas::Blit(const TRect& dest, const TBitmap& src, const TRect& srcRect, bool transparent, TColor key) {
  if (src.Empty() || dest.Right <= dest.Left || dest.Bottom <= dest.Top) return;
  if (&src == &FBitmap) {  // reading and writing one bitmap
    const TBitmap copy(src);
    Blit(dest, copy, srcRect, transparent, key);
    return;
  }
  const std::uint8_t kb = GetBValue(key), kg = GetGValue(key), kr = GetRValue(key);
  ForEachStretchedRow(dest, srcRect, src.Width(), src.Height(),
                      [&](int sy, std::uint8_t* out, const std::vector<int>& columns) {
                        const std::uint8_t* in = src.ScanLine(sy);
                        for (std::size_t i = 0; i < columns.size(); ++i, out += 3) {
                          if (columns[i] < 0) continue;
                          const std::uint8_t* p = in + 3 * columns[i];
                          if (transparent && p[0] == kb && p[1] == kg && p[2] == kr) continue;
                          out[0] = p[0], out[1] = p[1], out[2] = p[2];
                        }
                      });
}

void TCanvas::StretchDrawBits(const TRect& dest, const TBitRows& src, TColor ink, bool turnedLeft) {
  const int width = turnedLeft ? src.Height : src.Width, height = turnedLeft ? src.Width : src.Height;
  const std::uint8_t b = GetBValue(ink), g = GetGValue(ink), r = GetRValue(ink);
  ForEachStretchedRow(dest, {0, 0, width, height}, width, height,
                      [&](int sy, std::uint8_t* out, const std::vector<int>& columns) {
                        for (std::size_t i = 0; i < columns.size(); ++i, out += 3) {
                          if (columns[i] < 0) continue;
                          // Turned left, the drawn picture's (x, y) is the source's (w - 1 - y, x).
                          const bool set = turnedLeft ? src.Set(src.Width - 1 - sy, columns[i]) : src.Set(columns[i], sy);
                          if (set) out[0] = b, out[1] = g, out[2] = r;
                        }
                      });
}

void TCanvas::Draw(int x, int y, const TBitmap& src) {
  const TRect dest{x, y, int(std::min<std::int64_t>(std::int64_t(x) + src.Width(), std::numeric_limits<int>::max())),
                   int(std::min<std::int64_t>(std::int64_t(y) + src.Height(), std::numeric_limits<int>::max()))};
  Blit(dest, src, {0, 0, src.Width(), src.Height()}, src.Transparent, src.EffectiveTransparentColor());
}

void TCanvas::StretchDraw(const TRect& dest, const TBitmap& src) {
  Blit(dest, src, {0, 0, src.Width(), src.Height()}, src.Transparent, src.EffectiveTransparentColor());
}

void TCanvas::CopyRect(const TRect& dest, const TBitmap& src, const TRect& srcRect) {
  Blit(dest, src, srcRect, false, clWhite);
}

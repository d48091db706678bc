// The renderer against its reference copy: the same calls on the same
// pictures must leave the same bytes in the target and the work bitmap, and
// the same last point and colour. Stored sheets, the replay and the picture
// tests rely on the exact pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "engine/FuzzyLine.h"
#include "tests/engine/reference/RefFuzzyLine.h"

namespace {

bool SameBytes(const TBitmap& a, const TBitmap& b) {
  return a.ImageSize() == b.ImageSize() && std::memcmp(a.Bits(), b.Bits(), a.ImageSize()) == 0;
}

// First differing pixel of two equal-sized bitmaps, for the failure text.
std::string FirstDifference(const TBitmap& a, const TBitmap& b) {
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (a.Pixel(x, y) != b.Pixel(x, y))
        return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
  return "none";
}

// The renderer under test and the reference on targets that start alike.
class Pair {
 public:
  Pair(int w, int h, std::mt19937& rng) : FNew(w, h), FOld(w, h), FFast(&FNew), FRef(&FOld), FRng(rng) {
    if (rng() % 2) {
      FFast.Clear();
      FRef.Clear();
    } else {
      Background();
    }
  }

  // A picture of blocks of random colours under the ink, the way layers are
  // loaded before items are drawn over them.
  void Background() {
    std::uniform_int_distribution<int> colour(0, 0xFFFFFF), size(1, 9);
    for (int y = 0; y < FNew.Height();) {
      const int bh = size(FRng);
      for (int x = 0; x < FNew.Width();) {
        const int bw = size(FRng);
        const TColor c = TColor(colour(FRng));
        for (int yy = y; yy < std::min(y + bh, FNew.Height()); ++yy)
          for (int xx = x; xx < std::min(x + bw, FNew.Width()); ++xx) FNew.SetPixel(xx, yy, c);
        x += bw;
      }
      y += bh;
    }
    FOld = FNew;
    FFast.LoadFromTarget();
    FRef.LoadFromTarget();
  }

  template <class F>
  void Both(F&& f) {
    f(FFast);
    f(FRef);
  }

  ::testing::AssertionResult Same() const {
    if (!SameBytes(*FFast.FWork, *FRef.FWork))
      return ::testing::AssertionFailure() << "work bitmaps differ first at "
                                           << FirstDifference(*FFast.FWork, *FRef.FWork);
    if (!SameBytes(FNew, FOld))
      return ::testing::AssertionFailure() << "targets differ first at " << FirstDifference(FNew, FOld);
    if (FFast.FX != FRef.FX || FFast.FY != FRef.FY || FFast.FRadius != FRef.FRadius || FFast.FColor != FRef.FColor)
      return ::testing::AssertionFailure() << "last point or colour differ";
    return ::testing::AssertionSuccess();
  }

 private:
  TBitmap FNew, FOld;
  TFuzzyLine FFast;
  TRefFuzzyLine FRef;
  std::mt19937& FRng;
};

// Pen samples as a hand gives them, and worse: radii spread evenly on a log
// scale from 0.125 to 22 with some lifts to 0, steps from a hair to far
// jumps, and points beyond every edge.
struct StrokeSampler {
  std::mt19937& rng;
  int w, h;
  float Radius() {
    if (rng() % 16 == 0) return 0.0f;
    return float(0.125 * std::pow(176.0, std::uniform_real_distribution<double>(0, 1)(rng)));
  }
  float Coordinate(int extent) {
    return std::uniform_real_distribution<float>(-30.0f, float(extent) + 30.0f)(rng);
  }
  // The next point from (x, y): mostly short steps, sometimes tiny, sometimes
  // long, sometimes the same point again.
  void Step(float& x, float& y) {
    const int kind = int(rng() % 8);
    const float scale = kind == 0 ? 0.02f : kind == 1 ? 0.4f : kind == 2 ? 40.0f : kind == 3 ? 0.0f : 3.0f;
    std::normal_distribution<float> d(0.0f, scale > 0 ? scale : 1.0f);
    if (scale > 0) x += d(rng), y += d(rng);
  }
};

enum class TMode { Plain, Contour, Segments };

void DrawStroke(Pair& p, StrokeSampler& s, TMode mode, std::mt19937& rng) {
  float x = s.Coordinate(s.w), y = s.Coordinate(s.h), r = s.Radius();
  const TColor colour = TColor(rng() % 3 == 0 ? 0 : rng() & 0xFFFFFF);
  p.Both([&](auto& l) { l.SetColor(colour); });
  if (mode == TMode::Contour)
    p.Both([&](auto& l) { l.StartAtWithContour(x, y, r); });
  else
    p.Both([&](auto& l) { l.StartAt(x, y, r); });
  const int n = 1 + int(rng() % 40);
  for (int i = 0; i < n; ++i) {
    s.Step(x, y);
    // Radii drift along the stroke, now and then jumping.
    r = rng() % 6 == 0 ? s.Radius() : std::max(0.0f, r * std::uniform_real_distribution<float>(0.8f, 1.25f)(rng));
    switch (mode) {
      case TMode::Plain: p.Both([&](auto& l) { l.LineTo(x, y, r); }); break;
      case TMode::Contour: p.Both([&](auto& l) { l.LineToWithContour(x, y, i + 1 == n ? 0.0f : r); }); break;
      case TMode::Segments: p.Both([&](auto& l) { l.AddSegment(x, y, r); }); break;
    }
  }
  if (mode == TMode::Segments) p.Both([&](auto& l) { l.UpdateAll(); });
}

}  // namespace

// Many random strokes of every kind on pictures of several sizes, odd ones
// among them so that no row length is a multiple of a vector.
TEST(FuzzyLineEquivalence, RandomStrokesMatchTheReferenceByteForByte) {
  struct Size {
    int w, h;
  };
  const Size sizes[] = {{1, 1}, {3, 2}, {17, 9}, {61, 37}, {128, 90}, {203, 131}};
  for (unsigned seed = 1; seed <= 24; ++seed) {
    std::mt19937 rng(seed);
    const Size size = sizes[seed % std::size(sizes)];
    Pair p(size.w, size.h, rng);
    StrokeSampler sampler{rng, size.w, size.h};
    for (int stroke = 0; stroke < 30; ++stroke) {
      const auto mode = TMode(rng() % 3);
      DrawStroke(p, sampler, mode, rng);
      ASSERT_TRUE(p.Same()) << "seed " << seed << ", stroke " << stroke << ", mode " << int(mode);
    }
  }
}

// Updates of any box, clamped or empty, and the whole-picture operations.
TEST(FuzzyLineEquivalence, UpdatesLoadsAndClearsMatchTheReference) {
  std::mt19937 rng(99);
  Pair p(203, 131, rng);
  StrokeSampler sampler{rng, 203, 131};
  std::uniform_int_distribution<int> coord(-20, 230);
  for (int round = 0; round < 60; ++round) {
    // Ink on the work bitmap only, so that every update has something to show.
    DrawStroke(p, sampler, TMode::Segments, rng);
    for (int k = 0; k < 5; ++k) {
      const int l = coord(rng), t = coord(rng), r = coord(rng), b = coord(rng);
      p.Both([&](auto& line) {
        line.StartAt(float(l) * 0.5f, float(t) * 0.5f, 3.0f);
        line.UpdateRect(l, t, r, b);
      });
    }
    ASSERT_TRUE(p.Same()) << "round " << round;
    switch (round % 7) {
      case 0: p.Both([](auto& line) { line.LoadFromTarget(); }); break;
      case 3: p.Both([](auto& line) { line.UpdateAll(); }); break;
      case 6: p.Both([](auto& line) { line.Clear(); }); break;
      default: break;
    }
    ASSERT_TRUE(p.Same()) << "round " << round << " after the whole-picture step";
  }
}

// The paper's own size with the brush sizes of the benchmarks: long strokes
// at radius 2, 10 and 22 across the sheet and off its edges.
TEST(FuzzyLineEquivalence, PaperSizedStrokesMatchTheReference) {
  std::mt19937 rng(7);
  Pair p(1024, 718, rng);
  for (const float radius : {2.0f, 10.0f, 22.0f}) {
    const TColor colour = TColor(rng() & 0xFFFFFF);
    p.Both([&](auto& l) {
      l.SetColor(colour);
      l.StartAt(-40.0f, 300.0f, radius);
    });
    for (int i = 1; i < 600; ++i) {
      const float t = float(i) * 0.011f;
      const float x = -40.0f + float(i) * 1.85f, y = 359.0f + 400.0f * std::sin(t * 3.0f);
      const float r = radius * (1.0f + 0.1f * std::sin(t * 17.0f));
      p.Both([&](auto& l) { l.LineTo(x, y, r); });
    }
    ASSERT_TRUE(p.Same()) << "radius " << radius;
  }
}

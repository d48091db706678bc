#include "mainwin/PenMath.h"

#include <gtest/gtest.h>

#include <limits>

TEST(PenMath, MulDivRoundsToNearestIn64Bits) {
  struct Case {
    std::int32_t a, b, d, expected;
  } cases[] = {
      {10, 1, 4, 3},     // 2.5 rounds up
      {-10, 1, 4, -3},   // and down when negative
      {10, -1, 4, -3},
      {10, 1, -4, -3},
      {-10, -1, -4, -3},
      {9, 1, 4, 2},      // 2.25
      {11, 1, 4, 3},     // 2.75
      {1 << 30, 1 << 20, 1 << 30, 1 << 20},  // the product needs 64 bits
      {1966080, 1920 * 1024, 1966080, 1920 * 1024},
      {7, 3, 0, -1},     // no divisor
      {1 << 30, 8, 1, -1},  // result too large
      {std::numeric_limits<std::int32_t>::min(), -1, 1, -1},
      {std::numeric_limits<std::int32_t>::min(), 1, 1, std::numeric_limits<std::int32_t>::min()},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MulDiv(c.a, c.b, c.d), c.expected) << c.a << " x " << c.b << " / " << c.d;
}

// The window's float copy of the curve: a raw pressure beyond the levels
// takes the last entry.
TEST(PenMath, RawPressureAboveTheLevelsUsesTheLastEntry) {
  float curve[kPressureLevels] = {};
  curve[1023] = 77.0f;
  EXPECT_EQ(CurvePressure(curve, 1023), 77.0f);
  EXPECT_EQ(CurvePressure(curve, 1024), 77.0f);
  EXPECT_EQ(CurvePressure(curve, 0xFFFFFFFFu), 77.0f);
  EXPECT_EQ(CurvePressure(curve, 0), 0.0f);
}

// FExRatio and FExRatioHalf from the "Pen_ExRatio" setting.
struct Ratio {
  float full, half;
  explicit Ratio(int setting) : full(1.0f + setting * 0.0002f), half((full - 1.0f) * 0.5f + 1.0f) {}
};

TEST(PenGain, SettingZeroKeepsTheGainAtOne) {
  const Ratio r(0);
  EXPECT_EQ(r.full, 1.0f);
  EXPECT_EQ(r.half, 1.0f);
  TPenGain g;
  const float dps[] = {0.1f, 0.1f, -0.2f, -0.1f, 0.3f, 0.0f};
  const float steps[] = {4, 1, 9, 16, 1, 1};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(StepPenGain(g, dps[i], steps[i], r.full, r.half), 1.0f);
}

TEST(PenGain, RisingPressureWhileSlowingGrowsTheGain) {
  const Ratio r(100);
  EXPECT_FLOAT_EQ(r.full, 1.02f);
  EXPECT_FLOAT_EQ(r.half, 1.01f);
  TPenGain g;
  g.PrevStep2 = 9.0f;  // a step of 3 before
  // Slower and harder: the trend begins (x 1.01), then goes on (x 1.02).
  EXPECT_FLOAT_EQ(StepPenGain(g, 0.05f, 4.0f, r.full, r.half), 1.01f);
  EXPECT_EQ(g.PrevTrend, 1);
  EXPECT_FLOAT_EQ(StepPenGain(g, 0.05f, 9.0f, r.full, r.half), 1.01f * 1.02f);
  // Pressure stops rising: the trend ends, the gain stays.
  EXPECT_FLOAT_EQ(StepPenGain(g, 0.0f, 1.0f, r.full, r.half), 1.01f * 1.02f);
  EXPECT_EQ(g.PrevTrend, 0);
  // Falling pressure without a trend drifts back by the half factor.
  EXPECT_FLOAT_EQ(StepPenGain(g, -0.01f, 1.0f, r.full, r.half), 1.02f);
}

TEST(PenGain, FallingPressureWhileSpeedingUpShrinksTheGain) {
  const Ratio r(100);
  TPenGain g;  // pen down: no step yet
  EXPECT_FLOAT_EQ(StepPenGain(g, -0.05f, 4.0f, r.full, r.half), 1.0f / 1.01f);
  EXPECT_EQ(g.PrevTrend, -1);
  EXPECT_FLOAT_EQ(StepPenGain(g, -0.05f, 1.0f, r.full, r.half), 1.0f / 1.01f / 1.02f);
  // Rising pressure ends the falling trend; the next rise drifts up.
  const float ended = StepPenGain(g, 0.05f, 1.0f, r.full, r.half);
  EXPECT_FLOAT_EQ(ended, 1.0f / 1.01f / 1.02f);
  EXPECT_FLOAT_EQ(StepPenGain(g, 0.05f, 1.0f, r.full, r.half), ended * 1.01f);
}

TEST(PenGain, RisingPressureAtTheFirstMoveIsNoTrend) {
  // The previous step is 0 at pen down, so no step can be slower.
  const Ratio r(100);
  TPenGain g;
  EXPECT_EQ(StepPenGain(g, 0.2f, 0.0f, r.full, r.half), 1.0f);
  EXPECT_EQ(g.PrevTrend, 0);
  EXPECT_EQ(g.PrevStep2, 0.0f);
}

TEST(StrokeTail, FactorFollowsTheFallingPressure) {
  struct Case {
    float second, prev, k;
  } cases[] = {
      {0.5f, 0.4f, 2.0f},         // 4 steps to zero, capped at 2
      {0.9f, 0.2f, 0.2f / 0.7f},  // 0.2857...
      {0.4f, 0.5f, 1.0f},         // rising
      {0.4f, 0.4f, 1.0f},         // equal
      {0.5f, 0.0f, 0.0f},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(TailFactor(c.second, c.prev), c.k) << c.second << ", " << c.prev;
  EXPECT_NEAR(TailFactor(0.9f, 0.2f), 0.2857f, 1e-4);
}

TEST(StrokeTail, PointRunsAheadOfTheLastSample) {
  const TPointF a{10, 20}, b{13, 16};
  TPointF t = TailPoint(a, 0.5f, b, 0.4f);  // k 2
  EXPECT_FLOAT_EQ(t.x, 19.0f);
  EXPECT_FLOAT_EQ(t.y, 8.0f);
  t = TailPoint(a, 0.3f, b, 0.4f);  // k 1
  EXPECT_FLOAT_EQ(t.x, 16.0f);
  EXPECT_FLOAT_EQ(t.y, 12.0f);
  t = TailPoint(b, 0.5f, b, 0.5f);  // touch and lift: stays put
  EXPECT_FLOAT_EQ(t.x, 13.0f);
  EXPECT_FLOAT_EQ(t.y, 16.0f);
}

TEST(TabletMapping, WritingAreaIsThePanelInTabletUnitsWithYUp) {
  const int w = 1280, h = 1024, ext = 1024;
  const TTabletArea a = WritingArea(0, 0, 1024, 718, w * ext, h * ext, w, h);
  EXPECT_EQ(a.Left, 0);
  EXPECT_EQ(a.Right, 1024 * ext);
  EXPECT_EQ(a.Top, h * ext);
  EXPECT_EQ(a.Bottom, (h - 718) * ext);
  EXPECT_GT(a.Top, a.Bottom);
  EXPECT_TRUE(InArea(a, 0, h * ext));
  EXPECT_TRUE(InArea(a, 1024 * ext, (h - 718) * ext));
  EXPECT_FALSE(InArea(a, -1, h * ext - 5));
  EXPECT_FALSE(InArea(a, 5, (h - 718) * ext - 1));

  // A coarse tablet: positions are rounded to the nearest unit.
  const TTabletArea c = WritingArea(10, 20, 1034, 738, 44704, 27940, 1920, 1080);
  EXPECT_EQ(c.Left, MulDiv(10, 44704, 1920));
  EXPECT_EQ(c.Left, 233);  // 232.83
  EXPECT_EQ(c.Top, 27940 - 517);  // 517.4
}

TEST(TabletMapping, TabletUnitsToAreaPixelsKeepFractions) {
  const int w = 1280, h = 1024;
  const int extX = w * 1024, extY = h * 1024;
  const TTabletArea a = WritingArea(100, 50, 1124, 768, extX, extY, w, h);
  // Screen pixel (300.5, 250.25), Y up in tablet units.
  const std::int32_t x = std::int32_t(300.5 * 1024), y = std::int32_t((h - 250.25) * 1024);
  const TPointF s = TabletToArea(x, y, a, w << 10, h << 10, extX, extY);
  EXPECT_FLOAT_EQ(s.x, 200.5f);
  EXPECT_FLOAT_EQ(s.y, 200.25f);
  // Left of and below the area the pixels go negative and past the bottom.
  const TPointF o = TabletToArea(a.Left - 1024, a.Bottom - 2048, a, w << 10, h << 10, extX, extY);
  EXPECT_FLOAT_EQ(o.x, -1.0f);
  EXPECT_FLOAT_EQ(o.y, 720.0f);
}

TEST(TabletMapping, ViewToPaperAndOverview) {
  struct Case {
    float zoom, ox, oy, vx, vy, r;
    TPenPoint paper, overview;
  } cases[] = {
      {2, 100, 50, 200, 100, 8, {200, 100, 4}, {50, 25, 1}},
      {1, 0, 0, 200, 100, 8, {200, 100, 8}, {50, 25, 2}},
      {1, 30, 40, 200, 100, 8, {200, 100, 8}, {50, 25, 2}},  // zoom 1 ignores the origin
      {8, 896, 628.25f, 512, 359, 10, {960, 673.125f, 1.25f}, {240, 168.28125f, 0.3125f}},
  };
  for (const Case& c : cases) {
    const TPenPoint p = ViewToPaper(c.vx, c.vy, c.r, c.zoom, c.ox, c.oy);
    const TPenPoint o = PaperToOverview(p);
    EXPECT_FLOAT_EQ(p.x, c.paper.x) << c.zoom;
    EXPECT_FLOAT_EQ(p.y, c.paper.y) << c.zoom;
    EXPECT_FLOAT_EQ(p.r, c.paper.r) << c.zoom;
    EXPECT_FLOAT_EQ(o.x, c.overview.x) << c.zoom;
    EXPECT_FLOAT_EQ(o.y, c.overview.y) << c.zoom;
    EXPECT_FLOAT_EQ(o.r, c.overview.r) << c.zoom;
  }
}

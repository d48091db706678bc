/*
 * Pins down the table that PressureCurve(min, max, gamma) builds, one entry per pressure level on
 * 0 .. 1023: the plain ramp, how min and max stretch it, how gamma bends it, the step when min is
 * not below max, and bounds that lie past the levels.
 */
#include "engine/PressureCurve.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Every entry lies in 0 .. 1023, whatever the bounds.
TPressureCurve Built(int min, int max, int gamma) {
  const TPressureCurve curve = PressureCurve(min, max, gamma);
  // Every pair of bounds, extreme ones included, must keep each entry in range.
  for (int i = 0; i < kPressureLevels; ++i) {
    EXPECT_GE(curve[i], 0.0) << min << ".." << max << " " << gamma << " at " << i;
    EXPECT_LE(curve[i], 1023.0) << min << ".." << max << " " << gamma << " at " << i;
  }
  return curve;
}

}  // namespace

TEST(PressureCurve, DefaultIsTheIdentity) {
  const TPressureCurve curve = Built(0, 1023, 0);
  for (int i = 0; i < kPressureLevels; ++i) EXPECT_EQ(curve[i], double(i)) << i;
}

TEST(PressureCurve, MinAndMaxStretchTheRamp) {
  TPressureCurve curve = Built(0, 800, 0);
  // A straight ramp from min to max: 400 x 1023 / 800 = 511.5, and 799 x 1023 / 800 = 1021.72125;
  // levels from max on stay at 1023.
  EXPECT_NEAR(curve[400], 511.5, 1e-9);
  EXPECT_NEAR(curve[799], 1021.72125, 1e-9);
  for (int i = 800; i < kPressureLevels; ++i) EXPECT_EQ(curve[i], 1023.0) << i;

  curve = Built(100, 1023, 0);
  // Levels up to min, 100, stay at 0; level 101 is one step of a ramp 923 levels long.
  for (int i = 0; i <= 100; ++i) EXPECT_EQ(curve[i], 0.0) << i;
  EXPECT_NEAR(curve[101], 1.10834236186349, 1e-12);  // 1023 / 923
}

// Expected values worked out apart from the code, to 40 digits, rounded.
TEST(PressureCurve, GammaBendsTheRamp) {
  struct Case {
    int min, max, gamma, index;
    double expected;
  } cases[] = {
      {0, 1023, 1, 1, 0.986234631672151},       {0, 1023, 1, 511, 510.291096252176},
      {0, 1023, 1, 1022, 1021.99800097979},     {0, 1023, 100, 1, 0.215943151317833},
      {0, 1023, 100, 256, 188.444265678920},    {0, 1023, 100, 511, 438.279870652780},
      {0, 1023, 100, 1000, 994.983586172092},   {0, 1023, -100, 1, 3.50837203729619},
      {0, 1023, -100, 256, 329.002816358119},   {0, 1023, -100, 511, 579.450139044126},
      {0, 1023, -100, 1022, 1022.18103318849},  {0, 1023, 1024, 256, 0.0226619063646358},
      {0, 1023, 1024, 511, 4.76056653014707},   {0, 1023, 1024, 1000, 857.970559525822},
      {0, 1023, -1024, 1, 417.665846038767},    {0, 1023, -1024, 511, 935.213100365107},
      {200, 800, -500, 201, 97.0129543313807},  {200, 800, -500, 500, 792.541908866315},
      {200, 800, -500, 799, 1022.37180799625},
  };
  // Positive gamma sinks the middle of the ramp (entry 511 falls to 438.28 at 100 and 4.76 at
  // 1024), negative gamma lifts it, and neither moves the ends.
  for (const Case& c : cases) {
    const TPressureCurve curve = Built(c.min, c.max, c.gamma);
    EXPECT_NEAR(curve[c.index], c.expected, 1e-9 * (1 + c.expected))
        << c.min << ".." << c.max << " gamma " << c.gamma << " at " << c.index;
    EXPECT_EQ(curve[c.min], 0.0) << "the ramp starts at 0";
    EXPECT_EQ(curve[c.max], 1023.0) << "and ends at 1023";
  }
}

TEST(PressureCurve, MinNotBelowMaxIsAStepAtMax) {
  struct Case {
    int min, max;
  } cases[] = {{500, 500}, {700, 300}, {1023, 0}};
  for (const Case& c : cases) {
    const TPressureCurve curve = Built(c.min, c.max, 50);
    // Every level below max is 0 and every other level is 1023, whatever gamma; with max 0 the
    // whole table is 1023.
    for (int i = 0; i < kPressureLevels; ++i)
      EXPECT_EQ(curve[i], i < c.max ? 0.0 : 1023.0) << c.min << ".." << c.max << " at " << i;
  }
}

TEST(PressureCurve, BoundsOutsideTheLevelsOnlyClip) {
  TPressureCurve curve = Built(-100, 923, 0);  // the ramp starts before entry 0
  // Level 0 is therefore 100 levels up a ramp 1023 long, giving 100.
  EXPECT_EQ(curve[0], 100.0);
  EXPECT_EQ(curve[1023], 1023.0);
  curve = Built(0, 5000, 0);
  EXPECT_NEAR(curve[1023], 209.3058, 1e-9);  // 1023 x 1023 / 5000
  // Bounds at the ends of int are only checked for range.
  Built(std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 3);
  curve = Built(-50, -10, 0);
  // Bounds wholly below the levels put level 0 at the top; bounds wholly above them leave level
  // 1023 at 0.
  EXPECT_EQ(curve[0], 1023.0);
  curve = Built(2000, 3000, 0);
  EXPECT_EQ(curve[1023], 0.0);
}

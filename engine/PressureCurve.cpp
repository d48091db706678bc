/*
 * Builds the pressure table: zero below min, a ramp from min to max, then 1023.
 */
#include "engine/PressureCurve.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

TPressureCurve PressureCurve(int min, int max, int gamma) {
  TPressureCurve curve;
  // In 64 bits: the bounds come from the settings store and may be anything.
  const std::int64_t lo = min, hi = max, n = hi - lo;
  // Clamps a bound to a table index, so a min of -50 starts the ramp at 0.
  const auto first = [](std::int64_t v) { return int(std::clamp<std::int64_t>(v, 0, kPressureLevels)); };
  std::fill(curve.begin(), curve.begin() + first(lo), 0.0);
  if (n > 0) {
    const double e = std::pow(1.002, double(gamma));
    // Linear step; for min 0 and max 1023 each entry equals its index.
    const double s = 1023.0 / double(n);
    for (int idx = first(lo); idx < first(hi); ++idx) {
      const double i = double(idx - lo);
      curve[std::size_t(idx)] = gamma != 0 ? std::pow(i / double(n), e) * 1023.0 : i * s;
    }
  }
  std::fill(curve.begin() + first(hi), curve.end(), 1023.0);
  return curve;
}

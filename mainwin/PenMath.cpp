/*
 * Implements the pen arithmetic declared in the header: integer scaling with rounding, the
 * per-move pressure gain, the extrapolated end of a lifted stroke, and the mappings from tablet
 * units and view pixels to area and paper pixels. MulDiv underlies WritingArea and TabletToArea,
 * so its -1 for a zero divisor or an out-of-range result reaches their fields as an ordinary
 * number. StepPenGain keeps no state of its own: the caller holds one TPenGain for the whole
 * stroke and passes it to every move.
 */
#include "mainwin/PenMath.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

std::int32_t MulDiv(std::int32_t a, std::int32_t b, std::int32_t d) {
  if (d == 0) return -1;
  const std::int64_t product = std::int64_t(a) * b;
  const std::int64_t divisor = std::llabs(std::int64_t(d));
  // The sign is settled apart from the division so that rounding works on magnitudes and halves go
  // away from zero: MulDiv(3, 1, 2) gives (3 + 1) / 2 = 2, and MulDiv(-3, 1, 2) gives -2.
  const bool negative = (product < 0) != (d < 0);
  // |product| <= 2^62, so the rounding addition cannot overflow.
  const std::int64_t magnitude = (std::llabs(product) + divisor / 2) / divisor;
  const std::int64_t result = negative ? -magnitude : magnitude;
  // A genuine result of -1, as from MulDiv(-1, 1, 1), cannot be told apart from this failure
  // value.
  if (result > INT32_MAX || result < INT32_MIN) return -1;
  return std::int32_t(result);
}

float StepPenGain(TPenGain& st, float dp, float step2, float ratio, float half) {
  int trend = 0;
  // A running trend goes on only while dp keeps its sign. With no trend, a shorter step under
  // rising pressure starts +1, and a longer step under falling pressure starts -1. For example,
  // with PrevTrend 0, PrevStep2 9, step2 4 and dp 0.1, trend becomes 1 and the gain is multiplied
  // by half.
  if (st.PrevTrend < 0)
    trend = dp < 0 ? -1 : 0;
  else if (st.PrevTrend > 0)
    trend = dp > 0 ? 1 : 0;
  else if (step2 < st.PrevStep2 && dp > 0)
    trend = 1;
  else if (step2 > st.PrevStep2 && dp < 0)
    trend = -1;

  // A trend that goes on takes the full factor, one that begins half of it.
  const float f = st.PrevTrend != 0 ? ratio : half;
  if (trend > 0) {
    st.Gain *= f;
  } else if (trend < 0) {
    st.Gain /= f;
  } else {
    // No trend: the gain drifts back toward 1.
    if (dp > 0 && st.Gain < 1.0f && st.PrevTrend != -1) st.Gain *= half;
    if (dp < 0 && st.Gain > 1.0f && st.PrevTrend != 1) st.Gain /= half;
  }
  // The step is stored on every move, so the next comparison is always against the step just made,
  // whether or not a trend began.
  st.PrevStep2 = step2;
  st.PrevTrend = trend;
  return st.Gain;
}

float TailFactor(float secondPrevP, float prevP) {
  // Example: pressures 1.0 then 0.2 give 0.2 / 0.8 = 0.25 steps. Pressures 0.8 then 0.6 give 3,
  // which is capped to 2.
  if (secondPrevP > prevP) return std::min(prevP / (secondPrevP - prevP), 2.0f);
  return 1.0f;
}

TPointF TailPoint(TPointF secondPrev, float secondPrevP, TPointF prev, float prevP) {
  const float k = TailFactor(secondPrevP, prevP);
  return {prev.x + (prev.x - secondPrev.x) * k, prev.y + (prev.y - secondPrev.y) * k};
}

TTabletArea WritingArea(int left, int top, int right, int bottom, std::int32_t extX,
                        std::int32_t extY, std::int32_t screenW, std::int32_t screenH) {
  TTabletArea a;
  a.Left = MulDiv(left, extX, screenW);
  a.Right = MulDiv(right, extX, screenW);
  // Tablet Y grows upward, so each screen row is measured down from extY. With extY 1000 and
  // screenH 500, a top of 100 maps to 1000 - 200 = 800.
  a.Top = extY - MulDiv(top, extY, screenH);
  a.Bottom = extY - MulDiv(bottom, extY, screenH);
  return a;
}

TPointF TabletToArea(std::int32_t x, std::int32_t y, const TTabletArea& area,
                     std::int32_t screenWFixed, std::int32_t screenHFixed, std::int32_t extX,
                     std::int32_t extY) {
  constexpr float kFixed = 1.0f / 1024.0f;
  // Y is measured down from area.Top to match screen rows. Example: 512 tablet units past Left,
  // with extX 1024 and a 100-pixel screen (screenWFixed 102400), give 51200 / 1024 = 50.0 pixels.
  return {float(MulDiv(x - area.Left, screenWFixed, extX)) * kFixed,
          float(MulDiv(area.Top - y, screenHFixed, extY)) * kFixed};
}

int TruncToInt(float v) {
  // NaN passes through std::clamp unchanged, and converting it to int is undefined, so it is
  // handled first.
  if (std::isnan(v)) return 0;
  return int(std::clamp(double(v), -2147483648.0, 2147483647.0));
}

TPenPoint ViewToPaper(float vx, float vy, float r, float zoom, float originX, float originY) {
  // At zoom 1 the origin is ignored altogether.
  if (zoom == 1.0f) return {vx, vy, r};
  return {vx / zoom + originX, vy / zoom + originY, r / zoom};
}

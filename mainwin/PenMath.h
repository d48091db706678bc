#pragma once
// The arithmetic of pen input, free of any window: the pressure lookup, the
// pressure exaggeration (gain), the tapered stroke end and the mapping from
// tablet units to pixels.
#include <cstdint>

#include "engine/PressureCurve.h"

// a x b / d in 64 bits, rounded to the nearest integer (halves away from
// zero); -1 when d is 0 or the result does not fit in 32 bits.
std::int32_t MulDiv(std::int32_t a, std::int32_t b, std::int32_t d);

// The curve's value of a raw pressure; above 1023 counts as 1023.
inline float CurvePressure(const float (&curve)[kPressureLevels], std::uint32_t raw) {
  return curve[raw > 1023u ? 1023u : raw];
}

// The pressure exaggeration of one stroke: a gain that grows while the pen
// slows down under rising pressure and shrinks while it speeds up under
// falling pressure.
struct TPenGain {
  float Gain = 1.0f;
  float PrevStep2 = 0.0f;  // squared length of the last step
  int PrevTrend = 0;       // -1, 0, +1
};
// One move: dp = the pressure change, step2 = the squared step length.
// Returns the new gain; ratio and half are FExRatio and FExRatioHalf.
float StepPenGain(TPenGain& state, float dp, float step2, float ratio, float half);

// A pen sample as the packet procedures keep it: writing-area position and
// pressure 0.0 .. 1.0.
struct TPenSample {
  float sx = 0.0f, sy = 0.0f, p = 0.0f;
};
// What a packet procedure keeps between packets; the pen is up at start.
struct TPenTrack {
  int Down = 0;
  // The sheet took no stroke at the touch, or no more points of this one.
  bool Refused = false;
  bool Full = false;
  TPenSample Prev, Second;
  TPenGain Gain;
};

// How far past the last sample a lifted stroke runs out, in steps: where the
// falling pressure would reach 0, at most 2; 1 when it was not falling.
float TailFactor(float secondPrevP, float prevP);

struct TPointF {
  float x = 0.0f, y = 0.0f;
};
// prev + (prev - secondPrev) x TailFactor.
TPointF TailPoint(TPointF secondPrev, float secondPrevP, TPointF prev, float prevP);

// The writing area: a screen rectangle in tablet units, Y up.
struct TTabletArea {
  std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};
TTabletArea WritingArea(int left, int top, int right, int bottom, std::int32_t extX,
                        std::int32_t extY, std::int32_t screenW, std::int32_t screenH);
inline bool InArea(const TTabletArea& a, std::int32_t x, std::int32_t y) {
  return a.Left <= x && x <= a.Right && a.Bottom <= y && y <= a.Top;
}

// Tablet units -> writing-area pixels, kept to 1/1024 pixel. screenWFixed and
// screenHFixed are the screen size x 1024.
TPointF TabletToArea(std::int32_t x, std::int32_t y, const TTabletArea& area,
                     std::int32_t screenWFixed, std::int32_t screenHFixed, std::int32_t extX,
                     std::int32_t extY);

// A point with a radius on the paper or the overview.
struct TPenPoint {
  float x = 0.0f, y = 0.0f, r = 0.0f;
};
// Truncation toward zero, held to the int range.
int TruncToInt(float v);

// View pixels -> paper pixels: unchanged at zoom 1, else v / zoom + origin.
TPenPoint ViewToPaper(float vx, float vy, float r, float zoom, float originX, float originY);
// Paper pixels -> overview pixels (a quarter).
inline TPenPoint PaperToOverview(const TPenPoint& p) { return {p.x * 0.25f, p.y * 0.25f, p.r * 0.25f}; }

#pragma once
// The tablet's pressure curve, shaped by the three pressure settings: the
// main window draws through it and the options form previews it, so both
// take it from here.
#include <array>

inline constexpr int kPressureLevels = 1024;

// Raw pressure -> 0.0 .. 1023.0, in double precision: the window keeps the
// entries as float, the preview truncates them to whole numbers.
using TPressureCurve = std::array<double, kPressureLevels>;

// Below min 0.0; from min up to max a ramp, linear for gamma 0, else
// (i / n) ^ (1.002 ^ gamma) x 1023 with n = max - min; from max up 1023.0.
// min >= max gives a step at max. Bounds outside 0 .. 1023 only clip.
TPressureCurve PressureCurve(int min, int max, int gamma);

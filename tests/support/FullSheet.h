#pragma once
// Sheets filled until the document refuses more, in loops that stop at a
// bound: a count that never rises fails the test instead of taking all the
// machine's memory.
#include <cstdint>
#include <memory>

#include "engine/ItemsBudget.h"
#include "engine/PenReplay.h"

namespace fullsheet {

// More points than any sheet within the items budget holds.
inline constexpr std::int64_t kMostPoints = std::int64_t(stroke_image::kStrokeItemsBudget / sizeof(TPenReplayPoint));

// Runs add while more() says so, at most limit times: the number of adds,
// or -1 when more() still said so after limit of them.
template <class More, class Add>
std::int64_t FillWhile(More&& more, Add&& add, std::int64_t limit) {
  std::int64_t n = 0;
  for (; more(); ++n) {
    if (n == limit) return -1;
    add();
  }
  return n;
}

// Fills doc with strokes of `points` points each (2 or more), as a hand
// writes them, until it refuses a point: the last stroke ends where its
// points were refused. The strokes added, or -1 when it never refused.
inline std::int64_t FillWithStrokes(TPenReplay& doc, int points) {
  std::int64_t strokes = 0;
  return FillWhile([&] { return doc.CanAddPoint(); },
                   [&] {
                     const float x = float(strokes++ % 1000);
                     doc.AddPoint(x, 5, 3);
                     for (int i = 1; i + 1 < points && doc.CanAddPoint(); ++i) doc.AddPoint(x, float(5 + i), 3);
                     doc.AddPoint(x, float(5 + points), 0);
                   },
                   kMostPoints / 2);
}

// Places picture, 8 x 8 on the paper, until doc refuses it: its masks then
// fill the plain image to within one of its limit. The placements, or -1
// when it never refused.
inline std::int64_t FillWithPlacements(TPenReplay& doc, const std::shared_ptr<TBitmap>& picture) {
  return FillWhile([&] { return doc.CanAddStamp2(*picture); }, [&] { doc.AddStamp2(picture, 0, 0, 8, 8); },
                   std::int64_t(stroke_image::kStrokeItemsBudget));
}

}  // namespace fullsheet

// The playback index on renderers of its own, without a window: a redraw
// that starts at a snapshot must leave the pictures, the work bitmaps and
// the renderers' last point and colour exactly as drawing every item from
// the first does, and the index must say which item it resumed after.
#include "engine/PlaybackIndex.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

#include "engine/FuzzyLine.h"
#include "engine/PenReplay.h"
#include "platform/graphics/Canvas.h"

namespace {

constexpr int kPointsPerStroke = 13;  // twelve and the lift: a cost of 13

// A paper and its overview at a quarter of the size, as the window keeps
// them, drawn the window's way: strokes through both renderers, stamps onto
// the work bitmaps, the paper through the view and the overview without.
struct TSheet {
  TBitmap paper{96, 64}, overview{24, 16};
  TFuzzyLine paperLine{&paper}, overviewLine{&overview};

  std::vector<TFuzzyLine*> Lines() { return {&paperLine, &overviewLine}; }

  // The layer a redraw starts from: white, or a ground colour.
  void Restore(TColor ground = clWhite) {
    for (TFuzzyLine* line : Lines()) {
      line->FTarget->Canvas().Brush.Color = ground;
      line->FTarget->Canvas().FillRect({0, 0, line->FWidth, line->FHeight});
      line->FTarget->Canvas().Brush.Color = 0;
      line->LoadFromTarget();
    }
  }

  void Draw(TVEXAPenData* item, const TPlaybackView& v) {
    if (item->Kind() == TVEXAPenData::kStroke) {
      auto& stroke = *static_cast<TStrokeData*>(item);
      paperLine.SetColor(item->FColor);
      overviewLine.SetColor(item->FColor);
      TPenReplayPoint* p = stroke.FirstPoint();
      paperLine.StartAt((p->FX - v.OriginX) * v.Zoom, (p->FY - v.OriginY) * v.Zoom, p->FRadius * v.Zoom);
      overviewLine.StartAt(p->FX / 4, p->FY / 4, p->FRadius / 4);
      while ((p = stroke.NextPoint())) {
        paperLine.LineTo((p->FX - v.OriginX) * v.Zoom, (p->FY - v.OriginY) * v.Zoom, p->FRadius * v.Zoom);
        overviewLine.LineTo(p->FX / 4, p->FY / 4, p->FRadius / 4);
      }
    } else if (item->Kind() == TVEXAPenData::kStamp) {
      const auto& stamp = *static_cast<TStampData*>(item);
      const int x = stamp.FX, y = stamp.FY, w = stamp.FPicture->Width(), h = stamp.FPicture->Height();
      paperLine.FWork->Canvas().StretchDraw({4 * x, 4 * y, 4 * (x + w), 4 * (y + h)}, *stamp.FPicture);
      paperLine.UpdateAll();
      overviewLine.FWork->Canvas().StretchDraw({x, y, x + w, y + h}, *stamp.FPicture);
      overviewLine.UpdateAll();
    }
  }
};

bool SameBitmap(const TBitmap& a, const TBitmap& b) {
  return a.Width() == b.Width() && a.Height() == b.Height() && std::memcmp(a.Bits(), b.Bits(), a.ImageSize()) == 0;
}

::testing::AssertionResult SameLines(const TFuzzyLine& a, const TFuzzyLine& b, const char* name) {
  if (!SameBitmap(*a.FTarget, *b.FTarget)) return ::testing::AssertionFailure() << name << ": pictures differ";
  if (!SameBitmap(*a.FWork, *b.FWork)) return ::testing::AssertionFailure() << name << ": work bitmaps differ";
  if (a.FX != b.FX || a.FY != b.FY || a.FRadius != b.FRadius)
    return ::testing::AssertionFailure() << name << ": last points differ";
  if (a.FColor != b.FColor || a.FWork->Canvas().Brush.Color != b.FWork->Canvas().Brush.Color)
    return ::testing::AssertionFailure() << name << ": colours differ";
  return ::testing::AssertionSuccess();
}

class PlaybackIndexTest : public ::testing::Test {
 protected:
  void SetUp() override { index.FSpacing = 2 * kPointsPerStroke; }  // a snapshot every second stroke

  // Strokes of many colours across the sheet, each of kPointsPerStroke points.
  void AddStrokes(int count) {
    for (int i = 0; i < count; ++i) {
      doc.SetPenColor(TColor(0x010203 * (i + 1) & 0xFFFFFF));
      const float y = float(5 + (7 * i) % 55), x = float((11 * i) % 60);
      for (int k = 0; k < kPointsPerStroke - 1; ++k) doc.AddPoint(x + 2.5f * k, y + 0.5f * k, 1.0f + (k + i) % 4);
      doc.AddPoint(x + 30, y + 6, 0.0f);
    }
  }

  // Item `number`, counted from 1.
  TVEXAPenData* Item(int number) {
    TVEXAPenData* item = doc.FFirst;
    for (int i = 1; i < number && item; ++i) item = item->FNext;
    return item;
  }

  // A redraw through the index up to item `last` (1-based); returns how
  // many items the index put back.
  int Redraw(int last, TPlaybackView v = {}, TColor ground = clWhite) {
    // The strokes' cursors as another walk may have left them.
    for (TVEXAPenData* item = doc.FFirst; item; item = item->FNext)
      if (item->Kind() == TVEXAPenData::kStroke) static_cast<TStrokeData*>(item)->FirstPoint();
    indexed.Restore(ground);
    TVEXAPenData* lastItem = Item(last);
    const int held = index.Resume(v, doc.FFirst, lastItem);
    int number = 1;
    for (TVEXAPenData* item = doc.FFirst; item; item = item->FNext, ++number) {
      if (number > held) {
        indexed.Draw(item, v);
        index.Drawn(number, item);
      }
      if (item == lastItem) break;
    }
    return held;
  }

  // Every item up to `last` drawn on a sheet of its own, and the two sheets
  // compared, stroke cursors included.
  ::testing::AssertionResult MatchesAFullRedraw(int last, TPlaybackView v = {}, TColor ground = clWhite) {
    std::vector<TPenReplayPoint*> cursors;
    for (TVEXAPenData* item = doc.FFirst; item; item = item->FNext)
      if (item->Kind() == TVEXAPenData::kStroke) cursors.push_back(static_cast<TStrokeData*>(item)->FCursor);
    TSheet full;
    full.Restore(ground);
    for (TVEXAPenData* item = doc.FFirst; item; item = item->FNext) {
      full.Draw(item, v);
      if (item == Item(last)) break;
    }
    std::size_t k = 0;
    for (TVEXAPenData* item = doc.FFirst; item; item = item->FNext)
      if (item->Kind() == TVEXAPenData::kStroke && static_cast<TStrokeData*>(item)->FCursor != cursors[k++])
        return ::testing::AssertionFailure() << "stroke " << k << "'s cursor differs";
    const auto paper = SameLines(indexed.paperLine, full.paperLine, "paper");
    return paper ? SameLines(indexed.overviewLine, full.overviewLine, "overview") : paper;
  }

  TPenReplay doc{96, 64};
  TSheet indexed;
  TPlaybackIndex index{indexed.Lines()};
};

TEST_F(PlaybackIndexTest, ResumesAfterTheNearestSnapshotAtOrBeforeTheLastItem) {
  AddStrokes(20);
  EXPECT_EQ(Redraw(20), 0) << "nothing held before the first redraw";
  EXPECT_EQ(index.Count(), 10u);  // after items 2, 4, ... 20
  ASSERT_TRUE(MatchesAFullRedraw(20));
  struct Case {
    int last, held;
  } cases[] = {{20, 20}, {19, 18}, {7, 6}, {2, 2}, {1, 0}, {12, 12}};
  for (const Case& c : cases) {
    EXPECT_EQ(Redraw(c.last), c.held) << "up to item " << c.last;
    ASSERT_TRUE(MatchesAFullRedraw(c.last)) << "up to item " << c.last;
  }
  EXPECT_EQ(index.Count(), 10u) << "snapshots that stay good are kept";
}

// Changes nobody reports to the index: it finds them itself, and resumes
// no later than the last snapshot they leave good.
TEST_F(PlaybackIndexTest, FindsWhatChangedBehindItsBack) {
  struct Case {
    const char* what;
    std::function<void()> change;
    TPlaybackView view;
    TColor ground;
    int held;  // at the first redraw after the change
  } cases[] = {
      {"nothing", [] {}, {}, clWhite, 20},
      {"a point of item 9 moved", [this] {
         static_cast<TStrokeData*>(Item(9))->FFirstPoint->FNext->FX += 3;
       }, {}, clWhite, 8},
      {"the colour of item 4", [this] { Item(4)->FColor = 0x00FF00; }, {}, clWhite, 2},
      {"the type field of item 15", [this] { Item(15)->FType = 7; }, {}, clWhite, 14},
      {"the zoom", [] {}, {2, 0, 0}, clWhite, 0},
      {"the origin", [] {}, {1, 0, 0.5f}, clWhite, 0},
      {"the restored layer", [] {}, {}, 0xE0E0E0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    doc.Clear();
    index.Clear();
    AddStrokes(20);
    Redraw(20);
    c.change();
    EXPECT_EQ(Redraw(20, c.view, c.ground), c.held);
    ASSERT_TRUE(MatchesAFullRedraw(20, c.view, c.ground));
    // The redraw took the snapshots anew.
    EXPECT_EQ(Redraw(20, c.view, c.ground), 20);
    ASSERT_TRUE(MatchesAFullRedraw(20, c.view, c.ground));
  }
}

// A report out of turn ends the recording: the drawing it stands for is
// not the one the snapshots would hold.
TEST_F(PlaybackIndexTest, AReportOutOfTurnTakesNoSnapshot) {
  AddStrokes(8);
  indexed.Restore();
  ASSERT_EQ(index.Resume({}, doc.FFirst, nullptr), 0);
  int number = 1;
  for (TVEXAPenData* item = doc.FFirst; item; item = item->FNext, ++number) {
    indexed.Draw(item, {});
    index.Drawn(number == 3 ? 4 : number, item);
  }
  EXPECT_EQ(index.Count(), 1u) << "only the snapshot after item 2";
  EXPECT_EQ(Redraw(8), 2);
  EXPECT_TRUE(MatchesAFullRedraw(8));
}

// A renderer whose work bitmap is not four times its picture cannot be put
// back: the index drops everything and resumes nowhere.
TEST_F(PlaybackIndexTest, AWorkBitmapOfAnotherSizeDropsEverything) {
  AddStrokes(6);
  Redraw(6);
  ASSERT_GT(index.Count(), 0u);
  indexed.overviewLine.FWork->SetSize(4 * 24, 4 * 16 - 4);
  indexed.Restore();
  EXPECT_EQ(index.Resume({}, doc.FFirst, nullptr), 0);
  EXPECT_EQ(index.Count(), 0u);
  EXPECT_EQ(index.MemoryUsed(), 0u);
}

// Stamps set no colour: putting back a snapshot of stamps alone leaves the
// renderers' colours as the redraw found them.
TEST_F(PlaybackIndexTest, StampsAloneLeaveTheColoursAsTheyWere) {
  index.FSpacing = 1;
  for (int i = 0; i < 6; ++i) {
    auto picture = std::make_unique<TBitmap>(10, 8);
    picture->Canvas().Brush.Color = TColor(0x202020 * (i + 1));
    picture->Canvas().FillRect({0, 0, 10, 8});
    doc.AddStamp(12 * i, 6 * i, std::move(picture));
  }
  Redraw(6);
  ASSERT_EQ(index.Count(), 6u);
  for (TFuzzyLine* line : indexed.Lines()) line->SetColor(0x00AA00);
  EXPECT_EQ(Redraw(5), 5);
  for (TFuzzyLine* line : indexed.Lines()) {
    EXPECT_EQ(line->FColor, 0x00AA00u);
    EXPECT_EQ(line->FWork->Canvas().Brush.Color, 0x00AA00u);
  }
}

// Over its budget the index thins its snapshots out, spacing the rest
// wider, and what it keeps still puts back the same pixels.
TEST_F(PlaybackIndexTest, ThinsItselfOutWithinItsBudget) {
  AddStrokes(40);
  Redraw(40);
  const std::size_t all = index.Count(), bytes = index.SnapshotBytes();
  ASSERT_EQ(all, 20u);
  index.Clear();
  index.FBudget = bytes / 3;
  Redraw(40);
  EXPECT_LE(index.SnapshotBytes(), index.FBudget);
  EXPECT_GT(index.Count(), 0u);
  EXPECT_LT(index.Count(), all / 2);
  EXPECT_GE(index.FSpacing, 4u * kPointsPerStroke);
  for (int last : {40, 23, 9}) {
    const int held = Redraw(last);
    EXPECT_GT(held, 0) << last;
    EXPECT_LE(held, last);
    ASSERT_TRUE(MatchesAFullRedraw(last)) << "up to item " << last;
  }
}

// What depends only on a picture is worked out once a walk, however many
// placements share it: a redraw of thirty placements of one picture (or
// one mask) among strokes hashes it once, two pictures twice; a picture
// changed between walks is seen by the next one.
TEST_F(PlaybackIndexTest, AWalkHashesEachSharedPictureOnce) {
  auto first = std::shared_ptr<TBitmap>(std::make_unique<TBitmap>(10, 8));
  auto second = std::shared_ptr<TBitmap>(std::make_unique<TBitmap>(6, 6));
  auto mask = std::make_shared<const TStampMask>(16, 4, std::vector<std::uint8_t>(8, 0x5A));
  const struct Case {
    const char* name;
    std::function<void(int)> place;
    std::size_t pictures;
  } cases[] = {
      {"stamps of one picture", [&](int i) { doc.AddStamp(i, i, first); }, 1},
      {"masked stamps of one picture", [&](int i) { doc.AddStamp2(first, float(i), 2, 20, 16); }, 1},
      {"masked stamps of one mask", [&](int i) { doc.AddStamp2Mask(mask, float(i), 2, 20, 16); }, 1},
      {"stamps of two pictures", [&](int i) { doc.AddStamp(i, 2 * i, i % 2 ? first : second); }, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    doc.Clear();
    index.Clear();
    AddStrokes(4);
    for (int i = 0; i < 30; ++i) c.place(i);
    AddStrokes(4);
    const int items = doc.GetCount();
    for (int walk = 0; walk < 3; ++walk) {
      const std::size_t before = index.PicturesHashed();
      Redraw(items);
      EXPECT_EQ(index.PicturesHashed() - before, c.pictures) << "walk " << walk;
    }
  }
  // Repainted behind the index's back, the picture is hashed anew.
  doc.Clear();
  index.Clear();
  AddStrokes(1);
  for (int i = 0; i < 30; ++i) doc.AddStamp(i, i, first);
  ASSERT_EQ(Redraw(31), 0);
  EXPECT_GT(Redraw(31), 1);
  first->Canvas().Brush.Color = 0x0000FF;
  first->Canvas().FillRect({0, 0, 3, 3});
  EXPECT_EQ(Redraw(31), 0) << "no snapshot after the first placement stays good";
  ASSERT_TRUE(MatchesAFullRedraw(31));
}

}  // namespace

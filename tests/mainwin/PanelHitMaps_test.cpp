// The panels' hit maps, the play bar's parts, the brush-size table and the
// grid chooser's list arithmetic, without a window.
#include <gtest/gtest.h>

#include "mainwin/SkinLayout.h"

namespace {

using skin::TCommand;
using C = skin::TCommand;

// One press position and the command the hit map should return for it; None marks a gap where the
// press must do nothing.
struct TPress {
  int X, Y;
  TCommand Command;
};

TEST(PanelHitMaps, ControlPanel) {
  // Edge pairs give the first and last pixel of each area, so an off-by-one on either side fails.
  // For example, Save ends at X 223 and Open starts at 224. The lower row starts at Y 93. In the
  // upper row the four right-hand areas start at Y 16 and the others at Y 24.
  const TPress cases[] = {
      // lower row, Y 93 and more
      {0, 93, C::Calibrate},   {91, 129, C::Calibrate}, {92, 100, C::Save},      {223, 100, C::Save},
      {224, 100, C::Open},     {357, 100, C::Open},     {358, 100, C::Play},     {493, 100, C::Play},
      {494, 100, C::Stop},     {621, 100, C::Stop},     {622, 100, C::NewStamp}, {765, 100, C::NewStamp},
      {766, 100, C::Print},    {891, 100, C::Print},    {892, 100, C::Picture},  {1023, 129, C::Picture},
      // upper row
      {53, 24, C::PenSize},    {113, 82, C::PenSize},   {179, 50, C::Black},     {238, 50, C::Black},
      {239, 50, C::Red},       {306, 50, C::Red},       {307, 50, C::Yellow},    {368, 50, C::Yellow},
      {403, 24, C::SampleSwitch}, {520, 44, C::SampleSwitch}, {403, 45, C::OpenSample}, {520, 82, C::OpenSample},
      {521, 24, C::GridSwitch}, {624, 44, C::GridSwitch}, {625, 24, C::GridChooser}, {657, 44, C::GridChooser},
      {521, 45, C::Stamp},     {657, 82, C::Stamp},     {677, 16, C::First},     {700, 20, C::First},
      {753, 82, C::First},     {754, 16, C::Paper},     {832, 82, C::Paper},     {833, 16, C::Options},
      {912, 82, C::Options},   {913, 16, C::Close},     {1023, 82, C::Close},
      // gaps: above, between the rows, and the upper row's spaces
      {500, 0, C::None},       {500, 15, C::None},      {500, 83, C::None},      {100, 92, C::None},
      {52, 50, C::None},       {114, 50, C::None},      {178, 50, C::None},      {369, 50, C::None},
      {402, 50, C::None},      {658, 50, C::None},      {676, 50, C::None},
      // Y 16 to 23: only the four areas on the right
      {60, 20, C::None},       {200, 23, C::None},      {450, 20, C::None},      {600, 16, C::None},
  };
  for (const TPress& p : cases) {
    // All cases share one EXPECT line, so the trace names the coordinate that failed.
    SCOPED_TRACE(testing::Message() << "(" << p.X << ", " << p.Y << ")");
    EXPECT_EQ(skin::ControlPanelHit(p.X, p.Y), p.Command);
  }
}

TEST(PanelHitMaps, PlayPanel) {
  // The bar covers X 36 to 453 from Y 18. Play and Stop start at Y 0. The four step buttons start
  // at Y 15. ShowPanels runs from X 864 to the panel's right edge at 1279.
  const TPress cases[] = {
      {36, 18, C::PlayBar},  {453, 51, C::PlayBar}, {244, 17, C::None},    {35, 30, C::None},
      {454, 30, C::None},    {463, 0, C::Play},     {526, 51, C::Play},    {527, 0, C::Stop},
      {591, 51, C::Stop},    {592, 30, C::None},    {598, 15, C::First},   {598, 14, C::None},
      {654, 30, C::First},   {655, 15, C::Prev},    {713, 30, C::Prev},    {714, 15, C::Next},
      {774, 30, C::Next},    {775, 15, C::Last},    {832, 30, C::Last},    {833, 30, C::None},
      {863, 30, C::None},    {864, 0, C::ShowPanels}, {1279, 51, C::ShowPanels},
  };
  for (const TPress& p : cases) {
    SCOPED_TRACE(testing::Message() << "(" << p.X << ", " << p.Y << ")");
    EXPECT_EQ(skin::HitAt(skin::kPlayHits, p.X, p.Y), p.Command);
  }
}

TEST(PanelHitMaps, ZoomPanelAndGridChooser) {
  // The fold strip is Y 0 to 12 across the whole width. Y 13 to 192 is the overview, where presses
  // hit nothing. The four zoom buttons share Y 193 to 227 in columns starting at X 0, 80, 140 and
  // 200.
  const TPress zoom[] = {
      {0, 0, C::FoldZoom},    {276, 12, C::FoldZoom}, {100, 13, C::None},    {100, 192, C::None},
      {0, 193, C::Zoom100},   {79, 227, C::Zoom100},  {80, 193, C::Zoom200}, {139, 200, C::Zoom200},
      {140, 193, C::Zoom400}, {150, 200, C::Zoom400}, {199, 227, C::Zoom400}, {200, 193, C::Zoom800},
      {276, 227, C::Zoom800},
  };
  for (const TPress& p : zoom) {
    SCOPED_TRACE(testing::Message() << "zoom (" << p.X << ", " << p.Y << ")");
    EXPECT_EQ(skin::ZoomPanelHit(p.X, p.Y), p.Command);
  }
  // The grid chooser's buttons share Y 198 to 223 and are checked through the same generic HitAt
  // as the play panel.
  const TPress grid[] = {
      {18, 198, C::SplitCols}, {68, 223, C::SplitCols}, {69, 198, C::SplitRows}, {122, 223, C::SplitRows},
      {261, 198, C::PrevPreset}, {281, 223, C::PrevPreset}, {282, 198, C::NextPreset}, {306, 223, C::NextPreset},
      {307, 198, C::GridOK},   {399, 223, C::GridOK},    {17, 210, C::None},      {123, 210, C::None},
      {260, 210, C::None},     {350, 197, C::None},
  };
  for (const TPress& p : grid) {
    SCOPED_TRACE(testing::Message() << "grid (" << p.X << ", " << p.Y << ")");
    EXPECT_EQ(skin::HitAt(skin::kGridHits, p.X, p.Y), p.Command);
  }
}

TEST(PanelHitMaps, PlayBarParts) {
  struct TCase {
    // Max and Position go in; Played, Knob and Rest are the expected widths of the bar's three
    // parts.
    int Max, Position, Played, Knob, Rest;
  } const cases[] = {
      {0, 0, 0, 0, 417},   {3, 0, 0, 6, 411},     {3, 1, 137, 6, 274},  {3, 3, 417, 0, 0},
      {10, 9, 369, 6, 42}, {1000000, 999999, 410, 6, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Position << " of " << c.Max);
    const skin::TPlayBarParts p = skin::PlayBarParts(c.Max, c.Position);
    EXPECT_EQ(p.Played, c.Played);
    EXPECT_EQ(p.Knob, c.Knob);
    EXPECT_EQ(p.Rest, c.Rest);
    // Whatever the case, the three parts must fill exactly the bar's 417 pixels.
    EXPECT_EQ(p.Played + p.Knob + p.Rest, 417);
  }
}

TEST(PanelHitMaps, BrushSizes) {
  struct TCase {
    int X, Y;
    float Radius;
  } const cases[] = {
      {0, 0, 0.125f}, {44, 44, 0.125f}, {45, 0, 0.25f}, {179, 0, 1}, {0, 45, 1.5f},
      {100, 200, 12}, {179, 314, 22},   {135, 270, 22}, {90, 270, 20},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.X << ", " << c.Y << ")");
    EXPECT_EQ(skin::kBrushSizes[skin::BrushSizeIndex(c.X, c.Y)], c.Radius);
  }
  // Presses the picture cannot give stay inside the table.
  EXPECT_EQ(skin::BrushSizeIndex(-5, -5), 0);
  // Out-of-range presses clamp to the table's ends, 0 and 27, and never index past the 28 entries.
  EXPECT_EQ(skin::BrushSizeIndex(500, 900), 27);
}

TEST(PanelHitMaps, GridPresetListArithmetic) {
  EXPECT_EQ(FirstPresetInView(0, 2), 0);
  EXPECT_EQ(FirstPresetInView(0, 19), 15);
  EXPECT_EQ(FirstPresetInView(10, 3), 3);
  EXPECT_EQ(FirstPresetInView(10, 14), 10);
  struct TThumb {
    int Y, Top, First;
  } const thumbs[] = {{10, 0, 0}, {24, 0, 0}, {25, 0, 0}, {90, 65, 7}, {155, 130, 15}, {160, 129, 15}, {-40, 0, 0}};
  for (const TThumb& t : thumbs) {
    SCOPED_TRACE(t.Y);
    EXPECT_EQ(GridThumbTop(t.Y), t.Top);
    EXPECT_EQ(GridFirstFromThumb(t.Y), t.First);
  }
  EXPECT_EQ(GridThumbAt(15), 130);
  // GridThumbAt(7) is 60 while thumb top 65 reads back as 7, so the two mappings are checked
  // separately rather than as exact inverses.
  EXPECT_EQ(GridThumbAt(7), 60);
}

}  // namespace

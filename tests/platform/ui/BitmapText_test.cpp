// Text written on bitmaps in a canvas's font: hollow and solid brushes, the
// font's colour and weight, and text running off the bitmap.
#include <gtest/gtest.h>

#include "platform/ui/BitmapText.h"

namespace {

int CountOf(const TBitmap& b, TColor c) {
  int n = 0;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) n += b.Pixel(x, y) == c;
  return n;
}

TBitmap Filled(TColor c) {
  TBitmap b(60, 20);
  b.Canvas().Brush.Color = c;
  b.Canvas().FillRect({0, 0, 60, 20});
  return b;
}

TEST(BitmapText, HollowBrushKeepsTheGroundAndSolidFillsTheBox) {
  TBitmap hollow = Filled(0x00FF00);
  TCanvas& h = hollow.Canvas();
  h.Font.Color = 0xFF0000;
  h.Brush.Style = TBrushStyle::bsClear;
  ui::TextOut(h, 2, 2, "22.0");
  int blue = 0;  // glyph pixels, the font colour over the green ground
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 60; ++x) blue += GetBValue(hollow.Pixel(x, y)) > 128 && GetGValue(hollow.Pixel(x, y)) < 128;
  EXPECT_GT(blue, 10);
  EXPECT_EQ(hollow.Pixel(1, 1), 0x00FF00u);
  const ui::TTextSize size = ui::TextExtent(h, "22.0");
  ASSERT_GT(size.Width, 0);
  // Between the glyphs, inside the box, the ground stays.
  EXPECT_EQ(hollow.Pixel(2, 2), 0x00FF00u);

  TBitmap solid = Filled(0x00FF00);
  TCanvas& s = solid.Canvas();
  s.Brush = TBrush{clWhite, TBrushStyle::bsSolid};
  ui::TextOut(s, 2, 2, "22.0");
  EXPECT_EQ(solid.Pixel(2, 2), clWhite);
  EXPECT_EQ(solid.Pixel(2 + size.Width - 1, 2 + size.Height - 1), clWhite);
  EXPECT_EQ(solid.Pixel(2 + size.Width, 2), 0x00FF00u);
}

TEST(BitmapText, BoldIsWiderAndTextIsClipped) {
  TCanvas* canvases[2];
  TBitmap plain = Filled(clWhite), bold = Filled(clWhite);
  canvases[0] = &plain.Canvas();
  canvases[1] = &bold.Canvas();
  for (TCanvas* c : canvases) c->Brush.Style = TBrushStyle::bsClear;
  bold.Canvas().Font.Bold = true;
  EXPECT_GE(ui::TextExtent(bold.Canvas(), "4 x 2").Width, ui::TextExtent(plain.Canvas(), "4 x 2").Width);
  ui::TextOut(plain.Canvas(), 0, 0, "4 x 2");
  ui::TextOut(bold.Canvas(), 0, 0, "4 x 2");
  EXPECT_GT(CountOf(plain, clWhite), CountOf(bold, clWhite));  // more ink
  // Off every edge: what falls on the bitmap is written, nothing else.
  TBitmap edge = Filled(clWhite);
  edge.Canvas().Brush.Style = TBrushStyle::bsClear;
  for (const TPoint& at : {TPoint{-8, -6}, TPoint{50, 12}, TPoint{-100, 0}, TPoint{0, 40}})
    ui::TextOut(edge.Canvas(), at.x, at.y, "1000");
  ui::TextOut(edge.Canvas(), 5, 5, "");
  EXPECT_LT(CountOf(edge, clWhite), 60 * 20);
}

}  // namespace

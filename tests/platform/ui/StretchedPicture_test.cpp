// A stretched picture shows the pixels the painter's stretch of the whole
// picture showed, and is made again only when the size, the masking or the
// picture changed.
#include <gtest/gtest.h>

#include <QPainter>

#include "platform/ui/ImageControl.h"
#include "platform/ui/StretchedPicture.h"

namespace {

// Single-pixel detail all over, with white (the transparent colour, as the
// bottom-left pixel is white) scattered through it, so a pixel sampled
// from a neighbour or a blend at a masked edge shows.
TBitmap Speckled(int w, int h) {
  TBitmap b(w, h);
  for (int y = 0; y < h; ++y) {
    std::uint8_t* row = b.ScanLine(y);
    for (int x = 0; x < w; ++x, row += 3)
      if ((x * 7 + y * 13) % 5 != 0 && !(x == 0 && y == h - 1))
        row[0] = std::uint8_t(x + y), row[1] = std::uint8_t(y * 5), row[2] = std::uint8_t(x * 3);
  }
  b.Transparent = true;
  return b;
}

// What a control showed over grey by stretching the converted picture at
// every paint.
QImage StretchedAtPaint(const TBitmap& b, QSize size, bool transparent) {
  QImage shown(size, QImage::Format_RGB32);
  shown.fill(QColor(128, 128, 128));
  QPainter(&shown).drawImage(QRect(QPoint(0, 0), size), ui::ToQImage(b, transparent));
  return shown;
}

QImage OverGrey(const QImage& picture) {
  QImage shown(picture.size(), QImage::Format_RGB32);
  shown.fill(QColor(128, 128, 128));
  QPainter(&shown).drawImage(0, 0, picture);
  return shown;
}

TEST(StretchedPictureTest, ShowsWhatTheStretchAtEveryPaintShowed) {
  struct {
    const char* Name;
    int W, H;
    QSize Shown;
  } const cases[] = {
      {"a sheet at the largest preview", 4096, 2872, {150, 105}},
      {"odd sides, shrunk", 997, 613, {150, 92}},
      {"tiny, grown", 7, 5, {40, 28}},
      {"its own size", 40, 16, {40, 16}},
      {"stretched one way only", 30, 30, {90, 30}},
  };
  for (const auto& c : cases) {
    const TBitmap b = Speckled(c.W, c.H);
    for (const bool transparent : {true, false}) {
      SCOPED_TRACE(std::string(c.Name) + (transparent ? ", masked" : ", opaque"));
      const QImage shown = OverGrey(ui::StretchPicture(b, c.Shown, transparent));
      EXPECT_EQ(shown, StretchedAtPaint(b, c.Shown, transparent));
    }
  }
}

TEST(StretchedPictureTest, IsMadeAgainOnlyWhenSizeMaskOrPictureChanged) {
  struct THolder : TImage {
    using TImage::TImage;
  } holder;
  holder.SetPicture(Speckled(300, 200));
  ui::TStretchedPicture stretched;
  const qint64 first = stretched.For(holder, {60, 40}, true).cacheKey();
  const TImage& reading = holder;
  EXPECT_NE(reading.Picture(), nullptr);
  EXPECT_EQ(stretched.For(holder, {60, 40}, true).cacheKey(), first) << "nothing changed";

  struct {
    const char* Name;
    QSize Size;
    bool Transparent;
    void (*Change)(THolder&);
  } const changes[] = {
      {"another size", {61, 40}, true, [](THolder&) {}},
      {"masking off", {61, 40}, false, [](THolder&) {}},
      {"a new picture", {61, 40}, false, [](THolder& h) { h.SetPicture(Speckled(20, 20)); }},
      {"drawn on", {61, 40}, false, [](THolder& h) { h.Canvas().FillRect({0, 0, 5, 5}); }},
      {"handed out for writing", {61, 40}, false, [](THolder& h) { h.Picture()->SetPixel(0, 0, 0x0000FF); }},
  };
  qint64 before = first;
  for (const auto& c : changes) {
    SCOPED_TRACE(c.Name);
    c.Change(holder);
    const QImage& made = stretched.For(holder, c.Size, c.Transparent);
    EXPECT_NE(made.cacheKey(), before);
    EXPECT_EQ(made, ui::StretchPicture(*reading.Picture(), c.Size, c.Transparent));
    before = made.cacheKey();
  }
  holder.ClearPicture();
  EXPECT_TRUE(stretched.For(holder, {61, 40}, false).isNull());
}

}  // namespace

// The default skin's labels against the panels they are drawn on: each
// label's glyphs, in the skin's font, inside its command's area and its
// frame, a pixel clear of the frame line and of every picture the window
// lays over the panel; each frame line whole, nothing laid over it.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "mainwin/SkinLayout.h"
#include "resources/SkinLabels.h"

namespace {

using skin_labels::TLabel;

// The box the label's glyphs cover as drawn.
QRect InkBox(const TLabel& label, QSize picture) {
  QImage image(picture, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  {
    QPainter p(&image);
    p.setPen(Qt::black);
    skin_labels::DrawText(p, label);
  }
  QRect ink;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) > 0) ink |= QRect(x, y, 1, 1);
  return ink;
}

// The four one-pixel lines of a frame.
std::vector<QRect> FrameLines(const QRect& f) {
  return {{f.left(), f.top(), f.width(), 1}, {f.left(), f.bottom(), f.width(), 1},
          {f.left(), f.top(), 1, f.height()}, {f.right(), f.top(), 1, f.height()}};
}

QSize PictureSize(const char* file) {
  for (const skin::TPicture& pic : skin::kPictures)
    if (std::string(pic.File) == file) return {pic.Width, pic.Height};
  return {};
}

std::string Show(const QRect& r) {
  return "(" + std::to_string(r.left()) + ", " + std::to_string(r.top()) + ") to (" + std::to_string(r.right()) +
         ", " + std::to_string(r.bottom()) + ")";
}

TEST(SkinLabels, EveryLabelShowsWholeInsideItsAreaAndFrame) {
  ASSERT_EQ(skin_labels::Faces().size(), 4u);
  for (const skin_labels::TFace& face : skin_labels::Faces()) {
    const QSize size = PictureSize(face.File);
    ASSERT_FALSE(size.isEmpty()) << face.File;
    for (const TLabel& label : face.Labels) {
      SCOPED_TRACE(std::string(face.File) + " \"" + label.Text.toStdString() + "\"");
      EXPECT_TRUE(QRect(QPoint(0, 0), size).contains(label.Frame)) << "frame " << Show(label.Frame);
      for (const QRect& line : FrameLines(label.Frame))
        for (const QRect& cover : face.Covers)
          EXPECT_FALSE(line.intersects(cover)) << "frame line " << Show(line) << " under " << Show(cover);
      if (label.Text.isEmpty()) continue;
      const QRect ink = InkBox(label, size);
      ASSERT_FALSE(ink.isEmpty());
      const QRect clear = ink.adjusted(-1, -1, 1, 1);
      EXPECT_TRUE(label.Hit.contains(ink)) << "glyphs " << Show(ink) << " outside the area " << Show(label.Hit);
      EXPECT_TRUE(label.Frame.adjusted(1, 1, -1, -1).contains(clear))
          << "glyphs " << Show(ink) << " on or beside the frame " << Show(label.Frame);
      for (const QRect& cover : face.Covers)
        EXPECT_FALSE(clear.intersects(cover)) << "glyphs " << Show(ink) << " under or beside " << Show(cover);
    }
  }
}

}  // namespace

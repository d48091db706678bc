// The default skin as the generator draws it, read back from the files it
// writes: each label's frame line lies where the labels' table puts it,
// whole and in one colour apart from the ground beside it, no other line of
// that colour runs on the panel, and each label's text is inked inside its
// frame.
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "resources/SkinLabels.h"

namespace {

using skin_labels::TFace;
using skin_labels::TLabel;

std::string At(QPoint p) { return "(" + std::to_string(p.x()) + ", " + std::to_string(p.y()) + ")"; }

// The pixels of a frame's four lines.
std::vector<QPoint> FramePixels(const QRect& f) {
  std::vector<QPoint> pixels;
  for (int x = f.left(); x <= f.right(); ++x) pixels.insert(pixels.end(), {{x, f.top()}, {x, f.bottom()}});
  for (int y = f.top() + 1; y < f.bottom(); ++y) pixels.insert(pixels.end(), {{f.left(), y}, {f.right(), y}});
  return pixels;
}

int Lightness(QRgb c) { return qRed(c) + qGreen(c) + qBlue(c); }

class SkinPictures : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(folder->isValid());
    QProcess generator;
    generator.start(ZUMO_SKINGEN, {folder->path()});
    ASSERT_TRUE(generator.waitForFinished(120000));
    ASSERT_EQ(generator.exitCode(), 0) << generator.readAllStandardError().toStdString();
  }
  static void TearDownTestSuite() { folder.reset(); }

  static QImage Picture(const TFace& face) { return QImage(folder->filePath(face.File)); }

  static std::unique_ptr<QTemporaryDir> folder;
};

std::unique_ptr<QTemporaryDir> SkinPictures::folder;

// The frame colour of the face: the one most of its frames' pixels show.
QRgb FrameColour(const QImage& picture, const TFace& face) {
  std::map<QRgb, int> counts;
  for (const TLabel& label : face.Labels)
    for (const QPoint& p : FramePixels(label.Frame)) ++counts[picture.pixel(p)];
  const auto most = std::max_element(counts.begin(), counts.end(),
                                     [](const auto& a, const auto& b) { return a.second < b.second; });
  return most == counts.end() ? 0 : most->first;
}

TEST_F(SkinPictures, FramesAreDrawnWhereTheTablePutsThem) {
  for (const TFace& face : skin_labels::Faces()) {
    SCOPED_TRACE(face.File);
    const QImage picture = Picture(face);
    ASSERT_FALSE(picture.isNull());
    ASSERT_FALSE(face.Labels.empty());
    const QRgb frame = FrameColour(picture, face);
    // The panel's ground at its corner, which no frame touches.
    ASSERT_NE(frame, picture.pixel(0, 0)) << "most frame pixels show the ground: the frames are drawn elsewhere";
    std::set<std::pair<int, int>> onFrames;
    for (const TLabel& label : face.Labels) {
      SCOPED_TRACE("\"" + label.Text.toStdString() + "\"");
      int wrong = 0;
      for (const QPoint& p : FramePixels(label.Frame)) {
        onFrames.insert({p.x(), p.y()});
        if (picture.pixel(p) != frame && ++wrong <= 3) ADD_FAILURE() << "no frame line at " << At(p);
      }
      // The ground one pixel inside the frame's corners, where no text goes.
      const QRect inside = label.Frame.adjusted(1, 1, -1, -1);
      for (const QPoint& p : {inside.topLeft(), inside.topRight(), inside.bottomLeft(), inside.bottomRight()})
        EXPECT_NE(picture.pixel(p), frame) << "the frame colour inside the frame at " << At(p);
    }
    // Off the frames the colour shows only round the pictures the window
    // lays over the panel (the play bar's outline), never along a hit area.
    int stray = 0;
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x) {
        if (picture.pixel(x, y) != frame || onFrames.count({x, y})) continue;
        bool byCover = false;
        for (const QRect& cover : face.Covers) byCover = byCover || cover.adjusted(-1, -1, 1, 1).contains(x, y);
        if (!byCover && ++stray <= 3) ADD_FAILURE() << "a line of the frame colour off every frame at " << At({x, y});
      }
  }
}

TEST_F(SkinPictures, EveryLabelIsInkedInsideItsFrame) {
  for (const TFace& face : skin_labels::Faces()) {
    SCOPED_TRACE(face.File);
    const QImage picture = Picture(face);
    ASSERT_FALSE(picture.isNull());
    const int frameLightness = Lightness(FrameColour(picture, face));
    for (const TLabel& label : face.Labels) {
      if (label.Text.isEmpty()) continue;
      SCOPED_TRACE("\"" + label.Text.toStdString() + "\"");
      // Text is darker than the frame line; count it inside the frame.
      int ink = 0;
      const QRect inside = label.Frame.adjusted(1, 1, -1, -1);
      for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) ink += Lightness(picture.pixel(x, y)) < frameLightness;
      EXPECT_GE(ink, 2 * label.Text.size()) << "dark pixels inside the frame";
    }
  }
}

}  // namespace

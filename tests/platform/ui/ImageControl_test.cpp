// The image control shows its holder's picture the right way up, stretched
// or with its transparent colour left out, and reports the mouse.
#include <gtest/gtest.h>

#include <QTest>

#include "platform/ui/Form.h"
#include "platform/ui/ImageControl.h"
#include "tests/platform/ui/QuickClicks.h"

namespace {

// A picture whose top-left quarter is red, the rest blue, the bottom row green.
TBitmap TestPicture(int w, int h) {
  // For 20×10 the red quarter is x < 10, y < 5. The last row is green, and that test runs first,
  // so it overrides red and blue.
  TBitmap bitmap(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      bitmap.SetPixel(x, y, y == h - 1 ? RGB(0, 255, 0) : (x < w / 2 && y < h / 2) ? RGB(255, 0, 0) : RGB(0, 0, 255));
  return bitmap;
}

// Masks out alpha so that comparisons are against plain 0xRRGGBB.
QRgb At(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

TEST(ImageControlTest, ShowsThePictureTopRowFirst) {
  ui::TForm form;
  form.resize(100, 100);
  auto* image = new ui::TImageControl(&form, 20, 10);
  form.setStyleSheet("background: white");
  image->SetPicture(TestPicture(20, 10));
  const QImage shown = image->grab().toImage();
  // Red at the top-left and green on the bottom row show that the picture is not drawn flipped.
  // The holder's own image agrees.
  EXPECT_EQ(At(shown, 0, 0), 0xFF0000u);
  EXPECT_EQ(At(shown, 15, 2), 0x0000FFu);
  EXPECT_EQ(At(shown, 3, 9), 0x00FF00u);
  EXPECT_EQ(At(ui::ToQImage(*image->Picture()), 3, 9), 0x00FF00u);
}

TEST(ImageControlTest, StretchFillsTheControl) {
  ui::TForm form;
  auto* image = new ui::TImageControl(&form, 40, 20);
  image->Stretch = true;
  image->SetPicture(TestPicture(20, 10));
  const QImage shown = image->grab().toImage();
  // The 20×10 picture is doubled to 40×20, so the shown (18,8) comes from (9,4), which is red.
  // (30,8) comes from (15,4), blue, and (5,19) comes from (2,9), the green bottom row.
  EXPECT_EQ(At(shown, 18, 8), 0xFF0000u);
  EXPECT_EQ(At(shown, 30, 8), 0x0000FFu);
  EXPECT_EQ(At(shown, 5, 19), 0x00FF00u);
}

TEST(ImageControlTest, TransparentColourShowsWhatIsBelow) {
  ui::TForm form;
  form.setAutoFillBackground(true);
  QPalette palette = form.palette();
  palette.setColor(QPalette::Window, Qt::white);
  form.setPalette(palette);
  auto* image = new ui::TImageControl(&form, 20, 10);
  TBitmap picture = TestPicture(20, 10);
  picture.Transparent = true;  // automatic: the bottom-left pixel's colour, green
  image->SetPicture(picture);
  image->Transparent = true;
  // Grabs the form rather than the control, so the white background shows through where green was
  // left out.
  const QImage shown = form.grab(QRect(0, 0, 20, 10)).toImage();
  EXPECT_EQ(At(shown, 3, 9), 0xFFFFFFu);
  EXPECT_EQ(At(shown, 0, 0), 0xFF0000u);
}

TEST(ImageControlTest, CanvasDrawsOnTheHoldersPicture) {
  ui::TForm form;
  auto* image = new ui::TImageControl(&form);
  image->SetBounds(5, 5, 30, 12);
  EXPECT_EQ(image->Width(), 30);
  EXPECT_EQ(image->Height(), 12);
  // Asking for the canvas gives the control a picture the size of its bounds, 30×12.
  image->Canvas();
  ASSERT_NE(image->Picture(), nullptr);
  EXPECT_EQ(image->Picture()->Width(), 30);
  EXPECT_EQ(image->Picture()->Height(), 12);
}

TEST(ImageControlTest, MouseEventsAndClick) {
  ui::TForm form;
  form.resize(100, 100);
  auto* image = new ui::TImageControl(&form, 50, 50);
  std::vector<std::string> events;
  image->OnMouseDown = [&](QObject*, ui::TMouseButton b, ui::TShiftState, int x, int y) {
    events.push_back("down " + std::to_string(int(b)) + " " + std::to_string(x) + "," + std::to_string(y));
  };
  image->OnMouseUp = [&](QObject*, ui::TMouseButton, ui::TShiftState, int x, int y) {
    events.push_back("up " + std::to_string(x) + "," + std::to_string(y));
  };
  image->OnClick = [&](QObject* sender) { events.push_back(sender == image ? "click" : "click?"); };
  form.Show();
  QTest::mouseClick(image, Qt::LeftButton, {}, QPoint(7, 9));
  QTest::mouseClick(image, Qt::RightButton, {}, QPoint(1, 2));
  // A left click gives a press, then the click, then the release. A right click (button 1) runs no
  // click.
  EXPECT_EQ(events, (std::vector<std::string>{"down 0 7,9", "click", "up 7,9", "down 1 1,2", "up 1,2"}));
  form.hide();
}

// The second of two quick clicks is a press and a click of its own, its
// press marked as a double click's.
TEST(ImageControlTest, QuickSecondClickIsAPressToo) {
  ui::TForm form;
  form.resize(100, 100);
  auto* image = new ui::TImageControl(&form, 50, 50);
  std::vector<std::string> events;
  image->OnMouseDown = [&](QObject*, ui::TMouseButton b, ui::TShiftState shift, int x, int y) {
    events.push_back("down " + std::to_string(int(b)) + " " + std::to_string(x) + "," + std::to_string(y) +
                     ((shift & ui::ssDouble) ? " double" : "") + ((shift & ui::ssLeft) ? " left" : ""));
  };
  image->OnMouseUp = [&](QObject*, ui::TMouseButton, ui::TShiftState shift, int, int) {
    events.push_back((shift & ui::ssDouble) ? "up double" : "up");
  };
  image->OnClick = [&](QObject*) { events.push_back("click"); };
  form.Show();
  uitest::QuickClicks(image, QPoint(4, 6));
  // The second press carries ssDouble along with ssLeft, but its release does not. Each press is
  // followed by its own click.
  EXPECT_EQ(events, (std::vector<std::string>{"down 0 4,6 left", "click", "up", "down 0 4,6 double left", "click",
                                              "up"}));
  form.hide();
}

}  // namespace

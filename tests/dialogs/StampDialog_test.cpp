// The stamp chooser: thumbnail and preview sizes, the rows of thumbnails,
// the size commands and their limits, the quarter turns of a taken stamp,
// the hot areas, the listing of the stamp folder and the override file.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include "ModalScript.h"
#include "StoreFixture.h"
#include "dialogs/StampDialog.h"
#include "dialogs/StampLayout.h"
#include "engine/SettingsStore.h"
#include "tests/support/HostileFiles.h"

namespace {

constexpr TColor kCorner = 0x0000FF;  // marks the stamp's top-left pixel

class StampDlgTest : public StoreFixture {
 public:
  void SetUp() override {
    StoreFixture::SetUp();
    skin = folder + "Skin/";
    stamps = folder + "Stamp/";
    mkdir(skin.c_str(), 0755);
    mkdir(stamps.c_str(), 0755);
    WriteFace(skin, clWhite);
    RegWriteString("Skin_Path", skin);
    RegWriteString("Stamp_Path", stamps);
  }
  static void WriteFace(const std::string& dir, TColor color) {
    TBitmap face(488, 427);
    face.SetPixel(0, 0, color);
    face.SaveToFile(dir + "S_Gnd.bmp");
  }
  // A w x h stamp, grey with its top-left pixel marked.
  void WriteStamp(const std::string& name, int w, int h) {
    TBitmap b(w, h);
    b.Canvas().Brush.Color = 0x808080;
    b.Canvas().FillRect({0, 0, w, h});
    b.SetPixel(0, 0, kCorner);
    b.SaveToFile(stamps + name);
  }
  std::unique_ptr<TStampDlg> Make() { return std::make_unique<TStampDlg>(nullptr, folder); }
  static QRect Box(const QWidget* w) { return w->geometry(); }
  static const TStampImage& Stamp(const QWidget* w) { return *qobject_cast<const TStampImage*>(w); }
  static void Press(TStampDlg& d, stamp_layout::TCommand command) {
    for (const auto& a : stamp_layout::kHotAreas)
      if (a.Command == command) d.FormMouseUp(Qt::LeftButton, a.Left, a.Top);
  }

  std::string skin, stamps;
};

TEST_F(StampDlgTest, ThumbnailAndPreviewKeepTheStampsShapeInSinglePrecision) {
  struct {
    int W, H;
    QSize Thumbnail, Preview;
  } const cases[] = {
      {100, 40, {50, 20}, {40, 16}},
      {40, 100, {20, 50}, {16, 40}},
      {7, 7, {49, 50}, {40, 40}},  // 50/7 in single precision times 7 is just below 50
      {3, 3, {49, 50}, {39, 40}},
      {300, 300, {50, 50}, {40, 40}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.W << " x " << c.H);
    for (const std::string& name : ListStampFiles(stamps)) unlink((stamps + name).c_str());
    WriteStamp("s.bmp", c.W, c.H);
    auto d = Make();
    d->FormActivate();
    ASSERT_EQ(d->FThumbnails.size(), 1u);
    EXPECT_EQ(Box(d->FThumbnails[0]), QRect(QPoint(4, 4), c.Thumbnail));
    ASSERT_NE(d->FPreview, nullptr);
    EXPECT_EQ(Box(d->FPreview), QRect(QPoint(8, 8), c.Preview));
    EXPECT_EQ(Stamp(d->FPreview).StampWidth(), c.W);
  }
}

TEST_F(StampDlgTest, SixThumbnailsFillARowAndTheSeventhStartsBelowTheTallest) {
  for (int i = 0; i < 7; ++i) WriteStamp("s" + std::to_string(i) + ".bmp", 100, i == 2 ? 80 : 40);
  auto d = Make();
  d->FormActivate();
  ASSERT_EQ(d->FThumbnails.size(), 7u);
  const int xs[6] = {4, 60, 116, 172, 228, 284};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Box(d->FThumbnails[i]).topLeft(), QPoint(xs[i], 4)) << i;
  EXPECT_EQ(Box(d->FThumbnails[2]).height(), 40);
  EXPECT_EQ(Box(d->FThumbnails[6]).topLeft(), QPoint(4, 4 + 40 + 6));
  // The first thumbnail became the preview; clicking another replaces it.
  EXPECT_EQ(Stamp(d->FPreview).StampHeight(), 40);
  d->SelectStamp(d->FThumbnails[2]);
  EXPECT_EQ(Stamp(d->FPreview).StampHeight(), 80);
  EXPECT_EQ(d->ScrollBox2->widget()->findChildren<ui::TImageControl*>().size(), 1u);
}

// Rows that overrun the thumbnail box bring the vertical bar only: the rows
// keep to the width left beside it, so the box never scrolls sideways, from
// the first showing on; the bar reaches the last row.
TEST_F(StampDlgTest, RowsBeyondTheBoxScrollDownButNeverSideways) {
  for (int i = 0; i < 20; ++i) WriteStamp("s" + std::to_string(i) + ".bmp", 50, 50);
  auto d = Make();
  for (int showing = 0; showing < 2; ++showing) {
    SCOPED_TRACE(showing);
    RunModal(*d, [&] {
      QApplication::processEvents();
      const QScrollArea& box = *d->ScrollBox1;
      EXPECT_TRUE(box.verticalScrollBar()->isVisible());
      EXPECT_FALSE(box.horizontalScrollBar()->isVisible());
      EXPECT_EQ(box.horizontalScrollBar()->maximum(), 0);
      const int lastBottom = Box(d->FThumbnails.back()).bottom() + 1;
      EXPECT_GE(box.verticalScrollBar()->maximum() + box.viewport()->height(), lastBottom);
      d->Close();
    });
  }
  // One row fits: no bar at all.
  for (int i = 6; i < 20; ++i) unlink((stamps + "s" + std::to_string(i) + ".bmp").c_str());
  RunModal(*d, [&] {
    QApplication::processEvents();
    EXPECT_FALSE(d->ScrollBox1->verticalScrollBar()->isVisible());
    EXPECT_FALSE(d->ScrollBox1->horizontalScrollBar()->isVisible());
    d->Close();
  });
}

TEST_F(StampDlgTest, SizeCommandsStopAt150And20) {
  WriteStamp("s.bmp", 100, 40);
  auto d = Make();
  d->FormActivate();
  for (int i = 0; i < 20; ++i) Press(*d, stamp_layout::kBigger);
  EXPECT_EQ(d->FPreviewSize, 150);
  EXPECT_EQ(Box(d->FPreview).size(), QSize(150, 60));
  Press(*d, stamp_layout::kSmaller);
  EXPECT_EQ(d->FPreviewSize, 140);
  for (int i = 0; i < 20; ++i) Press(*d, stamp_layout::kSmaller);
  EXPECT_EQ(d->FPreviewSize, 20);
  EXPECT_EQ(Box(d->FPreview).size(), QSize(20, 8));
}

TEST_F(StampDlgTest, HotAreasIncludeTheirBoundsAndNothingElseAnswers) {
  struct {
    int X, Y;
    int Size;  // FPreviewSize afterwards, from 40
  } const cases[] = {
      {389, 320, 50}, {478, 357, 50}, {389, 358, 30}, {478, 395, 30},
      {388, 330, 40}, {479, 330, 40}, {430, 319, 40}, {430, 396, 40}, {100, 100, 40},
  };
  for (const auto& c : cases) {
    auto d = Make();
    d->FormMouseUp(Qt::RightButton, c.X, c.Y);  // any button
    EXPECT_EQ(d->FPreviewSize, c.Size) << c.X << ", " << c.Y;
  }
}

TEST_F(StampDlgTest, TurnButtonCyclesAndTheTurnIsAppliedOnlyWhenTaken) {
  auto d = Make();
  TBitmap* pictures[4] = {d->Image1->Picture(), d->Image2->Picture(), d->Image3->Picture(), d->Image4->Picture()};
  for (TBitmap* p : pictures) EXPECT_EQ(p->Width(), 80);
  const int expected[5] = {0, 1, 2, 3, 0};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(d->FRotation, expected[i]);
    const TBitmap& shown = *d->ImageStamp->Picture();
    EXPECT_EQ(std::vector<std::uint8_t>(shown.Bits(), shown.Bits() + shown.ImageSize()),
              std::vector<std::uint8_t>(pictures[expected[i]]->Bits(),
                                        pictures[expected[i]]->Bits() + pictures[expected[i]]->ImageSize()));
    d->ImageStampClick(d->ImageStamp);
  }
  EXPECT_EQ(d->FResult, nullptr);
}

TEST_F(StampDlgTest, TakenStampIsTurnedAtFullResolutionWithTheScreenSizeSwapped) {
  struct {
    int Turns;
    int ChosenW, ChosenH;
    float ResultW, ResultH;
    TPoint Corner;  // where the top-left pixel lands
  } const cases[] = {
      {0, 100, 40, 40, 16, {0, 0}},
      {1, 40, 100, 16, 40, {0, 99}},  // to the left: the top edge becomes the left edge
      {2, 100, 40, 40, 16, {99, 39}},
      {3, 40, 100, 16, 40, {39, 0}},
  };
  WriteStamp("s.bmp", 100, 40);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Turns);
    auto d = Make();
    d->FormActivate();
    for (int i = 0; i < c.Turns; ++i) d->ImageStampClick(d->ImageStamp);
    d->ChooseStamp(d->FPreview);
    ASSERT_EQ(d->FResult, d->FChosen.get());
    EXPECT_EQ(d->FChosen->Width(), c.ChosenW);
    EXPECT_EQ(d->FChosen->Height(), c.ChosenH);
    EXPECT_EQ(d->FResultWidth, c.ResultW);
    EXPECT_EQ(d->FResultHeight, c.ResultH);
    EXPECT_EQ(d->FChosen->Pixel(c.Corner.x, c.Corner.y), kCorner);
  }
}

TEST_F(StampDlgTest, TakingInAModalRunClosesItAndTakingWithoutPreviewDoesNothing) {
  auto d = Make();
  // An empty stamp folder: no preview, so the take area leaves the dialog open.
  RunModal(*d, [&] {
    Press(*d, stamp_layout::kTake);
    EXPECT_TRUE(d->InModalRun());
    Press(*d, stamp_layout::kCancel);
  });
  EXPECT_EQ(d->FResult, nullptr);
  WriteStamp("s.bmp", 100, 40);
  RunModal(*d, [&] { Press(*d, stamp_layout::kTake); });
  EXPECT_EQ(d->FResult, d->FChosen.get());
  EXPECT_EQ(d->FResultWidth, 40.0f);
  // Size and turn survive to the next showing; the thumbnails are made anew.
  d->FResult = nullptr;
  Press(*d, stamp_layout::kBigger);
  RunModal(*d, [&] {
    EXPECT_EQ(d->FThumbnails.size(), 1u);
    d->ChooseStamp(d->FPreview);
  });
  EXPECT_EQ(d->FResultWidth, 50.0f);
}

namespace {

// A stamp as the chooser has always drawn it, from the whole picture: each
// shown pixel the rounded mean of the samples at a quarter and three
// quarters of the area it covers, across and down.
QImage SampledWhole(const TBitmap& b, QSize size) {
  QImage image(size, QImage::Format_RGB32);
  auto at = [](int i, int half, int from, int to) {
    return std::min(from - 1, int((std::int64_t(4 * i + 1 + 2 * half) * from) / (4 * std::int64_t(to))));
  };
  for (int y = 0; y < size.height(); ++y)
    for (int x = 0; x < size.width(); ++x) {
      int sum[3] = {};
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
          const TColor c = b.Pixel(at(x, dx, b.Width(), size.width()), at(y, dy, b.Height(), size.height()));
          sum[0] += GetRValue(c), sum[1] += GetGValue(c), sum[2] += GetBValue(c);
        }
      image.setPixel(x, y, qRgb((sum[0] + 2) / 4, (sum[1] + 2) / 4, (sum[2] + 2) / 4));
    }
  return image;
}

// What the screen shows of an image.
QImage Drawn(QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_RGB32); }

// Colours that change at every pixel, so a sample one pixel off shows.
TBitmap Noise(int w, int h, unsigned seed) {
  TBitmap b(w, h);
  for (int y = 0; y < h; ++y) {
    std::uint8_t* p = b.ScanLine(y);
    for (int i = 0; i < 3 * w; ++i) p[i] = std::uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
  }
  return b;
}

}  // namespace

// The thumbnails and the preview at every size show the pixels the chooser
// drew when it held each stamp whole; now it holds none of them whole
// until one is taken.
TEST_F(StampDlgTest, ShowsWhatTheWholePictureShowsWithoutHoldingIt) {
  const struct {
    const char* Name;
    int W, H;
  } cases[] = {
      {"a-sheet.bmp", 4096, 2872}, {"b-odd.bmp", 101, 77}, {"c-thin.bmp", 3, 97},
      {"d-strip.bmp", 203, 2},     {"e-dot.bmp", 1, 1},    {"f-small.bmp", 30, 45},
  };
  std::vector<TBitmap> wholes;
  for (const auto& c : cases) {
    wholes.push_back(Noise(c.W, c.H, unsigned(c.W * 7 + c.H)));
    wholes.back().SaveToFile(stamps + c.Name);
  }
  auto d = Make();
  d->resize(488, 427);
  d->FormActivate();
  ASSERT_EQ(d->FThumbnails.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].Name);
    ui::TImageControl* thumbnail = d->FThumbnails[i];
    EXPECT_TRUE(!thumbnail->Picture() || thumbnail->Picture()->Empty());
    if (thumbnail->width() > 0 && thumbnail->height() > 0) {
      EXPECT_EQ(Drawn(thumbnail), SampledWhole(wholes[i], thumbnail->size()));
    }
    d->SelectStamp(thumbnail);
    // Every preview size, from the smallest up.
    for (int k = 0; k < 14; ++k) Press(*d, stamp_layout::kSmaller);
    for (int k = 0; k < 14; ++k) {
      SCOPED_TRACE(d->FPreviewSize);
      EXPECT_TRUE(!d->FPreview->Picture() || d->FPreview->Picture()->Empty());
      if (d->FPreview->width() > 0 && d->FPreview->height() > 0) {
        EXPECT_EQ(Drawn(d->FPreview), SampledWhole(wholes[i], d->FPreview->size()));
      }
      Press(*d, stamp_layout::kBigger);
    }
  }
  EXPECT_TRUE(d->FChosen->Empty());
  d->SelectStamp(d->FThumbnails[0]);
  d->ChooseStamp(d->FPreview);
  ASSERT_EQ(d->FResult, d->FChosen.get());
  EXPECT_EQ(std::memcmp(d->FChosen->Bits(), wholes[0].Bits(), wholes[0].ImageSize()), 0);
}

// A thumbnail is made once for each state of its file: a later showing
// takes the kept one while the file's identity stays, and reads a file that
// changed.
TEST_F(StampDlgTest, ThumbnailsAreMadeAgainOnlyForChangedFiles) {
  auto write = [&](TColor colour, int w) {
    TBitmap b(w, 40);
    b.Canvas().Brush.Color = colour;
    b.Canvas().FillRect({0, 0, w, 40});
    b.SaveToFile(stamps + "s.bmp");
  };
  auto setTime = [&](long seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (stamps + "s.bmp").c_str(), times, 0), 0);
  };
  auto shownColour = [](ui::TImageControl* image) {
    const QRgb p = Drawn(image).pixel(2, 2);
    return RGB(qRed(p), qGreen(p), qBlue(p));
  };
  write(kCorner, 100);
  setTime(1000000000);
  auto d = Make();
  d->FormActivate();
  ASSERT_EQ(d->FThumbnails.size(), 1u);
  EXPECT_EQ(shownColour(d->FThumbnails[0]), kCorner);
  // The same bytes' length and time: kept, so the new colour does not show.
  write(0x00FF00, 100);
  setTime(1000000000);
  d->FormActivate();
  EXPECT_EQ(shownColour(d->FThumbnails[0]), kCorner);
  // A new time: read again.
  setTime(1000000001);
  d->FormActivate();
  EXPECT_EQ(shownColour(d->FThumbnails[0]), TColor(0x00FF00));
  // A new length at the old time: read again, in its new shape.
  write(0xFF0000, 50);
  setTime(1000000000);
  d->FormActivate();
  EXPECT_EQ(shownColour(d->FThumbnails[0]), TColor(0xFF0000));
  EXPECT_EQ(Box(d->FThumbnails[0]).size(), QSize(50, 40));
}

TEST_F(StampDlgTest, ListingTakesRegularBmpFilesInNameOrder) {
  for (const char* name : {"b.BMP", "a.bmp", "A.bmp", "C.Bmp", "d.bmp.txt", "A.bmp~"}) WriteStamp(name, 10, 10);
  mkdir((stamps + "e.bmp").c_str(), 0755);
  ASSERT_EQ(symlink((stamps + "a.bmp").c_str(), (stamps + "f.bmp").c_str()), 0);
  ASSERT_EQ(symlink((stamps + "gone").c_str(), (stamps + "g.bmp").c_str()), 0);
  ASSERT_EQ(mkfifo((stamps + "h.bmp").c_str(), 0644), 0);
  const std::vector<std::string> expected = {"A.bmp", "a.bmp", "b.BMP", "C.Bmp", "f.bmp"};
  EXPECT_EQ(ListStampFiles(stamps), expected);
  EXPECT_TRUE(ListStampFiles(folder + "missing/").empty());
  auto d = Make();
  d->FormActivate();
  EXPECT_EQ(d->FThumbnails.size(), expected.size());
}

TEST_F(StampDlgTest, UnreadablePictureEndsTheListingAndKeepsTheThumbnailsBefore) {
  WriteStamp("a.bmp", 10, 10);
  std::ofstream(stamps + "b.bmp") << "not a picture";
  WriteStamp("c.bmp", 10, 10);
  auto d = Make();
  EXPECT_THROW(d->FormActivate(), EPictureError);
  EXPECT_EQ(d->FThumbnails.size(), 1u);
  // An emptied folder gives no thumbnails; the preview stays.
  for (const char* name : {"a.bmp", "b.bmp", "c.bmp"}) unlink((stamps + name).c_str());
  ui::TImageControl* preview = d->FPreview;
  d->FormActivate();
  EXPECT_TRUE(d->FThumbnails.empty());
  EXPECT_EQ(d->FPreview, preview);
}

TEST_F(StampDlgTest, MissingFaceFailsTheConstruction) {
  unlink((skin + "S_Gnd.bmp").c_str());
  try {
    Make();
    FAIL() << "no error";
  } catch (const EPictureError& e) {
    EXPECT_NE(std::string(e.what()).find("S_Gnd.bmp"), std::string::npos) << e.what();
  }
}

TEST_F(StampDlgTest, OverrideFileRedirectsTheFolders) {
  const std::string other = folder + "other/";
  mkdir(other.c_str(), 0755);
  WriteFace(other, 0x00FF00);
  const std::string longValue = "/x" + std::string(85, 'y');  // 87 characters after "Path_Stamp "
  struct {
    const char* Name;
    std::string Text;
    std::string Skin, Stamp;  // stored afterwards
    bool FaceFromOther;
  } const cases[] = {
      {"skin folder", "[Zumo3 Option]\nPath_Skin " + other + "\n", other, stamps, true},
      {"lines ending in CR LF", "[Zumo3 Option]\r\nPath_Stamp /s/\r\nPath_Skin " + other + "\r\n", other, "/s/", true},
      {"wrong first line", "[Zumo3 Options]\nPath_Skin " + other + "\n", skin, stamps, false},
      {"unknown keys and empty values", "[Zumo3 Option]\nColour red\nPath_Stamp\nPath_Stamp \n  \n", skin, stamps,
       false},
      {"spaces kept", "[Zumo3 Option]\nPath_Stamp  /s/ \n", skin, " /s/ ", false},
      {"long line read in pieces", "[Zumo3 Option]\nPath_Stamp " + longValue + "Path_Stamp /t/\n", skin, "/t/", false},
      {"long value cut", "[Zumo3 Option]\nPath_Stamp " + longValue + "zz\n", skin, longValue, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    RegWriteString("Skin_Path", skin);
    RegWriteString("Stamp_Path", stamps);
    std::ofstream(folder + "Zumo3.ini", std::ios::binary | std::ios::trunc) << c.Text;
    auto d = Make();
    EXPECT_EQ(RegReadString("Skin_Path", ""), c.Skin);
    EXPECT_EQ(RegReadString("Stamp_Path", ""), c.Stamp);
    EXPECT_EQ(d->FSkinPath, c.Skin);
    EXPECT_EQ(d->FSkinPicture->Pixel(0, 0), c.FaceFromOther ? 0x00FF00u : clWhite);
  }
  // A second space belongs to the folder, which then holds no face.
  std::ofstream(folder + "Zumo3.ini", std::ios::binary | std::ios::trunc)
      << "[Zumo3 Option]\nPath_Skin  " << other << "\n";
  EXPECT_THROW(Make(), EPictureError);
  EXPECT_EQ(RegReadString("Skin_Path", ""), " " + other);
}

// A FIFO at the override file's name is no override file: read as none, at
// once.
TEST_F(StampDlgTest, FifoAtTheOverrideFileIsIgnoredWithoutBlocking) {
  RegWriteString("Skin_Path", skin);
  hostile::TFifo fifo(folder + "Zumo3.ini");
  ASSERT_TRUE(fifo.Made());
  auto d = Make();
  EXPECT_EQ(d->FSkinPath, skin);
  EXPECT_EQ(RegReadString("Skin_Path", ""), skin);
  EXPECT_FALSE(fifo.Blocked());
}

}  // namespace

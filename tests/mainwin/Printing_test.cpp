// The sheet printed through a PDF printer and read back with pdftoppm: the
// page's shape at each print scale, the paper upright or turned, the strip
// beside it, every layer and item kind, and bands that leave no seam.
#include <QImage>
#include <QPageSize>
#include <QPrinter>
#include <cstdlib>

#include "platform/ui/Printer.h"
#include "tests/mainwin/PaperViewKit.h"

namespace {

using namespace viewtest;

constexpr TColor kGreen = 0x00A000;
constexpr TColor kTile = 0x3070C0;
constexpr TColor kRed = 0x0000FF;

TColor ColorOf(QRgb p) { return RGB(std::uint8_t(qRed(p)), std::uint8_t(qGreen(p)), std::uint8_t(qBlue(p))); }

// The PDF reader's colour conversion moves channels by a step or two.
bool Near(TColor a, TColor b) {
  auto close = [](int x, int y) { return std::abs(x - y) <= 3; };
  return close(GetRValue(a), GetRValue(b)) && close(GetGValue(a), GetGValue(b)) && close(GetBValue(a), GetBValue(b));
}

::testing::AssertionResult At(const QImage& r, int x, int y, TColor expected) {
  const TColor c = ColorOf(r.pixel(x, y));
  if (Near(c, expected)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << std::hex << c << ", not "
                                       << expected;
}

class Printing : public TViewFixture {
 protected:
  void SetUp() override {
    TViewFixture::SetUp();
    pdf = env->Root + "page.pdf";
  }
  // The next print goes to pdf on a page of the given inches at 600 dpi,
  // without margins.
  void Page(double widthInches, double heightInches) {
    env->Dialogs->PrintAnswers.push_back(true);
    env->Dialogs->OnPrinter = [this, widthInches, heightInches](QPrinter& p) {
      p.setOutputFormat(QPrinter::PdfFormat);
      p.setOutputFileName(QString::fromStdString(pdf));
      p.setResolution(600);
      p.setPageSize(QPageSize(QSizeF(widthInches, heightInches), QPageSize::Inch, "test", QPageSize::ExactMatch));
      p.setPageMargins(QMarginsF(0, 0, 0, 0));
    };
  }
  void Print(double widthInches, double heightInches, float scale = 1.0f) {
    A::FPrintScale(*w) = scale;
    Page(widthInches, heightInches);
    w->PrintPicExecute(nullptr);
  }
  // The printed page at dpi, or the part of it given in pixels at that dpi.
  // Smooth: with the reader's anti-aliasing, which shows seams between
  // pictures that meet inside a pixel.
  QImage Raster(int dpi, QRect crop = {}, bool smooth = false) {
    std::string cmd = std::string("pdftoppm -q -singlefile -png ") + (smooth ? "" : "-aa no -aaVector no ") + "-r " +
                      std::to_string(dpi);
    if (!crop.isNull())
      cmd += " -x " + std::to_string(crop.x()) + " -y " + std::to_string(crop.y()) + " -W " +
             std::to_string(crop.width()) + " -H " + std::to_string(crop.height());
    cmd += " '" + pdf + "' '" + env->Root + "raster'";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    QImage image(QString::fromStdString(env->Root + "raster.png"));
    EXPECT_FALSE(image.isNull());
    return image;
  }
  int Pages() {
    const std::string cmd = "pdfinfo '" + pdf + "' | grep -q '^Pages: *1$'";
    return std::system(cmd.c_str()) == 0 ? 1 : 0;
  }
  void Background(std::unique_ptr<TBitmap> picture, int kind, int mode = 0) {
    A::FBackImage(*w) = std::move(picture);
    A::FBackKind(*w) = kind;
    A::FBackMode(*w) = mode;
  }
  // A masked stamp at paper (10, 10), 60 x 60: red inside a white frame.
  void MaskedStamp() {
    auto b = Solid(30, 30, clWhite);
    b->Canvas().Brush.Color = kRed;
    b->Canvas().FillRect({8, 8, 22, 22});
    Doc().AddStamp2(std::move(b), 10, 10, 60, 60);
  }
  std::string pdf;
};

TEST_F(Printing, LandscapePageUprightWithTheStripBelow) {
  // A centred picture of the paper's size colours exactly the paper.
  Background(Solid(1024, 718, kGreen), 2, 2);
  AddLine(Doc(), 100, 100, 50, 6);
  MaskedStamp();
  ShowAll();
  Print(11, 8);
  EXPECT_EQ(Pages(), 1);
  const QImage r = Raster(60);
  ASSERT_EQ(r.size(), QSize(660, 480));
  // The paper's bottom at 718 / 745 of the page rectangle (4802 device pixels).
  EXPECT_TRUE(At(r, 330, 460, kGreen));
  EXPECT_TRUE(At(r, 330, 466, clWhite));
  EXPECT_TRUE(At(r, 655, 5, kGreen)) << "the paper spans the page's width";
  // The stroke at paper (200, 100); the stamp's red inside, its frame left out.
  EXPECT_TRUE(Dark(ColorOf(r.pixel(129, 64))));
  EXPECT_TRUE(At(r, 26, 26, kRed));
  EXPECT_TRUE(At(r, 8, 8, kGreen));
}

TEST_F(Printing, PortraitPageTurnedWithTheStripBeside) {
  Background(Solid(1024, 718, kGreen), 2, 2);
  AddLine(Doc(), 100, 100, 50, 6);
  MaskedStamp();
  ShowAll();
  Print(8, 11);
  const QImage r = Raster(60);
  ASSERT_EQ(r.size(), QSize(480, 660));
  EXPECT_TRUE(At(r, 460, 330, kGreen));
  EXPECT_TRUE(At(r, 466, 330, clWhite));
  EXPECT_TRUE(At(r, 5, 655, kGreen));
  // Paper (200, 100) lands at target (100, 824): the top edge runs up the
  // page's left edge, the paper's top-left corner at the page's bottom-left.
  EXPECT_TRUE(Dark(ColorOf(r.pixel(64, 531))));
  EXPECT_TRUE(At(r, 26, 634, kRed));
  EXPECT_TRUE(At(r, 8, 652, kGreen));
  EXPECT_TRUE(At(r, 26, 26, kGreen)) << "nothing at the paper's top-right";
}

TEST_F(Printing, TextureCoversTheWholePageOnBothOrientations) {
  Background(Solid(50, 40, kTile), 1);
  for (bool landscape : {true, false}) {
    landscape ? Print(11, 8) : Print(8, 11);
    const QImage r = Raster(30);
    for (int y = 0; y < r.height(); y += 3)
      for (int x = 0; x < r.width(); x += 3) ASSERT_TRUE(At(r, x, y, kTile)) << x << ", " << y;
  }
}

TEST_F(Printing, TextureLargerThanThePageAtTwiceTheScale) {
  // 4096 x 4096, green from column 512 on: at 200 % the surface shows its
  // first 1024 columns, the green from the middle of the page's width.
  auto texture = Solid(4096, 4096, kTile);
  texture->Canvas().Brush.Color = kGreen;
  texture->Canvas().FillRect({512, 0, 4096, 4096});
  Background(std::move(texture), 1);
  Print(11, 8, 2.0f);
  const QImage r = Raster(30);
  ASSERT_EQ(r.size(), QSize(330, 240));
  for (int y : {2, 120, 237})
    for (int x = 2; x < 330; x += 4) {
      if (x < 163) {
        EXPECT_TRUE(At(r, x, y, kTile)) << x << ", " << y;
      } else if (x > 167) {
        EXPECT_TRUE(At(r, x, y, kGreen)) << x << ", " << y;
      }
    }
}

TEST_F(Printing, BandsLeaveNoSeam) {
  // A picture placed full covers the whole page: every pixel of it the same.
  Background(Solid(64, 48, kGreen), 2, 1);
  for (float scale : {1.0f, 1.5f}) {
    Print(11, 8, scale);
    const QImage r = Raster(100, {}, true);
    ASSERT_EQ(r.size(), QSize(1100, 800));
    int off = 0;
    for (int y = 0; y < r.height(); ++y)
      for (int x = 0; x < r.width(); ++x) off += !Near(ColorOf(r.pixel(x, y)), kGreen);
    EXPECT_EQ(off, 0) << scale;
  }
}

TEST_F(Printing, GridLineIsOneTargetPixelAtEveryScale) {
  A::FGridShown(*w) = true;
  // The first vertical line at paper x 11, 4, 6 and 8 surface pixels wide:
  // at every scale the same width on the page, where it lies further in.
  const struct {
    float scale;
    int left;
  } cases[] = {{1.0f, 11}, {1.5f, 16}, {2.0f, 22}};
  for (const auto& c : cases) {
    Print(11, 8, c.scale);
    const QImage r = Raster(600, QRect(0, 2000, 200, 1));
    const double unit = 6600.0 / (1024 * c.scale), centre = c.left * unit, width = int(c.scale * 4) * unit / 4;
    int first = -1, count = 0;
    for (int x = 0; x < r.width(); ++x)
      if (Near(ColorOf(r.pixel(x, 0)), 0xBDBDFF)) {
        if (first < 0) first = x;
        ++count;
      }
    EXPECT_NEAR(count, width, 1.5) << c.scale;
    EXPECT_NEAR(first + count / 2.0, centre, 1.5) << c.scale;
  }
}

TEST_F(Printing, PositionZeroPrintsTheLayersOnly) {
  AddLine(Doc(), 100, 100, 50, 6);
  w->PlayerBar->SetMax(1);
  Doc().FCurrent = nullptr;
  A::FGridShown(*w) = true;
  Print(11, 8);
  const QImage r = Raster(60);
  for (int x = 60; x < 200; ++x) EXPECT_FALSE(Dark(ColorOf(r.pixel(x, 64)))) << x;
  EXPECT_EQ(Doc().GetCurrent(), nullptr);
}

TEST_F(Printing, FillInItsOwnColourAfterOtherColours) {
  TPenReplay2& sample = *A::FSampleDocument(*w);
  AddLine(sample, 100, 300, 50, 8);
  A::FSampleShown(*w) = true;
  AddLine(Doc(), 100, 100, 50, 6, kRed);
  Doc().AddFillCmd(0xC00000, 600, 500);
  ShowAll();
  Print(11, 8);
  const QImage r = Raster(60);
  EXPECT_TRUE(At(r, 400, 300, 0xC00000u));
  EXPECT_TRUE(At(r, 600, 470, 0xC00000u)) << "the strip is part of the white region";
  EXPECT_TRUE(At(r, 129, 64, kRed));
  EXPECT_TRUE(At(r, 129, 193, 0xB0B0FFu)) << "the sample stays pale";
}

TEST_F(Printing, LegalPaperComesOutWholeAtOneScale) {
  Background(Solid(1024, 718, kGreen), 2, 2);
  AddLine(Doc(), 960, 700, 10, 6);  // ends near the paper's bottom-right corner
  ShowAll();
  Print(14, 8.5);
  const QImage r = Raster(50);
  ASSERT_EQ(r.size(), QSize(700, 425));
  // The paper's short side fills the page's height, its width 952.7 / 1100.
  EXPECT_TRUE(At(r, 5, 423, kGreen));
  EXPECT_TRUE(At(r, 600, 200, kGreen));
  EXPECT_TRUE(At(r, 612, 200, clWhite));
  // Items take the background's scale: the stroke's end in the paper's corner.
  EXPECT_TRUE(Dark(ColorOf(r.pixel(585, 414))));
}

TEST_F(Printing, ScaleOfZeroPrintsABlankPage) {
  AddLine(Doc(), 100, 100, 50, 6);
  ShowAll();
  Print(11, 8, 0.0f);
  EXPECT_EQ(Pages(), 1);
  const QImage r = Raster(20);
  for (int y = 0; y < r.height(); ++y)
    for (int x = 0; x < r.width(); ++x) ASSERT_TRUE(At(r, x, y, clWhite));
}

TEST_F(Printing, CancelOrTooLargeASurfacePrintsNothing) {
  env->Dialogs->PrintAnswers.push_back(false);
  w->PrintPicExecute(nullptr);
  ASSERT_EQ(env->Dialogs->Calls.size(), 1u);
  EXPECT_EQ(env->Dialogs->Calls[0].Kind, ui::TDialogCall::Print);
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(pdf)));
  A::FPrintScale(*w) = 100.0f;  // a registry edit of 10000 %
  Page(11, 8);
  EXPECT_THROW(w->PrintPicExecute(nullptr), EGraphicsError);
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(pdf)));
  EXPECT_FALSE(ui::Printer().Printing());
}

TEST_F(Printing, ProgressForLongDocumentsWithItsCaption) {
  TProgressLog log;
  Log(log);
  for (int i = 0; i < 20; ++i) AddLine(Doc(), 100, float(10 + 30 * i), 3);
  ShowAll();
  bool captionSeen = false;
  QObject::connect(w->ProgressBar1, &QProgressBar::valueChanged,
                   [&](int) { captionSeen = captionSeen || w->ProgressMsg->text() == "message 16"; });
  Print(11, 8);
  EXPECT_TRUE(log.Shown());
  ASSERT_EQ(log.steps.size(), 1u + 1u);  // moved at the 16th item, then back to 0
  EXPECT_EQ(log.steps[0].value, 16);
  EXPECT_TRUE(captionSeen);
  EXPECT_TRUE(ProgressAway());
}

}  // namespace

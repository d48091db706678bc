// Stamps on the sheet: taking a stamp from the chooser, following the
// pointer, the recorded item with its work rectangles and update boxes, the
// play position, the view-only rule, white as the only transparent colour,
// the moving stamp scaled once per taking, and cutting the inked part of
// the view into a new stamp file.
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <utility>

#include "dialogs/StampDialog.h"
#include "platform/ui/ImageControl.h"
#include "tests/mainwin/PaperViewKit.h"
#include "tests/support/FullSheet.h"
#include "tests/support/OrdinaryUser.h"

namespace {

using namespace viewtest;

class StampsTest : public TViewFixture {
 protected:
  void SetUp() override {
    TViewFixture::SetUp();
    stamps = env->Root + "Stamp/";
    QDir().mkpath(QString::fromStdString(stamps));
    RegWriteString("Stamp_Path", stamps);
    A::FStampPath(*w) = stamps;
    chooser = std::make_unique<TStampDlg>(nullptr, env->Root);
    StampDlg = chooser.get();
  }
  void TearDown() override {
    chooser.reset();
    TViewFixture::TearDown();
  }

  // Takes the chooser's preview of the one stamp in the folder through the
  // real command: the 100 x 40 picture at the default size is 40 x 16.
  void TakeStamp(const TBitmap& picture) {
    picture.SaveToFile(stamps + "stamp.bmp");
    wintest::WhenModal([this](QWidget*) { chooser->ChooseStamp(chooser->FPreview); });
    w->AddStampExecute(nullptr);
  }
  // Places the stamp with its top-left corner at (x, y) of the paper view.
  void PlaceAt(int x, int y) {
    w->ImgAMouseMove(w->ImgA, 0, x + A::FStampGrabX(*w), y + A::FStampGrabY(*w));
    w->ImgStampClick(w->ImgStamp);
  }
  static void Blacken(TBitmap& b, const TRect& r) {
    b.Canvas().Brush.Color = clBlack;
    b.Canvas().FillRect(r);
  }

  // Fills the sheet with one stroke until it takes no point more: the
  // points added, or -1 when it never refused one.
  std::int64_t FillSheet() {
    const std::int64_t added = fullsheet::FillWhile([this] { return Doc().CanAddPoint(); },
                                                    [this] { Doc().AddPoint(1, 1, 1); }, fullsheet::kMostPoints);
    Doc().AddPoint(1, 1, 0);
    return added;
  }

  static constexpr const char* kFull =
      "The sheet is full: with more strokes or stamps its stroke file could not be opened again. Save it, and go on "
      "in a new sheet.";
  std::string stamps;
  std::unique_ptr<TStampDlg> chooser;
};

TEST_F(StampsTest, StampAtZoomTwoIsRecordedInPaperPixelsAndDrawnInBothViews) {
  A::FZoom(*w) = 2.0f;
  A::FOriginX(*w) = 256.0f;
  A::FOriginY(*w) = 180.0f;
  w->RestorePaper();
  TakeStamp(*Solid(100, 40, 0x0000FF));
  ASSERT_TRUE(A::FPlacingStamp(*w));
  EXPECT_EQ(w->ImgStamp->size(), QSize(40, 16));
  EXPECT_EQ(A::FStampGrabX(*w), 20);
  EXPECT_EQ(A::FStampGrabY(*w), 8);
  EXPECT_TRUE(w->ImgStamp->isVisibleTo(w.get()));
  // Black work pixels around the stamp show which target pixels each
  // update box refreshes.
  TFuzzyLine& paper = *A::FPaperRenderer(*w);
  TFuzzyLine& overview = *A::FOverviewRenderer(*w);
  Blacken(*paper.FWork, {390, 190, 580, 280});
  Blacken(*overview.FWork, {300, 200, 340, 220});
  w->ImgAMouseMove(w->ImgA, 0, 120, 58);
  EXPECT_EQ(w->ImgStamp->pos(), QPoint(100, 50));
  w->ImgStampClick(w->ImgStamp);

  ASSERT_EQ(Doc().GetCount(), 1);
  auto* item = static_cast<TStampData2*>(Doc().GotoFirst());
  ASSERT_EQ(item->FType, TVEXAPenData::kStamp2);
  EXPECT_EQ(item->FColor, 255u);
  EXPECT_EQ(std::vector<float>({item->FX, item->FY, item->FWidth, item->FHeight}),
            std::vector<float>({306, 205, 20, 8}));
  EXPECT_EQ(item->FPicture->Width(), 100);
  // Paper work rectangle (400, 200, 560, 264), update box (100, 50, 141, 67).
  EXPECT_EQ(paper.FWork->Pixel(400, 200), 0x0000FFu);
  EXPECT_EQ(paper.FWork->Pixel(559, 263), 0x0000FFu);
  EXPECT_EQ(paper.FWork->Pixel(560, 263), clBlack);
  EXPECT_EQ(paper.FWork->Pixel(559, 264), clBlack);
  EXPECT_EQ(PaperAt(100, 50), 0x0000FFu);
  EXPECT_EQ(PaperAt(140, 66), clBlack);
  EXPECT_EQ(PaperAt(141, 66), clWhite);
  EXPECT_EQ(PaperAt(140, 67), clWhite);
  EXPECT_EQ(PaperAt(99, 50), clWhite);
  // Overview work rectangle (306, 205, 326, 213), update box (76, 51, 81, 53).
  EXPECT_EQ(overview.FWork->Pixel(306, 205), 0x0000FFu);
  EXPECT_EQ(overview.FWork->Pixel(325, 212), 0x0000FFu);
  EXPECT_EQ(overview.FWork->Pixel(326, 212), clBlack);
  EXPECT_EQ(overview.FWork->Pixel(305, 205), clBlack);
  EXPECT_NE(OverviewAt(80, 52), clWhite);
  EXPECT_EQ(OverviewAt(81, 52), clWhite);
  EXPECT_EQ(OverviewAt(80, 53), clWhite);
  EXPECT_EQ(OverviewAt(75, 52), clWhite);

  EXPECT_FALSE(A::FPlacingStamp(*w));
  EXPECT_FALSE(w->ImgStamp->isVisibleTo(w.get()));
  EXPECT_TRUE(A::FRepaintNeeded(*w));
  EXPECT_EQ(Position(), 1);
}

TEST_F(StampsTest, StampFollowsThePointerOverThePaperAndOverItself) {
  TakeStamp(*Solid(100, 40, 0x0000FF));
  w->ImgAMouseMove(w->ImgA, 0, 300, 200);
  EXPECT_EQ(w->ImgStamp->pos(), QPoint(280, 192));
  w->ImgStampMouseMove(w->ImgStamp, 0, 25, 10);  // 5 right of and 2 below the grab point
  EXPECT_EQ(w->ImgStamp->pos(), QPoint(285, 194));
  A::FMovingStamp(*w) = true;  // a move raised by moving the stamp itself
  w->ImgStampMouseMove(w->ImgStamp, 0, 35, 10);
  EXPECT_EQ(w->ImgStamp->pos(), QPoint(285, 194));
}

TEST_F(StampsTest, MovingStampShowsThePaperThroughItsLowerLeftColour) {
  w->ImgA->Canvas().Brush.Color = 0x808080;
  w->ImgA->Canvas().FillRect({0, 0, 1024, 718});
  w->ImgA->update();
  auto stamp = Solid(100, 40, clWhite);
  stamp->Canvas().Brush.Color = 0x0000FF;
  stamp->Canvas().FillRect({40, 10, 60, 30});
  TakeStamp(*stamp);
  w->ImgAMouseMove(w->ImgA, 0, 300, 200);  // the stamp covers (280, 192) to (320, 208)
  w->TabletPanel->resize(1024, 718);
  const QImage shown = w->TabletPanel->grab().toImage();
  EXPECT_EQ(shown.pixelColor(282, 194), QColor(128, 128, 128));
  EXPECT_EQ(shown.pixelColor(300, 200), QColor(255, 0, 0));
}

// A seal of fine stripes on white, whose white the moving stamp leaves out:
// a pixel taken from a neighbour shows on it.
TBitmap StripedSeal(int w, int h) {
  TBitmap b(w, h);
  for (int y = 0; y < h; ++y) {
    std::uint8_t* row = b.ScanLine(y);
    for (int x = 0; x < w; ++x, row += 3)
      if ((x + 2 * y) % 3 != 0) row[0] = std::uint8_t(x), row[1] = std::uint8_t(y), row[2] = 200;
  }
  return b;
}

TEST_F(StampsTest, MovingStampIsScaledOncePerTakingAndShowsWhatTheStretchAtEveryPaintShowed) {
  w->ImgA->Canvas().Brush.Color = 0x808080;
  w->ImgA->Canvas().FillRect({0, 0, 1024, 718});
  w->TabletPanel->resize(1024, 718);
  StripedSeal(997, 613).SaveToFile(stamps + "seal.bmp");
  // What the screen shows of the stamp over the grey paper, and what it
  // showed when the whole picture was stretched at every paint.
  auto shown = [&] {
    const QRect r = w->ImgStamp->geometry();
    return w->TabletPanel->grab().toImage().convertToFormat(QImage::Format_RGB32).copy(r);
  };
  auto stretchedAtPaint = [&] {
    QImage expected(w->ImgStamp->size(), QImage::Format_RGB32);
    expected.fill(QColor(128, 128, 128));
    QPainter(&expected).drawImage(expected.rect(), ui::ToQImage(*std::as_const(*w->ImgStamp).Picture(), true));
    return expected;
  };
  struct {
    int Side, Turns;
    QSize Shown;
  } const takings[] = {{150, 0, {150, 92}}, {150, 1, {92, 150}}, {60, 1, {36, 60}}};
  qint64 before = 0;
  for (const auto& t : takings) {
    SCOPED_TRACE(testing::Message() << "side " << t.Side << ", turns " << t.Turns);
    wintest::WhenModal([&](QWidget*) {
      chooser->FPreviewSize = t.Side;
      chooser->FRotation = t.Turns;
      chooser->SelectStamp(chooser->FThumbnails.front());
      chooser->ChooseStamp(chooser->FPreview);
    });
    w->AddStampExecute(nullptr);
    ASSERT_EQ(w->ImgStamp->size(), t.Shown);
    w->ImgAMouseMove(w->ImgA, 0, 300, 200);
    EXPECT_EQ(shown(), stretchedAtPaint());
    const qint64 made = w->ImgStamp->StretchedPicture().cacheKey();
    EXPECT_NE(made, before) << "a new taking shows its own picture";
    for (int i = 0; i < 3; ++i) {
      w->ImgAMouseMove(w->ImgA, 0, 320 + 9 * i, 210 + 4 * i);
      w->ImgStampMouseMove(w->ImgStamp, 0, A::FStampGrabX(*w) + 2, A::FStampGrabY(*w) + 1);
      EXPECT_EQ(shown(), stretchedAtPaint());
      EXPECT_EQ(w->ImgStamp->StretchedPicture().cacheKey(), made) << "made again at move " << i;
    }
    before = made;
  }
}

TEST_F(StampsTest, CancelledChooserEndsPlacement) {
  A::FPlacingStamp(*w) = true;
  wintest::WhenModal([this](QWidget*) { chooser->Close(); });
  w->AddStampExecute(nullptr);
  EXPECT_FALSE(A::FPlacingStamp(*w));
  EXPECT_FALSE(w->ImgStamp->isVisibleTo(w.get()));
  EXPECT_EQ(Doc().GetCount(), 0);
}

TEST_F(StampsTest, PlacingAtPositionThreeOfTenKeepsThreeItemsAndTheStamp) {
  for (int i = 0; i < 10; ++i) AddLine(Doc(), 20, 20.0f + 10.0f * float(i), 3);
  ShowAll();
  for (int i = 0; i < 7; ++i) w->GotoPrevExecute(nullptr);
  ASSERT_EQ(Position(), 3);
  TakeStamp(*Solid(100, 40, 0x0000FF));
  PlaceAt(500, 300);
  EXPECT_EQ(Doc().GetCount(), 4);
  EXPECT_EQ(w->PlayerBar->Max(), 4);
  EXPECT_EQ(Position(), 4);
  EXPECT_EQ(w->PlayerBar->SelEnd(), 4);
}

TEST_F(StampsTest, ViewOnlyDocumentTakesAStampOnlyAtItsStart) {
  AddLine(Doc(), 20, 20, 3);
  AddLine(Doc(), 20, 40, 3);
  ShowAll();
  A::FViewOnly(*w) = 1;
  w->AddStampExecute(nullptr);
  EXPECT_EQ(env->Dialogs->Messages(), std::vector<std::string>({"message 15"}));
  EXPECT_FALSE(A::FPlacingStamp(*w));
  w->GotoFirstExecute(nullptr);
  w->GotoPrevExecute(nullptr);
  ASSERT_EQ(Position(), 0);
  TakeStamp(*Solid(100, 40, 0x0000FF));
  PlaceAt(10, 10);
  EXPECT_EQ(A::FViewOnly(*w), 0);
  EXPECT_EQ(Doc().GetCount(), 1);  // the stamp replaced the items after position 0
  EXPECT_EQ(env->Dialogs->Messages().size(), 1u);
}

TEST_F(StampsTest, OnlyPureWhiteIsLeftOutOnPlacingAndOnRedrawing) {
  // A grey texture shows where the stamp leaves the paper alone.
  A::FBackImage(*w) = Solid(16, 16, 0x808080);
  A::FBackKind(*w) = 1;
  w->RenderBackground();
  w->RestorePaper();
  auto stamp = Solid(40, 16, 0x0000FF);  // red, lower-left pixel included
  for (int x = 0; x < 10; ++x) stamp->SetPixel(x, 0, clWhite);
  for (int x = 10; x < 20; ++x) stamp->SetPixel(x, 0, 0xFEFEFE);
  stamp->SetPixel(20, 0, 0xFFFFFE);
  TakeStamp(*stamp);  // at the default size a 40 x 16 stamp is drawn 1:1
  PlaceAt(200, 100);
  auto check = [&] {
    EXPECT_EQ(PaperAt(205, 100), 0x808080u);  // white: the paper shows
    EXPECT_EQ(PaperAt(215, 100), 0xFEFEFEu);
    EXPECT_EQ(PaperAt(220, 100), 0xFFFFFEu);
    EXPECT_EQ(PaperAt(200, 115), 0x0000FFu);  // the lower-left corner
  };
  check();
  w->RedrawPaper();
  check();
}

TEST_F(StampsTest, SavedStampIsTheInkedRectangleOfTheWorkBitmap) {
  TFuzzyLine& paper = *A::FPaperRenderer(*w);
  const int sw = paper.FWork->Width(), sh = paper.FWork->Height();
  ASSERT_EQ(sw, 4096);
  ASSERT_EQ(sh, 2872);
  struct {
    const char* Name;
    std::vector<TPoint> Ink;
    int W, H;
  } const cases[] = {
      {"rows and columns 0 and 1", {{0, 0}, {1, 0}, {0, 1}, {1, 1}}, 2, 2},
      {"last row and column", {{4095, 2871}}, 1, 1},
      {"spread", {{10, 2000}, {3000, 5}, {40, 40}}, 2991, 1996},
      {"no ink", {}, 4096, 2872},
  };
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    paper.Clear();
    for (const TPoint& p : c.Ink) paper.FWork->SetPixel(p.x, p.y, 0xFEFFFF);
    w->SaveStampExecute(nullptr);
    char name[32];
    std::snprintf(name, sizeof name, "Stamp%02d.BMP", ++number);
    TBitmap saved;
    saved.LoadFromFile(stamps + name);
    EXPECT_EQ(saved.Width(), c.W);
    EXPECT_EQ(saved.Height(), c.H);
    // The corner of the cut is inked unless the ink lies apart.
    if (c.W < 3) {
      EXPECT_EQ(saved.Pixel(0, 0), 0xFEFFFFu);
    }
  }
}

TEST_F(StampsTest, SavedStampTakesTheFirstFreeNumberAndNeverOverwrites) {
  TBitmap(1, 1).SaveToFile(stamps + "Stamp01.BMP");
  TBitmap(1, 1).SaveToFile(stamps + "Stamp03.BMP");
  ASSERT_EQ(symlink((env->Root + "elsewhere").c_str(), (stamps + "Stamp02.BMP").c_str()), 0);
  A::FPaperRenderer(*w)->Clear();
  A::FPaperRenderer(*w)->FWork->SetPixel(5, 5, clBlack);
  w->SaveStampExecute(nullptr);
  // The link is a name in use, and it is not followed.
  EXPECT_FALSE(QFile::exists(QString::fromStdString(env->Root + "elsewhere")));
  TBitmap saved;
  saved.LoadFromFile(stamps + "Stamp04.BMP");
  EXPECT_EQ(saved.Width(), 1);
  unlink((stamps + "Stamp02.BMP").c_str());
  A::FStampPath(*w) = stamps.substr(0, stamps.size() - 1) + "//";  // a folder ending in its separator
  w->SaveStampExecute(nullptr);
  EXPECT_TRUE(QFile::exists(QString::fromStdString(stamps + "Stamp02.BMP")));
  EXPECT_EQ(Doc().GetCount(), 0);
}

// A stamp that cannot be written names the file it was to be, with one
// separator whatever the folder ends with, and the reason.
TEST_F(StampsTest, SavedStampThatCannotBeWrittenNamesTheFileAndWhy) {
  const std::string closed = env->Root + "closed";
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(closed)));
  ::chmod(closed.c_str(), 0555);
  const struct {
    std::string folder, expected;
  } cases[] = {
      {env->Root + "missing", env->Root + "missing/Stamp01.BMP: cannot create the picture file: No such file or directory"},
      {env->Root + "missing/", env->Root + "missing/Stamp01.BMP: cannot create the picture file: No such file or directory"},
      {closed + "//", closed + "/Stamp01.BMP: cannot create the picture file: Permission denied"},
  };
  A::FPaperRenderer(*w)->FWork->SetPixel(5, 5, clBlack);
  hostile::TOrdinaryUser user({env->Root});
  ASSERT_TRUE(user.ModesBind()) << "the tests could not act as an ordinary user";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    A::FStampPath(*w) = c.folder;
    std::string error;
    try {
      w->SaveStampExecute(nullptr);
    } catch (const EPictureError& e) {
      error = e.what();
    }
    EXPECT_EQ(error, c.expected);
  }
}

}  // namespace

// Placements of one stamp share its picture in the document; where one more
// would make a sheet whose stroke file could not be read back, the
// placement is refused with a word, and the sheet stays as it was.
TEST_F(StampsTest, PlacementsShareThePictureAndAFullSheetTakesNoMore) {
  TakeStamp(*Solid(100, 40, 0x0000FF));
  PlaceAt(10, 10);
  TakeStamp(*Solid(100, 40, 0x0000FF));
  PlaceAt(200, 10);
  ASSERT_EQ(Doc().GetCount(), 2);
  const auto* first = static_cast<const TStampData2*>(Doc().FFirst);
  const auto* second = static_cast<const TStampData2*>(first->FNext);
  EXPECT_EQ(first->FPicture, second->FPicture);

  ASSERT_GE(FillSheet(), 0);
  TakeStamp(*Solid(100, 40, 0x0000FF));
  PlaceAt(400, 300);
  EXPECT_EQ(Doc().GetCount(), 3);
  EXPECT_EQ(w->ImgA->Picture()->Pixel(420, 310), clWhite);
  EXPECT_EQ(env->Dialogs->Messages(), std::vector<std::string>({kFull}));
}

// A refused placement ends the placing, as a placement does: the stamp
// leaves the pointer, and a further click neither places nor repeats the
// word. The next stamp taken is placed again once there is room.
TEST_F(StampsTest, ARefusedPlacementEndsThePlacing) {
  ASSERT_GE(FillSheet(), 0);
  TakeStamp(*Solid(100, 40, 0x0000FF));
  ASSERT_TRUE(A::FPlacingStamp(*w));
  PlaceAt(400, 300);
  EXPECT_FALSE(A::FPlacingStamp(*w));
  EXPECT_FALSE(w->ImgStamp->isVisibleTo(w.get()));
  PlaceAt(200, 100);
  w->ImgStampClick(w->ImgStamp);
  EXPECT_EQ(Doc().GetCount(), 1);
  EXPECT_EQ(env->Dialogs->Messages(), std::vector<std::string>({kFull}));

  Doc().GotoPrev();  // the stroke that filled the sheet is cut by the next item
  TakeStamp(*Solid(100, 40, 0x0000FF));
  PlaceAt(400, 300);
  EXPECT_EQ(Doc().GetCount(), 1);
  EXPECT_EQ(Doc().GetCurrent()->Kind(), TVEXAPenData::kStamp2);
  EXPECT_EQ(env->Dialogs->Messages().size(), 1u);
}

// The paper background command: the chooser's choice loaded by extension,
// images lightened, textures not, the placement taken for images only, the
// held picture, the sample redrawn above the new paper, and a stroke file
// that carries the background as shown.
#include <QDir>

#include "dialogs/BGDlg.h"
#include "platform/graphics/Jpeg.h"
#include "tests/mainwin/PaperViewKit.h"
#include "tests/support/FullSheet.h"
#include "tests/support/HostileFiles.h"

namespace {

using namespace viewtest;

class PaperTest : public TViewFixture {
 protected:
  TBGDialog& Chooser() { return *A::FBGDialog(*w); }

  // Runs the command with the chooser answering OK after `choose`.
  void Choose(std::function<void(TBGDialog&)> choose) {
    wintest::WhenModal([this, choose](QWidget*) {
      choose(Chooser());
      Chooser().OKBtn->click();
    });
    w->NewPaperExecute(nullptr);
  }
  void ChooseImage(const std::string& path, int transparency = 0, int placement = 0) {
    Choose([&](TBGDialog& d) {
      d.RadioButton3->SetChecked(true);
      d.FPendingImage = path;
      d.ComboBox1->SetItemIndex(transparency);
      d.RadioButton4Click(placement == 1 ? d.RadioButton5 : placement == 2 ? d.RadioButton6 : d.RadioButton4);
    });
  }
  void ChooseTexture(const std::string& path) {
    Choose([&](TBGDialog& d) {
      d.RadioButton2->SetChecked(true);
      d.FPendingTexture = path;
    });
  }
  void ChooseWhite() {
    Choose([](TBGDialog& d) { d.RadioButton1->SetChecked(true); });
  }
  // A picture file of black and white halves.
  std::string Picture(const std::string& name, int w = 64, int h = 32) {
    TBitmap b(w, h);
    b.Canvas().Brush.Color = clBlack;
    b.Canvas().FillRect({0, 0, w / 2, h});
    const std::string path = env->Root + name;
    b.SaveToFile(path);
    return path;
  }
  TBitmap* Back() { return A::FBackImage(*w).get(); }
};

TEST_F(PaperTest, PicturesLoadByTheirUpperCasedExtension) {
  TBitmap b = *Solid(8, 8, 0x336699);
  b.SaveToFile(env->Root + "p.bmp");
  b.SaveToFile(env->Root + "q.BmP");
  TJPEGImage jpeg;
  jpeg.Assign(b);
  jpeg.SaveToFile(env->Root + "p.jpeg");
  jpeg.SaveToFile(env->Root + "p.jpg");
  jpeg.SaveToFile(env->Root + "p.photo");
  b.SaveToFile(env->Root + "bmp.png");  // BMP bytes under another name: read as JPEG
  for (const char* name : {"p.bmp", "q.BmP", "p.jpeg", "p.jpg", "p.photo"})
    EXPECT_EQ(LoadBackgroundPicture(env->Root + name)->Width(), 8) << name;
  EXPECT_THROW(LoadBackgroundPicture(env->Root + "bmp.png"), EPictureError);
}

// A JPEG's pixels are handed over once decoded, never copied: the picture
// is held once while it is read.
TEST_F(PaperTest, AJpegPictureIsHeldOnceWhileItIsRead) {
  const int width = 4000, height = 3000;
  TJPEGImage jpeg;
  jpeg.Assign(*Solid(width, height, 0x336699));
  jpeg.SaveToFile(env->Root + "large.jpg");
  const long long pixels = (long long)TBitmap::StrideFor(width) * height;
  const long long growth = hostile::PeakGrowth([&] { LoadBackgroundPicture(env->Root + "large.jpg"); });
  ASSERT_GE(growth, 0);
  EXPECT_LT(growth, pixels * 3 / 2);
}

TEST_F(PaperTest, ImagesAreLightenedByTheChosenLevel) {
  struct {
    int Transparency;
    TColor Black, White;
  } const cases[] = {{0, 0x000000, 0xFFFFFF}, {1, 0x7F7F7F, 0xFEFEFE}, {2, 0xBFBFBF, 0xFEFEFE}};
  const std::string path = Picture("halves.bmp", 63, 5);  // odd width: rows carry filler bytes
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Transparency);
    ChooseImage(path, c.Transparency, 1);
    ASSERT_NE(Back(), nullptr);
    EXPECT_EQ(Back()->Pixel(0, 0), c.Black);
    EXPECT_EQ(Back()->Pixel(62, 4), c.White);
    EXPECT_EQ(A::FBackKind(*w), 2);
    EXPECT_EQ(A::FBackMode(*w), 1);
    // The document keeps its own copy of the picture as shown.
    ASSERT_NE(Doc().FBackground.get(), Back());
    EXPECT_TRUE(SameBitmap(*Doc().FBackground, *Back()));
    EXPECT_EQ(Doc().FBackKind, 2);
    EXPECT_EQ(Doc().FBackMode, 1);
    // Full placement stretches the picture over the paper.
    EXPECT_EQ(PaperAt(10, 10), c.Black);
    EXPECT_EQ(PaperAt(1000, 700), c.White);
  }
}

TEST_F(PaperTest, TextureIsTiledUnlightenedAndKeepsTheImagePlacement) {
  ChooseImage(Picture("image.bmp"), 2, 2);
  ASSERT_EQ(A::FBackMode(*w), 2);
  const std::string texture = Picture("texture.bmp", 16, 16);
  ChooseTexture(texture);  // the list still shows "75 %"
  EXPECT_EQ(Chooser().FTransparency, 2);
  EXPECT_EQ(A::FBackKind(*w), 1);
  EXPECT_EQ(A::FBackMode(*w), 2);
  EXPECT_EQ(Back()->Pixel(0, 0), clBlack);
  EXPECT_EQ(Doc().FBackKind, 1);
  EXPECT_EQ(Doc().FBackMode, 2);
  // Tiles: black at the left half of every 16 pixels.
  EXPECT_EQ(PaperAt(16 * 20 + 3, 700), clBlack);
  EXPECT_EQ(PaperAt(16 * 20 + 12, 700), clWhite);
}

TEST_F(PaperTest, WhitePaperDropsThePictureAndRecordsAnEmptyBackground) {
  ChooseTexture(Picture("texture.bmp", 16, 16));
  ASSERT_NE(Back(), nullptr);
  ChooseWhite();
  EXPECT_EQ(Back(), nullptr);
  EXPECT_EQ(A::FBackKind(*w), 0);
  EXPECT_EQ(Doc().FBackKind, 0);
  ASSERT_NE(Doc().FBackground, nullptr);
  EXPECT_TRUE(Doc().FBackground->Empty());
  EXPECT_EQ(PaperAt(3, 3), clWhite);
  // A saved file still records the background, of kind 0.
  const std::string file = env->Root + "white.stk";
  ASSERT_EQ(Doc().SaveToFileDefault(file), 0);
  TPenReplay2 read(1024, 718);
  ASSERT_EQ(read.LoadFromFile(file), 0);
  EXPECT_EQ(read.FBackKind, 0);
}

TEST_F(PaperTest, HeldPictureIsKeptAndTheDocumentLeftAlone) {
  ChooseImage(Picture("image.bmp"), 1, 0);
  TBitmap* held = Back();
  const TBitmap lightened = *held;
  Choose([](TBGDialog& d) {
    d.RadioButton3->SetChecked(true);
    d.FPendingImage = "[Save Data]";
    d.ComboBox1->SetItemIndex(2);
    d.RadioButton4Click(d.RadioButton5);
  });
  EXPECT_EQ(Back(), held);
  EXPECT_TRUE(SameBitmap(*Back(), lightened));  // not lightened again
  EXPECT_EQ(A::FBackKind(*w), 2);
  EXPECT_EQ(A::FBackMode(*w), 1);
  EXPECT_EQ(Doc().FBackMode, 0);
  ChooseTexture("[Save Data]");
  EXPECT_EQ(Back(), held);
  EXPECT_EQ(A::FBackKind(*w), 1);
  EXPECT_EQ(Doc().FBackKind, 2);
}

TEST_F(PaperTest, UnreadablePictureChangesNothing) {
  ChooseTexture(Picture("texture.bmp", 16, 16));
  TBitmap* before = Back();
  const TBitmap paper = Paper();
  wintest::WhenModal([this](QWidget*) {
    Chooser().RadioButton3->SetChecked(true);
    Chooser().FPendingImage = env->Root + "missing.jpg";
    Chooser().OKBtn->click();
  });
  EXPECT_THROW(w->NewPaperExecute(nullptr), EPictureError);
  EXPECT_EQ(Back(), before);
  EXPECT_EQ(A::FBackKind(*w), 1);
  EXPECT_EQ(Doc().FBackKind, 1);
  EXPECT_TRUE(SameBitmap(Paper(), paper));
}

// A picture that would make the sheet's stroke file too large to open
// again is refused with a word, and the paper, the picture and the
// document stay; a smaller one is taken.
TEST_F(PaperTest, ABackgroundTooLargeForTheSheetIsRefused) {
  ChooseTexture(Picture("texture.bmp", 16, 16));
  TBitmap* before = Back();
  ASSERT_GT(fullsheet::FillWithPlacements(Doc(), std::make_shared<TBitmap>(4096, 2864)), 100);
  const TBitmap paper = Paper();
  ChooseImage(Picture("large.bmp", 1000, 1000));
  EXPECT_EQ(env->Dialogs->Messages(), std::vector<std::string>({kBackgroundTooLarge}));
  EXPECT_EQ(Back(), before);
  EXPECT_EQ(A::FBackKind(*w), 1);
  EXPECT_EQ(Doc().FBackKind, 1);
  EXPECT_EQ(Doc().FBackground->Width(), 16);
  EXPECT_TRUE(SameBitmap(Paper(), paper));
  ChooseImage(Picture("small.bmp", 64, 32));
  EXPECT_EQ(Doc().FBackground->Width(), 64);
  EXPECT_EQ(env->Dialogs->Messages().size(), 1u);
}

TEST_F(PaperTest, CancelChangesNothing) {
  ChooseTexture(Picture("texture.bmp", 16, 16));
  TBitmap* before = Back();
  wintest::WhenModal([this](QWidget*) { Chooser().CancelBtn->click(); });
  w->NewPaperExecute(nullptr);
  EXPECT_EQ(Back(), before);
  EXPECT_EQ(A::FBackKind(*w), 1);
}

TEST_F(PaperTest, SampleIsDrawnAboveTheNewBackground) {
  AddLine(*A::FSampleDocument(*w), 100, 300, 40, 6);
  A::FSampleShown(*w) = true;
  ChooseTexture(Picture("texture.bmp", 16, 16));
  const TColor ink = PaperAt(140, 300);
  EXPECT_NE(ink, clWhite);
  EXPECT_NE(ink, clBlack);
  EXPECT_GT(GetRValue(ink), GetBValue(ink));  // the sample's pale red
  EXPECT_EQ(PaperAt(16 * 20 + 3, 600), clBlack);
}

TEST_F(PaperTest, SavedStrokeFileCarriesTheBackgroundAndShowsTheSamePaperWhenOpened) {
  AddLine(Doc(), 100, 100, 30, 4);
  ShowAll();
  ChooseImage(Picture("image.bmp", 80, 40), 1, 2);
  const TBitmap shown = Paper();
  const std::string file = env->Root + "paper.stk";
  ASSERT_EQ(Doc().SaveToFileDefault(file), 0);

  // Opening it: white paper and an empty sheet first, then the file's
  // document with its background taken as the paper.
  ChooseWhite();
  w->WriteClearExecute(nullptr);
  ASSERT_FALSE(SameBitmap(Paper(), shown));
  ASSERT_EQ(Doc().LoadFromFile(file), 0);
  ASSERT_NE(Doc().FBackground, nullptr);
  EXPECT_EQ(Doc().FBackKind, 2);
  EXPECT_EQ(Doc().FBackMode, 2);
  A::FBackImage(*w) = std::make_unique<TBitmap>(*Doc().FBackground);
  A::FBackKind(*w) = Doc().FBackKind;
  A::FBackMode(*w) = Doc().FBackMode;
  ShowAll();
  w->RenderBackground();
  w->RenderSample();
  w->RenderGridOverlay();
  w->RedrawPaper();
  EXPECT_TRUE(SameBitmap(Paper(), shown));
}

}  // namespace

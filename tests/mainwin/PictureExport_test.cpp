// The sheet written as a picture: the letterbox at every output shape, the
// layers in their order, the names the command takes and proposes, whole
// replacement of an existing file, and what the window writes at its close.
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/CodecLibrary.h"
#include "engine/StrokeImage.h"
#include "mainwin/ExportMath.h"
#include "mainwin/SheetRender.h"
#include "platform/graphics/Jpeg.h"
#include "platform/shell/Files.h"
#include "tests/mainwin/PaperViewKit.h"
#include "platform/ui/Application.h"
#include "tests/support/OrdinaryUser.h"

namespace {

using namespace viewtest;

constexpr TColor kGreen = 0x00A000;
constexpr TColor kTile = 0x3070C0;
constexpr TColor kSample = 0xB0B0FF;

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Exists(const std::string& path) { return QFileInfo::exists(QString::fromStdString(path)); }

class PictureExport : public TViewFixture {
 protected:
  void SetUp() override {
    TViewFixture::SetUp();
    A::FSavePath(*w) = env->Root;
  }
  void Background(std::unique_ptr<TBitmap> picture, int kind, int mode = 0) {
    A::FBackImage(*w) = std::move(picture);
    A::FBackKind(*w) = kind;
    A::FBackMode(*w) = mode;
  }
  void Size(int width, int height) {
    A::FOutWidth(*w) = width;
    A::FOutHeight(*w) = height;
  }
  TBitmap Written(int width, int height) {
    Size(width, height);
    const std::string path = env->Root + "out.bmp";
    w->WritePicture(path, false);
    TBitmap b;
    b.LoadFromFile(path);
    return b;
  }
  // The folder's entries, to see that nothing is left beside a picture.
  QStringList Entries() { return QDir(QString::fromStdString(env->Root)).entryList(QDir::Files | QDir::Hidden); }
};

TEST_F(PictureExport, PaperFillsTheLetterboxAndBandsStayWhite) {
  // A picture placed full covers exactly the paper's part of the output.
  const struct {
    int w, h;
    float ox, oy, u;
  } cases[] = {{1024, 718, 0, 0, 1},          {2048, 718, 512, 0, 1},        {1024, 1024, 0, 153, 1},
               {2048, 1436, 0, 0, 2},         {512, 512, 0, 76.5f, 0.5f},    {800, 600, 0, 19.53125f, 0.78125f}};
  Background(Solid(64, 48, kGreen), 2, 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
    const TBitmap b = Written(c.w, c.h);
    ASSERT_EQ(b.Width(), c.w);
    ASSERT_EQ(b.Height(), c.h);
    const float right = c.ox + 1024 * c.u, bottom = c.oy + 718 * c.u;
    for (int y = 0; y < c.h; y += 7)
      for (int x = 0; x < c.w; x += 7) {
        const bool inside = x >= c.ox + 1 && x + 1 <= right - 1 && y >= c.oy + 1 && y + 1 <= bottom - 1;
        const bool outside = x + 1 <= c.ox || x >= right || y + 1 <= c.oy || y >= bottom;
        if (inside) {
          ASSERT_EQ(b.Pixel(x, y), kGreen) << x << ", " << y;
        } else if (outside) {
          ASSERT_EQ(b.Pixel(x, y), clWhite) << x << ", " << y;
        }
      }
  }
}

TEST_F(PictureExport, TextureCoversThePaperAtEveryScale) {
  Background(Solid(40, 30, kTile), 1);
  const TBitmap big = Written(2048, 1436);
  for (int y = 0; y < 1436; y += 5)
    for (int x = 0; x < 2048; x += 5) ASSERT_EQ(big.Pixel(x, y), kTile) << x << ", " << y;
  // Below the bands of a square picture the texture begins at row 153.
  const TBitmap square = Written(1024, 1024);
  EXPECT_EQ(square.Pixel(500, 152), clWhite);
  EXPECT_EQ(square.Pixel(500, 153), kTile);
  // Tiles of the last row are whole: 30 rows from 843 reach into the band.
  EXPECT_EQ(square.Pixel(500, 872), kTile);
  EXPECT_EQ(square.Pixel(500, 873), clWhite);
}

// A texture whose every pixel up to 4096 x 4096 has a colour of its own.
std::unique_ptr<TBitmap> Patterned(int width, int height) {
  auto b = std::make_unique<TBitmap>(width, height);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* p = b->ScanLine(y);
    for (int x = 0; x < width; ++x, p += 3) {
      p[0] = std::uint8_t((x >> 8 & 15) | (y >> 8 & 15) << 4);
      p[1] = std::uint8_t(y);
      p[2] = std::uint8_t(x);
    }
  }
  return b;
}

// The paper at a whole scale, its tiles each drawn from the texture on
// their own, the last ones whole, on a white picture.
TBitmap TiledPaper(const TBitmap& texture, int outW, int outH) {
  const sheet::TLetterbox box = sheet::Letterbox(outW, outH);
  const int u = int(box.U), ox = int(box.OX), oy = int(box.OY);
  const int tw = texture.Width() * u, th = texture.Height() * u;
  TBitmap expected(outW, outH);
  for (int row = 0; row < 718 * u; row += th)
    for (int col = 0; col < 1024 * u; col += tw)
      expected.Canvas().CopyRect({ox + col, oy + row, ox + col + tw, oy + row + th}, texture,
                                 {0, 0, texture.Width(), texture.Height()});
  return expected;
}

::testing::AssertionResult SamePixels(const TBitmap& actual, const TBitmap& expected) {
  if (actual.Width() != expected.Width() || actual.Height() != expected.Height())
    return ::testing::AssertionFailure() << actual.Width() << " x " << actual.Height() << ", not "
                                         << expected.Width() << " x " << expected.Height();
  if (SameBitmap(actual, expected)) return ::testing::AssertionSuccess();
  for (int y = 0; y < actual.Height(); ++y)
    for (int x = 0; x < actual.Width(); ++x)
      if (actual.Pixel(x, y) != expected.Pixel(x, y))
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << std::hex
                                             << actual.Pixel(x, y) << ", not " << expected.Pixel(x, y);
  return ::testing::AssertionFailure() << "the padding of the rows differs";
}

// Textures larger than the sheet, the size of a photo of real paper, tile
// as small ones do: what the export holds depends on the picture's size.
TEST_F(PictureExport, TexturesOfAnySizeTileExactly) {
  const struct {
    int bw, bh;
    std::vector<std::pair<int, int>> sizes;
  } cases[] = {
      {4096, 4096, {{1024, 718}, {2048, 1436}, {2048, 718}}},
      {16384, 700, {{1024, 718}}},  // rows of tiles, each far wider than the picture
      {100, 70, {{1024, 1024}}},
  };
  for (const auto& c : cases) {
    Background(Patterned(c.bw, c.bh), 1);
    const TBitmap& texture = *A::FBackImage(*w);
    for (const auto& [outW, outH] : c.sizes) {
      SCOPED_TRACE(std::to_string(c.bw) + " x " + std::to_string(c.bh) + " at " + std::to_string(outW) + " x " +
                   std::to_string(outH));
      TBitmap b;
      try {
        b = Written(outW, outH);
      } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
        continue;
      }
      EXPECT_TRUE(SamePixels(b, TiledPaper(texture, outW, outH)));
    }
  }
}

TEST_F(PictureExport, CentredAndFittedPicturesOnTheLetterboxedPaper) {
  // A 512 x 359 picture: centred at (256, 179) of the paper; fitted it fills it.
  Background(Solid(512, 359, kGreen), 2, 2);
  TBitmap b = Written(2048, 718);
  EXPECT_EQ(b.Pixel(512 + 256, 180), kGreen);
  EXPECT_EQ(b.Pixel(512 + 254, 180), clWhite);
  EXPECT_EQ(b.Pixel(512 + 767, 536), kGreen);
  EXPECT_EQ(b.Pixel(512 + 769, 536), clWhite);
  A::FBackMode(*w) = 0;
  b = Written(2048, 718);
  EXPECT_EQ(b.Pixel(513, 1), kGreen);
  EXPECT_EQ(b.Pixel(1534, 716), kGreen);
  EXPECT_EQ(b.Pixel(510, 300), clWhite);
}

TEST_F(PictureExport, WithoutGridOrSampleThePictureIsThePaper) {
  AddLine(Doc(), 100, 100, 60, 6);
  AddLine(Doc(), 120, 300, 90, 3, 0x2020C0);
  Doc().AddFillCmd(0x40C040, 500, 600);
  ShowAll();
  w->RedrawPaper();
  const TBitmap b = Written(1024, 718);
  EXPECT_TRUE(SameBitmap(b, Paper()));
}

TEST_F(PictureExport, ItemsMoveWithTheLetterbox) {
  AddLine(Doc(), 100, 100, 30, 6);
  ShowAll();
  const TBitmap b = Written(1024, 1024);
  EXPECT_TRUE(Dark(b.Pixel(150, 253)));
  EXPECT_EQ(b.Pixel(150, 100), clWhite);
  // Half size: the stroke at half the distance and half the radius.
  const TBitmap half = Written(512, 512);
  EXPECT_TRUE(Dark(half.Pixel(75, 76 + 50)));
  EXPECT_EQ(half.Pixel(75, 76 + 55), clWhite);
}

TEST_F(PictureExport, PositionZeroShowsOnlyTheLayers) {
  AddLine(Doc(), 100, 100, 60, 6);
  Doc().FCurrent = nullptr;  // position 0: the items stay in the redo tail
  w->PlayerBar->SetPosition(0);
  ASSERT_EQ(Doc().GetCurrent(), nullptr);
  A::FGridShown(*w) = true;
  const TBitmap b = Written(1024, 718);
  for (int x = 90; x < 360; x += 3) EXPECT_FALSE(Dark(b.Pixel(x, 100))) << x;
  EXPECT_NE(b.Pixel(11, 200), clWhite) << "the grid is drawn";
  EXPECT_EQ(Doc().GetCurrent(), nullptr);
}

TEST_F(PictureExport, CurrentItemStaysAndLaterItemsAreLeftOut) {
  AddLine(Doc(), 100, 100, 20, 6);
  AddLine(Doc(), 100, 300, 20, 6);
  TVEXAPenData* first = Doc().GotoIndex(0, true);
  const TBitmap b = Written(1024, 718);
  EXPECT_TRUE(Dark(b.Pixel(130, 100)));
  EXPECT_EQ(b.Pixel(130, 300), clWhite);
  EXPECT_EQ(Doc().GetCurrent(), first);
}

TEST_F(PictureExport, SampleIsPaleWithoutStampsAndLiesOverTheGrid) {
  TPenReplay2& sample = *A::FSampleDocument(*w);
  // A wide sample stroke across the first vertical grid line (x 11).
  AddLine(sample, 0, 200, 12, 8, 0x000000);
  sample.AddStamp2(Solid(40, 40, 0x0000FF), 600, 400, 40, 40);
  A::FSampleShown(*w) = true;
  A::FGridShown(*w) = true;
  const TBitmap b = Written(1024, 718);
  EXPECT_EQ(b.Pixel(11, 200), kSample);
  EXPECT_EQ(b.Pixel(30, 200), kSample);
  EXPECT_EQ(b.Pixel(620, 420), clWhite) << "sample stamps never show";
  // The grid is one picture pixel wide, in its colour, away from the sample.
  EXPECT_NE(b.Pixel(11, 500), clWhite);
  EXPECT_EQ(b.Pixel(14, 500), clWhite);
}

TEST_F(PictureExport, StampsOfBothKindsLeaveTheirKeyColourOut) {
  Background(Solid(64, 48, kGreen), 2, 1);
  // First kind: the bottom-left pixel's colour is left out, here blue.
  auto first = Solid(20, 20, 0xFF0000);
  first->Canvas().Brush.Color = 0x0000FF;
  first->Canvas().FillRect({5, 5, 15, 15});
  Doc().AddStamp(100, 100, std::move(first));
  // Masked kind: white is left out.
  auto masked = Solid(20, 20, clWhite);
  masked->Canvas().Brush.Color = 0x0000FF;
  masked->Canvas().FillRect({5, 5, 15, 15});
  Doc().AddStamp2(std::move(masked), 300, 100, 40, 40);
  // Masked kind as a stroke file gives it: red where its mask has ink (the
  // left half here), stretched twice.
  std::vector<std::uint8_t> bits;
  for (int y = 0; y < 16; ++y) bits.insert(bits.end(), {0xFF, 0x00});
  Doc().AddStamp2Mask(std::make_shared<const TStampMask>(16, 16, bits), 600, 100, 32, 32);
  ShowAll();
  const TBitmap b = Written(2048, 718);
  EXPECT_EQ(b.Pixel(512 + 101, 101), kGreen);
  EXPECT_EQ(b.Pixel(512 + 110, 110), 0x0000FFu);
  EXPECT_EQ(b.Pixel(512 + 302, 102), kGreen);
  EXPECT_EQ(b.Pixel(512 + 320, 120), 0x0000FFu);
  EXPECT_EQ(b.Pixel(512 + 606, 116), 0x0000FFu);
  EXPECT_EQ(b.Pixel(512 + 626, 116), kGreen);
}

TEST_F(PictureExport, JpegAndBitmapFiles) {
  AddLine(Doc(), 100, 100, 60, 6);
  ShowAll();
  w->WritePicture(env->Root + "a.jpg", true);
  const std::string jpeg = Bytes(env->Root + "a.jpg");
  ASSERT_GT(jpeg.size(), 2u);
  EXPECT_EQ(jpeg.substr(0, 2), "\xFF\xD8");
  TJPEGImage decoded;
  decoded.LoadFromFile(env->Root + "a.jpg");
  EXPECT_EQ(decoded.Width(), 1024);
  EXPECT_TRUE(Dark(decoded.Bitmap().Pixel(200, 100)));
  w->WritePicture(env->Root + "a.bmp", false);
  EXPECT_EQ(Bytes(env->Root + "a.bmp").substr(0, 2), "BM");
  EXPECT_EQ(Entries(), QStringList({"a.bmp", "a.jpg"})) << "nothing is left beside the pictures";
}

TEST_F(PictureExport, CommandTakesTheChosenNameAndKind) {
  const struct {
    const char* chosen;
    const char* written;
    const char* magic;
  } cases[] = {{"x.JPG", "x.JPG", "\xFF\xD8"}, {"y.jpg", "y.jpg", "\xFF\xD8"}, {"z.bmp", "z.bmp", "BM"},
               {"x", "x.BMP", "BM"},          {"x.jpeg", "x.jpeg.BMP", "BM"}};
  for (const auto& c : cases) {
    env->Dialogs->FileAnswers.push_back(env->Root + c.chosen);
    w->SavePicExecute(nullptr);
    EXPECT_EQ(Bytes(env->Root + c.written).substr(0, 2), c.magic) << c.chosen;
  }
  EXPECT_FALSE(Exists(env->Root + "x.jpeg"));
  ASSERT_FALSE(env->Dialogs->Calls.empty());
  const ui::TDialogCall& call = env->Dialogs->Calls.back();
  EXPECT_EQ(call.Kind, ui::TDialogCall::Save);
  EXPECT_EQ(call.InitialDir, env->Root);
  EXPECT_EQ(call.Caption, "message 10");
  EXPECT_EQ(call.Filter, "JPEG Image (*.jpg;*.jpeg)|*.jpg;*.jpeg|Bitmap Image (*.bmp)|*.bmp");
}

TEST_F(PictureExport, ProposedNameAfterTakenOnesAndCancelWritesNothing) {
  for (const char* name : {"Image01.JPG", "Image02.JPG"}) std::ofstream(env->Root + name) << "old";
  w->SavePicExecute(nullptr);  // cancelled
  ASSERT_EQ(env->Dialogs->Calls.size(), 1u);
  EXPECT_EQ(env->Dialogs->Calls[0].FileName, env->Root + "Image03.JPG");
  EXPECT_EQ(Entries(), QStringList({"Image01.JPG", "Image02.JPG"}));
}

TEST_F(PictureExport, ExistingPictureIsReplacedOnlyWhole) {
  const std::string path = env->Root + "keep.bmp";
  std::ofstream(path) << "old picture";
  // Sizes the bitmap layer refuses, or without pixels, are the picture error.
  for (auto size : {std::pair{100000, 100000}, std::pair{0, 718}, std::pair{1024, -5}}) {
    Size(size.first, size.second);
    try {
      w->WritePicture(path, false);
      ADD_FAILURE() << size.first << " x " << size.second << " was written";
    } catch (const EPictureError& e) {
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
    EXPECT_EQ(Bytes(path), "old picture");
  }
  EXPECT_EQ(Entries(), QStringList({"keep.bmp"}));
  Size(1024, 718);
  w->WritePicture(path, false);
  EXPECT_EQ(Bytes(path).substr(0, 2), "BM");
  EXPECT_EQ(Entries(), QStringList({"keep.bmp"}));
  EXPECT_THROW(w->WritePicture(env->Root + "no/such/folder/x.bmp", false), EPictureError);
}

// A size whose work bitmap the bitmap layer refuses is told as the picture
// sizes the export makes, which the renderer indeed takes.
TEST_F(PictureExport, ASizeOverTheCapSaysTheLargestPicture) {
  const std::string path = env->Root + "big.bmp";
  const struct {
    int w, h;
    std::string most;
  } cases[] = {
      {4096, 4096, "at most 11184810 pixels (4096 x 2730 at that width)"},
      {100000, 100000, "at most 11184810 pixels (100000 x 111 at that width)"},
      {20000000, 1, "at most 11184810 pixels"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.most);
    Size(c.w, c.h);
    std::string error;
    try {
      w->WritePicture(path, false);
    } catch (const EPictureError& e) {
      error = e.what();
    }
    EXPECT_EQ(error, path + ": a picture of " + std::to_string(c.w) + " x " + std::to_string(c.h) +
                         " pixels is larger than the export makes, " + c.most);
  }
  EXPECT_NO_THROW(sheet::CheckRendererSize(4096, 2730));
  EXPECT_THROW(sheet::CheckRendererSize(4096, 2731), EGraphicsError);
  EXPECT_NO_THROW(sheet::CheckRendererSize(11184810, 1));
  EXPECT_THROW(sheet::CheckRendererSize(11184811, 1), EGraphicsError);
  EXPECT_FALSE(Exists(path));
}

// A link at the chosen name keeps pointing where it did: the picture goes to
// the file it leads to, in that file's folder, whether it is there yet or not.
TEST_F(PictureExport, PictureThroughALinkReplacesWhereItLeads) {
  namespace fs = std::filesystem;
  fs::create_directories(env->Root + "real");
  std::ofstream(env->Root + "real/old.bmp") << "old picture";
  const std::string link = env->Root + "link.bmp";
  for (const char* target : {"real/old.bmp", "real/new.bmp"}) {
    SCOPED_TRACE(target);
    fs::remove(link);
    fs::create_symlink(target, link);
    w->WritePicture(link, false);
    ASSERT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), target);
    EXPECT_EQ(Bytes(env->Root + target).substr(0, 2), "BM");
  }
  EXPECT_EQ(QDir(QString::fromStdString(env->Root + "real")).entryList(QDir::Files | QDir::Hidden),
            QStringList({"new.bmp", "old.bmp"}));
}

// A picture file the user may not write is refused with the file error,
// although its folder would allow replacing it; its bytes and mode stay.
TEST_F(PictureExport, PictureTheUserMayNotWriteIsRefused) {
  const struct {
    const char* name;
    mode_t mode;
    bool written;
  } cases[] = {{"writable.bmp", 0644, true}, {"read-only.bmp", 0444, false}};
  for (const auto& c : cases) {
    std::ofstream(env->Root + c.name) << "old picture";
    ::chmod((env->Root + c.name).c_str(), c.mode);
  }
  hostile::TOrdinaryUser user({env->Root, env->Root + cases[0].name, env->Root + cases[1].name});
  ASSERT_TRUE(user.ModesBind()) << "the tests could not act as an ordinary user";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = env->Root + c.name;
    std::string error;
    try {
      w->WritePicture(path, false);
    } catch (const EPictureError& e) {
      error = e.what();
    }
    // The error an open for writing in place gives.
    EXPECT_EQ(error, c.written ? "" : path + ": cannot write the picture file: Permission denied");
    EXPECT_EQ(Bytes(path) == "old picture", !c.written);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, c.mode) << "the mode stays";
  }
  EXPECT_EQ(Entries(), QStringList({"read-only.bmp", "writable.bmp"}));
}

// Only a regular file is replaced: a FIFO at the name, or behind a link,
// is refused with the file error and stays. A file that is replaced stays
// what it was: its other name sees the picture, a user's file stays the
// user's, and a file the user may write in a folder the user may not is
// written in place.
TEST_F(PictureExport, ReplacedPicturesStayWhatTheyWere) {
  namespace fs = std::filesystem;
  const std::string fifo = env->Root + "fifo.bmp";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  fs::create_symlink("fifo.bmp", env->Root + "to-fifo.bmp");
  for (const std::string& path : {fifo, env->Root + "to-fifo.bmp"}) {
    std::string error;
    try {
      w->WritePicture(path, false);
    } catch (const EPictureError& e) {
      error = e.what();
    }
    EXPECT_EQ(error, path + ": cannot write the picture file: not a regular file");
    EXPECT_TRUE(fs::is_fifo(fifo));
  }
  const std::string linked = env->Root + "linked.bmp";
  std::ofstream(linked) << "old picture";
  fs::create_hard_link(linked, env->Root + "other-name.bmp");
  w->WritePicture(linked, false);
  EXPECT_EQ(Bytes(env->Root + "other-name.bmp").substr(0, 2), "BM");
  if (::geteuid() != 0) GTEST_SKIP() << "the other cases need another user";
  const std::string users = env->Root + "users.bmp";
  std::ofstream(users) << "old picture";
  ASSERT_EQ(::chown(users.c_str(), hostile::TOrdinaryUser::kNobody, hostile::TOrdinaryUser::kNobody), 0);
  w->WritePicture(users, false);
  struct stat st {};
  ASSERT_EQ(::stat(users.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, hostile::TOrdinaryUser::kNobody);
  EXPECT_EQ(st.st_gid, hostile::TOrdinaryUser::kNobody);
  EXPECT_EQ(Bytes(users).substr(0, 2), "BM");
  fs::create_directories(env->Root + "roots");
  ::chmod((env->Root + "roots").c_str(), 0755);
  const std::string inRoots = env->Root + "roots/open.bmp";
  std::ofstream(inRoots) << "old picture";
  ::chmod(inRoots.c_str(), 0666);
  fs::permissions(env->Root, fs::perms::others_exec, fs::perm_options::add);  // the way to it
  {
    hostile::TOrdinaryUser user({});
    ASSERT_TRUE(user.ModesBind());
    EXPECT_NO_THROW(w->WritePicture(inRoots, false));
  }
  EXPECT_EQ(Bytes(inRoots).substr(0, 2), "BM");
}

class CloseOutput : public PictureExport {
 protected:
  // Where an opened file's background picture is copied: the run's own
  // folder, which this makes.
  std::string BackTemp() { return A::FRunFolder(*w).File("TMP%ZUMO3%GND%IMG.bmp"); }
};

TEST_F(CloseOutput, NeitherOutputOnlyTheTemporaryBackgroundGoes) {
  const std::string backTemp = BackTemp();
  ASSERT_FALSE(backTemp.empty());
  std::ofstream(backTemp) << "x";
  AddLine(Doc(), 100, 100, 10);
  ShowAll();
  EXPECT_TRUE(w->close());
  EXPECT_FALSE(Exists(backTemp));
  EXPECT_FALSE(Exists(shell::FolderOf(backTemp))) << "the run's folder goes with it";
  EXPECT_TRUE(Entries().isEmpty());
  EXPECT_TRUE(env->Dialogs->Messages().empty());
}

TEST_F(CloseOutput, StrokeFileAndPictureAtClose) {
  AddLine(Doc(), 100, 100, 10);
  ShowAll();
  A::FOutStrokePath(*w) = env->Root + "out.stk";
  A::FOutPicturePath(*w) = env->Root + "out.png";  // no extension added: a bitmap
  Size(512, 512);
  EXPECT_TRUE(w->close());
  TPenReplay2 back(1024, 718);
  EXPECT_EQ(back.LoadFromFile(env->Root + "out.stk"), 0);
  EXPECT_EQ(back.GetCount(), 1);
  TBitmap b;
  b.LoadFromFile(env->Root + "out.png");
  EXPECT_EQ(b.Width(), 512);
}

TEST_F(CloseOutput, ViewOnlyAwayFromTheStartWritesNoStrokeFile) {
  AddLine(Doc(), 100, 100, 10);
  ShowAll();
  A::FViewOnly(*w) = 1;
  A::FOutStrokePath(*w) = env->Root + "out.stk";
  A::FOutPicturePath(*w) = env->Root + "out.JPG";
  EXPECT_TRUE(w->close());
  EXPECT_FALSE(Exists(env->Root + "out.stk"));
  EXPECT_EQ(Bytes(env->Root + "out.JPG").substr(0, 2), "\xFF\xD8");
}

TEST_F(CloseOutput, StrokeFileThatCannotBeWrittenIsToldOnceAndTheWindowCloses) {
  AddLine(Doc(), 100, 100, 10);
  ShowAll();
  A::FOutStrokePath(*w) = env->Root + "no/such/folder/out.stk";
  A::FOutPicturePath(*w) = env->Root + "out.bmp";
  w->show();
  EXPECT_TRUE(w->close());
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(env->Dialogs->Messages(),
            std::vector<std::string>{"message 1\n" + env->Root + "no/such/folder/out.stk: No such file or directory"})
      << "the save command's failure, with the file and the reason";
  EXPECT_TRUE(Exists(env->Root + "out.bmp")) << "the picture is written all the same";
}

// A sealed stroke file of a stroke and then records as given, after its
// stroke; points spread with step.
void WriteSealed(const std::string& path, const std::vector<std::uint8_t>& records, int step = 1) {
  TPenReplay2 doc(1024, 718);
  AddLine(doc, 100, 100, 10);
  std::vector<std::uint8_t> image = stroke_image::BuildImage(doc, 1);
  image[540] = std::uint8_t(step);
  image.insert(image.end(), records.begin(), records.end());
  for (int i = 0; i < 4; ++i) image[8 + std::size_t(i)] = std::uint8_t(image.size() >> (8 * i));
  std::vector<unsigned char> sealed;
  ASSERT_EQ(CodecEncodeImage(image.data(), int(image.size()), sealed), 0);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(sealed.data()), std::streamsize(sealed.size()));
}

std::vector<std::uint8_t> U32s(std::initializer_list<std::uint32_t> values) {
  std::vector<std::uint8_t> out;
  for (std::uint32_t v : values)
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
  return out;
}

// A background record (centred picture) holding bmp.
std::vector<std::uint8_t> BackgroundRecord(std::vector<std::uint8_t> bmp) {
  std::vector<std::uint8_t> record = U32s({5, 5, 2, 2, std::uint32_t(bmp.size())});
  record.insert(record.end(), bmp.begin(), bmp.end());
  return record;
}

// The headers of a 24-bit BMP of width x height pixels, without its pixels.
std::vector<std::uint8_t> BmpHeaders(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> bmp = {'B', 'M'};
  const std::vector<std::uint8_t> rest = U32s({54, 0, 54, 40, width, height, 0x00180001, 0, 0, 0, 0, 0, 0});
  bmp.insert(bmp.end(), rest.begin(), rest.end());
  return bmp;
}

// The document a failed reading leaves is empty, or holds part of the file
// at most: written at close it would take the place of the very file the
// user could not open, whether the reading ended with a result or an error.
TEST_F(CloseOutput, StrokeFileNeverReplacesAFileTheCommandLineCouldNotRead) {
  const std::string junk = env->Root + "junk.stk", theirs = env->Root + "theirs.stk";
  const std::string damaged = env->Root + "damaged.stk", large = env->Root + "large.stk",
                    many = env->Root + "many.stk";
  std::vector<std::uint8_t> notBmp = BmpHeaders(64, 48);
  notBmp[0] = 'X';
  WriteSealed(damaged, BackgroundRecord(notBmp));
  WriteSealed(large, BackgroundRecord(BmpHeaders(16000, 10000)));
  // A million zero-length points, spread four times.
  std::vector<std::uint8_t> points = U32s({0, 0, 1000000});
  points.resize(points.size() + 16000000);
  WriteSealed(many, points, 4);
  std::ofstream(junk) << "not a stroke file";
  TPenReplay2 other(1024, 718);
  AddLine(other, 100, 100, 10);
  other.FPermissions = 0xFFFFFFFE;  // others may not open it
  ASSERT_EQ(other.SaveToFile(theirs, 1, "someone else", "pw"), 0);
  QDir().mkdir(QString::fromStdString(env->Root + "sub"));
  ASSERT_EQ(::symlink(junk.c_str(), (env->Root + "link.stk").c_str()), 0);
  const struct {
    const char* Name;
    std::string Opened, Written;
    std::string Shown;
  } cases[] = {
      {"not a stroke file", junk, junk, "message 4"},
      {"the same file by other names", env->Root + "sub/../junk.stk", env->Root + "link.stk", "message 4"},
      {"another author's file that may not be opened", theirs, theirs, "message 11"},
      {"strokes and a damaged background picture", damaged, damaged, damaged + ": not a BMP picture"},
      {"strokes and a background beyond the picture budget", large, large,
       large + ": the picture of 16000 x 10000 pixels needs 458 MiB, more than the 192 MiB a picture may take"},
      {"more points than memory allows", many, many,
       many + ": its strokes and stamps need more than the 128 MiB of memory that the items of a stroke file "
              "may take"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    env->Dialogs->Calls.clear();
    w.reset();  // one window at a time: each binds and frees the codec
    w = wintest::MakeWindow();
    const std::string before = Bytes(c.Written);
    // An error of the reading ends the command line, shown as the create
    // event shows it.
    ui::Protect([&] { A::ProcessCommandLine(*w, {"-s:" + c.Written, c.Opened}); });
    EXPECT_TRUE(w->close());
    EXPECT_EQ(env->Dialogs->Messages(),
              (std::vector<std::string>{
                  c.Shown, "message 1\n" + c.Written + ": it could not be opened in this run, so it is not written over"}));
    EXPECT_EQ(Bytes(c.Written), before) << "the file stays as it was";
  }
  // A file that did not exist is written: a new sheet under its name.
  env->Dialogs->Calls.clear();
  w.reset();
  w = wintest::MakeWindow();
  const std::string fresh = env->Root + "new.stk";
  A::ProcessCommandLine(*w, {fresh, "-s:" + fresh});
  EXPECT_TRUE(w->close());
  EXPECT_EQ(env->Dialogs->Messages(), std::vector<std::string>{"message 2"});
  TPenReplay2 back(1024, 718);
  EXPECT_EQ(back.LoadFromFile(fresh), 0);
}

// A replay is a view: a close while it runs (at its third stroke here)
// writes the sheet as it stood when the replay began, the stroke file and
// the picture alike: all eight strokes, or the six a step back had left.
TEST_F(CloseOutput, ACloseDuringAReplayWritesTheSheetAsItStoodBefore) {
  for (const int shown : {8, 6}) {
    SCOPED_TRACE(shown);
    w.reset();  // one window at a time: each binds and frees the codec
    w = wintest::MakeWindow();
    for (int i = 0; i < 8; ++i) AddLine(Doc(), 100, 60 + 80.0f * float(i), 30);
    ShowAll();
    A::FGotoTarget(*w) = shown;
    w->GotoPointExecute(nullptr);
    A::FOutStrokePath(*w) = env->Root + "out.stk";
    A::FOutPicturePath(*w) = env->Root + "out.bmp";
    Size(1024, 718);
    w->DataPlayExecute(nullptr);
    w->Timer2->stop();  // the test drives the ticks
    const int at = shown == 8 ? 3 : 7;
    for (int ticks = 0; ticks < 1000 && !(Position() == at && A::FStrokeUnfinished(*w)); ++ticks)
      w->Timer2Timer(nullptr);
    ASSERT_EQ(Position(), at);
    ASSERT_TRUE(A::FReplaying(*w));
    EXPECT_TRUE(w->close());
    TPenReplay2 back(1024, 718);
    ASSERT_EQ(back.LoadFromFile(env->Root + "out.stk"), 0);
    EXPECT_EQ(back.GetCount(), shown);
    TBitmap picture;
    picture.LoadFromFile(env->Root + "out.bmp");
    for (int i = 0; i < 8; ++i) EXPECT_EQ(Dark(picture.Pixel(200, 60 + 80 * i)), i < shown) << "stroke " << i + 1;
  }
}

// A size below one pixel, as typed on the command line, is told as the
// picture asked for, with why it cannot be made; nothing is written.
TEST_F(CloseOutput, ASizeBelowOnePixelIsToldAsThePictureAskedFor) {
  const std::string path = env->Root + "out.bmp";
  const std::pair<const char*, const char*> cases[] = {{"-5", "-5"}, {"1024", "0"}, {"0", "718"}, {"-1", "1"}};
  for (const auto& [width, height] : cases) {
    SCOPED_TRACE(std::string(width) + " x " + height);
    env->Dialogs->Calls.clear();
    w.reset();  // one window at a time: each binds and frees the codec
    w = wintest::MakeWindow();
    A::ProcessCommandLine(*w, {std::string("-w:") + width, std::string("-h:") + height, "-o:" + path});
    EXPECT_TRUE(w->close());
    EXPECT_EQ(env->Dialogs->Messages(),
              std::vector<std::string>{path + ": a picture of " + width + " x " + height +
                                       " pixels cannot be made: its width and height must be at least 1"});
    EXPECT_FALSE(Exists(path));
  }
}

TEST_F(CloseOutput, PictureThatCannotBeWrittenIsToldOnceAndTheWindowCloses) {
  A::FOutStrokePath(*w) = env->Root + "out.stk";
  A::FOutPicturePath(*w) = env->Root + "out.bmp";
  Size(0, 0);
  w->show();
  EXPECT_TRUE(w->close());
  EXPECT_FALSE(w->isVisible());
  ASSERT_EQ(env->Dialogs->Messages().size(), 1u);
  EXPECT_NE(env->Dialogs->Messages()[0].find("out.bmp"), std::string::npos);
  EXPECT_TRUE(Exists(env->Root + "out.stk"));
  EXPECT_FALSE(Exists(env->Root + "out.bmp"));
}

}  // namespace

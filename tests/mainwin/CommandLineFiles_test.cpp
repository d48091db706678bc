// Stroke files on the command line: read whole into the working document
// under the ownership rule, with their backgrounds, the last one staying.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "engine/SettingsStore.h"
#include "engine/StrokeImage.h"
#include "platform/ui/Application.h"
#include "tests/mainwin/support/WindowAccess.h"
#include "tests/mainwin/support/WindowFixture.h"
#include "tests/support/FullSheet.h"

using A = TZumo3WinAccess;
using wintest::MakeWindow;
using wintest::TWindowEnv;

namespace {

// Runs the arguments under ui::Protect, as the create event takes them; the tests read any error
// from the dialog messages.
void Arguments(TZumo3Win& w, const std::vector<std::string>& args) {
  ui::Protect([&] { A::ProcessCommandLine(w, args); });
}

// Ten points 20 apart at radius 6, then a point of radius 0 at x + 200. The tests count one
// document item per call, so three calls give GetCount() == 3.
void AddStroke(TPenReplay2& doc, float x, float y) {
  for (int i = 0; i < 10; ++i) doc.AddPoint(x + 20.0f * float(i), y, 6.0f);
  doc.AddPoint(x + 200.0f, y, 0.0f);
}

TBitmap Filled(int width, int height, TColor colour) {
  TBitmap b(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) b.SetPixel(x, y, colour);
  return b;
}

class CommandLineFiles : public testing::Test {
 protected:
  // Each test starts with a fresh window. Tests that need another window reset this one first.
  void SetUp() override { w = MakeWindow(); }

  // A file of `strokes` strokes, by the logged-in author unless told.
  std::string Save(const std::string& name, int strokes, const char* author = nullptr,
                   std::uint32_t permissions = TPenReplay2::kAllPermissions, const TBitmap* background = nullptr) {
    // Strokes start at y = 100 and step 50 down, so with three strokes the third runs along y =
    // 200 from x = 100, under the pixel (200, 200) that a test checks.
    TPenReplay2 doc(1024, 718);
    for (int i = 0; i < strokes; ++i) AddStroke(doc, 100.0f, 100.0f + 50.0f * float(i));
    // The background sits at left 2 and top 3, so a 100 x 80 picture covers the pixel (5, 5).
    if (background) doc.SetBackground(background, 2, 3);
    doc.FPermissions = permissions;
    const std::string path = env.Root + name;
    // Without an explicit author, the file is saved under the window's own author and password, so
    // it opens as the user's own. With one, it belongs to someone else and falls under its
    // permissions.
    const char* who = author ? author : A::FAuthor(*w);
    const char* password = author ? "their password" : A::FPassword(*w);
    EXPECT_EQ(doc.SaveToFile(path, 1, who, password), 0);
    return path;
  }

  TWindowEnv env;
  std::unique_ptr<TZumo3Win> w;
};

TEST_F(CommandLineFiles, TheLastFileStaysDrawnWholeAt100Percent) {
  const std::string first = Save("first.stk", 1), second = Save("second.stk", 3);
  // A zoom that is not 100 %, to show that opening the files resets it.
  w->RadioButton3->SetChecked(true);  // 400 %
  ASSERT_EQ(A::FZoom(*w), 4.0f);
  // The option after the two files proves processing continues past them.
  Arguments(*w, {first, second, "-w:800"});
  EXPECT_TRUE(env.Dialogs->Messages().empty());
  EXPECT_EQ(A::FDocument(*w)->GetCount(), 3) << "the second replaces the first";
  EXPECT_EQ(w->DataOpenDialog.FileName, second);
  EXPECT_EQ(w->PlayerBar->Max(), 3);
  EXPECT_EQ(w->PlayerBar->Position(), 3) << "the play position after the last item";
  EXPECT_EQ(A::FZoom(*w), 1.0f);
  EXPECT_TRUE(w->RadioButton1->Checked());
  EXPECT_EQ(A::FZoomIndex(*w), 0);
  EXPECT_EQ(A::FViewOnly(*w), 0);
  EXPECT_NE(w->ImgA->Picture()->Pixel(200, 200), clWhite) << "the third stroke is drawn";
  EXPECT_EQ(A::FOutWidth(*w), 800) << "arguments after files go on";
}

TEST_F(CommandLineFiles, AnotherAuthorsFileUnderItsPermissions) {
  struct Case {
    std::uint32_t permissions;
    std::string message;
    int count, viewOnly;
  };
  // With bit 0 cleared the file is refused and nothing is read. With bit 1 cleared it opens for
  // viewing only. With all bits set it opens like the user's own, without a message.
  const Case cases[] = {
      {0xFFFFFFFE, "This file belongs to another author and may not be opened.", 0, 0},
      {0xFFFFFFFD, "This file belongs to another author: it is shown for viewing only.", 2, 1},
      {0xFFFFFFFF, "", 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.permissions);
    // Cleared so that messages[0] is this case's message.
    env.Dialogs->Calls.clear();
    w.reset();  // one window at a time: each binds and frees the codec
    w = MakeWindow();
    Arguments(*w, {Save("theirs.stk", 2, "someone else", c.permissions)});
    const auto messages = env.Dialogs->Messages();
    EXPECT_EQ(messages.empty() ? "" : messages[0], c.message);
    EXPECT_EQ(A::FDocument(*w)->GetCount(), c.count);
    EXPECT_EQ(A::FViewOnly(*w), c.viewOnly);
    if (c.count == 0) {
      // The first stroke would lie along y = 100 from x = 100, so this pixel stays white only if
      // nothing was drawn.
      EXPECT_EQ(w->ImgA->Picture()->Pixel(200, 100), clWhite) << "the paper stays empty";
    }
  }
}

TEST_F(CommandLineFiles, ReadingResultsAreShownAndTheRestGoesOn) {
  // A plain image of a newer minor version.
  TPenReplay2 doc(1024, 718);
  AddStroke(doc, 10, 10);
  auto image = stroke_image::BuildImage(doc, 1);
  image[4] = 0x04;  // version 0x00010004
  const std::string newer = env.Root + "newer.stk";
  FILE* out = std::fopen(newer.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  std::fwrite(image.data(), 1, image.size(), out);
  std::fclose(out);
  // A reading error does not end the processing: the missing file is still tried, and -h:300 still
  // takes effect.
  Arguments(*w, {newer, env.Root + "missing.stk", "-h:300"});
  EXPECT_EQ(env.Dialogs->Messages(),
            (std::vector<std::string>{"The file was written by a newer version (1.04).", "The file cannot be opened."}));
  // Neither file left anything in the document.
  EXPECT_EQ(A::FDocument(*w)->GetCount(), 0);
  EXPECT_EQ(w->PlayerBar->Max(), 0);
  EXPECT_EQ(A::FOutHeight(*w), 300);
}

// A picture that would make the opened sheet's stroke file too large to
// open again is refused with a word, and the sheet keeps its paper.
TEST_F(CommandLineFiles, APictureTooLargeForTheSheetIsRefused) {
  TPenReplay2 doc(1024, 718);
  ASSERT_GT(fullsheet::FillWithPlacements(doc, std::make_shared<TBitmap>(4096, 2864)), 100);
  const std::string path = env.Root + "full.stk";
  ASSERT_EQ(doc.SaveToFile(path, 1, A::FAuthor(*w), A::FPassword(*w)), 0);
  Filled(1000, 1000, 0xFF0000).SaveToFile(env.Root + "large.bmp");
  // The file's sheet is filled with placements first, so a 1000 x 1000 picture is past what the
  // sheet can still hold.
  Arguments(*w, {path, "-b:" + env.Root + "large.bmp"});
  EXPECT_EQ(env.Dialogs->Messages(), std::vector<std::string>({kBackgroundTooLarge}));
  // The refusal changes nothing: no background kind, no background bitmap, and the same strokes.
  EXPECT_EQ(A::FBackKind(*w), 0);
  EXPECT_EQ(A::FDocument(*w)->FBackground, nullptr);
  EXPECT_EQ(A::FDocument(*w)->GetCount(), doc.GetCount());
}

TEST_F(CommandLineFiles, APictureThenAFileWithAndWithoutItsOwnBackground) {
  const TColor blue = 0xFF0000, green = 0x00FF00;
  Filled(300, 200, blue).SaveToFile(env.Root + "pic.bmp");
  const TBitmap own = Filled(100, 80, green);
  const std::string withOwn = Save("own.stk", 1, nullptr, TPenReplay2::kAllPermissions, &own);
  const std::string plain = Save("plain.stk", 1);

  // The picture comes first, and then the file's own 100-wide background replaces the 300-wide
  // picture.
  Arguments(*w, {"-b:" + env.Root + "pic.bmp", withOwn});
  EXPECT_EQ(A::FBackKind(*w), 2);
  ASSERT_TRUE(A::FBackImage(*w));
  EXPECT_EQ(A::FBackImage(*w)->Width(), 100) << "the file's background replaces the picture";
  EXPECT_EQ(w->ImgA->Picture()->Pixel(5, 5), green) << "placed at left and top";

  w.reset();  // one window at a time: each binds and frees the codec
  w = MakeWindow();
  Arguments(*w, {"-b:" + env.Root + "pic.bmp", plain});
  EXPECT_EQ(A::FBackKind(*w), 0) << "a file without background: white paper";
  // This is the centre of the 1024 x 718 paper (512, 359), where the centred picture would have
  // shown.
  EXPECT_EQ(w->ImgA->Picture()->Pixel(512, 359), clWhite);
  EXPECT_TRUE(env.Dialogs->Messages().empty());
}

}  // namespace

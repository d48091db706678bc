// The command line of the main window (options, the background picture,
// stroke files) and the settings reload after an accepted options form.
#include <QApplication>
#include <QCursor>

#include <cstring>
#include <sstream>

#include <gtest/gtest.h>

#include "dialogs/BGDlg.h"
#include "dialogs/MainC.h"
#include "engine/SettingsStore.h"
#include "platform/graphics/Jpeg.h"
#include "platform/ui/Application.h"
#include "platform/ui/Cursors.h"
#include "tests/mainwin/support/WindowAccess.h"
#include "tests/mainwin/support/WindowFixture.h"

using A = TZumo3WinAccess;
using wintest::MakeWindow;
using wintest::TWindowEnv;

namespace {

// The arguments as the create event takes them: an error ends the
// processing and is shown.
void Arguments(TZumo3Win& w, const std::vector<std::string>& args) {
  ui::Protect([&] { A::ProcessCommandLine(w, args); });
}

TBitmap Filled(int width, int height, TColor colour) {
  TBitmap b(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) b.SetPixel(x, y, colour);
  return b;
}

// The options form of the program while a test runs.
class TOptionsForm {
 public:
  TOptionsForm() : FForm(ui::CreateForm<TFormCfg>()) { FormCfg = FForm.get(); }
  ~TOptionsForm() { FormCfg = nullptr; }
  TFormCfg& operator*() { return *FForm; }

 private:
  std::unique_ptr<TFormCfg> FForm;
};

// The options form's next showing does this, then presses Accept or Exit.
void WhenOptionsShow(std::function<void(TFormCfg&)> edit, bool accept) {
  wintest::WhenModal([=](QWidget* modal) {
    auto* form = qobject_cast<TFormCfg*>(modal);
    ASSERT_NE(form, nullptr);
    edit(*form);
    (accept ? form->Button4 : form->Button6)->click();
  });
}

}  // namespace

TEST(CommandLine, Options) {
  struct Case {
    std::vector<std::string> args;
    int width, height;
    float radius;
    TColor ink;
    std::string picture, strokes;
  };
  const Case cases[] = {
      {{"-w:800"}, 800, 718, 10.0f, 0, "", ""},
      {{"-w=800"}, 800, 718, 10.0f, 0, "", ""},
      {{"-W:800"}, 1024, 718, 10.0f, 0, "", ""},  // lower case only
      {{"-x:800", "-h:300"}, 1024, 300, 10.0f, 0, "", ""},
      {{"-w:-5", "-h:0"}, -5, 0, 10.0f, 0, "", ""},
      {{"-w", "-h:300"}, 1024, 718, 10.0f, 0, "", ""},  // too short: the end
      {{"-h:", "-w:5"}, 1024, 718, 10.0f, 0, "", ""},
      {{"-p:35"}, 1024, 718, 3.5f, 0, "", ""},
      {{"-c:255"}, 1024, 718, 10.0f, 255, "", ""},
      {{"-c:$FF00", "-p:-20"}, 1024, 718, -2.0f, 0xFF00, "", ""},
      {{"-o:out.jpg", "-s:/tmp/sheet.stk"}, 1024, 718, 10.0f, 0, "out.jpg", "/tmp/sheet.stk"},
      {{"-o:first.jpg", "-o?second.bmp"}, 1024, 718, 10.0f, 0, "second.bmp", ""},
      // Characters, not bytes: a separator of three bytes is one character.
      {{"-w→800"}, 800, 718, 10.0f, 0, "", ""},
      {{"-o→été.jpg"}, 1024, 718, 10.0f, 0, "été.jpg", ""},
      {{"-w→", "-h:300"}, 1024, 718, 10.0f, 0, "", ""},  // three characters: the end
      {{"-é:", "-h:300"}, 1024, 718, 10.0f, 0, "", ""},
      {{"-é:5", "-h:300"}, 1024, 300, 10.0f, 0, "", ""},  // no such letter
      // Bytes that are no UTF-8 (Latin-1 "é"): kept as they are, each counted
      // as one character where the rules count.
      {{"-o:\xe9t\xe9.jpg"}, 1024, 718, 10.0f, 0, "\xe9t\xe9.jpg", ""},
      {{"-w\xe9" "800"}, 800, 718, 10.0f, 0, "", ""},
      {{"-\xe9:5", "-h:300"}, 1024, 300, 10.0f, 0, "", ""},
  };
  TWindowEnv env;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    auto w = MakeWindow();
    A::FInkFamily(*w) = 2;
    A::FInkShade(*w) = 3;
    Arguments(*w, c.args);
    EXPECT_EQ(A::FOutWidth(*w), c.width);
    EXPECT_EQ(A::FOutHeight(*w), c.height);
    EXPECT_FLOAT_EQ(A::FMaxRadius(*w), c.radius);
    EXPECT_EQ(A::FInkColor(*w), c.ink);
    EXPECT_EQ(A::FInkFamily(*w), 2) << "the ink family stays";
    EXPECT_EQ(A::FInkShade(*w), 3);
    EXPECT_EQ(A::FOutPicturePath(*w), c.picture);
    EXPECT_EQ(A::FOutStrokePath(*w), c.strokes);
  }
  EXPECT_TRUE(env.Dialogs->Messages().empty());
}

TEST(CommandLine, AValueThatIsNoIntegerEndsTheProcessingInTheErrorBox) {
  TWindowEnv env;
  for (const char* bad : {"-h:abc", "-h:12x", "-h:99999999999", "-h: 5", "-h:0x"}) {
    SCOPED_TRACE(bad);
    env.Dialogs->Calls.clear();
    auto w = MakeWindow();
    Arguments(*w, {"-w:800", bad, "-o:late.jpg"});
    EXPECT_EQ(A::FOutWidth(*w), 800) << "what came before stays";
    EXPECT_EQ(A::FOutHeight(*w), 718);
    EXPECT_EQ(A::FOutPicturePath(*w), "") << "later arguments are not processed";
    ASSERT_EQ(env.Dialogs->Messages().size(), 1u);
    EXPECT_NE(env.Dialogs->Messages()[0].find("not a valid integer"), std::string::npos);
  }
  // The message quotes the value whole, after a separator of several bytes.
  env.Dialogs->Calls.clear();
  auto w = MakeWindow();
  Arguments(*w, {"-h→abc"});
  EXPECT_EQ(env.Dialogs->Messages(), std::vector<std::string>{"'abc' is not a valid integer value"});
}

TEST(CommandLine, BackgroundPicture) {
  TWindowEnv env;
  const TColor blue = 0xFF0000;
  Filled(200, 100, blue).SaveToFile(env.Root + "x.Bmp");
  {
    auto w = MakeWindow();
    Arguments(*w, {"-b:" + env.Root + "x.Bmp"});  // the extension compared upper-cased
    EXPECT_TRUE(env.Dialogs->Messages().empty());
    EXPECT_EQ(A::FBackKind(*w), 2);
    EXPECT_EQ(A::FBackMode(*w), 2) << "centred";
    ASSERT_TRUE(A::FBackImage(*w));
    EXPECT_EQ(A::FBackImage(*w)->Width(), 200);
    EXPECT_EQ(A::FBGDialog(*w)->FTransparency, 0);
    EXPECT_EQ(A::FBGDialog(*w)->FPendingImage, env.Root + "x.Bmp");
    EXPECT_EQ(A::FDocument(*w)->FBackKind, 2);
    EXPECT_EQ(w->ImgA->Picture()->Pixel(512, 359), blue) << "drawn at the paper's centre";
    EXPECT_EQ(w->ImgA->Picture()->Pixel(10, 10), clWhite);
  }
  {
    const auto jpeg = EncodeJpeg(Filled(64, 64, 0x0000FF), 90, "red");
    FILE* out = std::fopen((env.Root + "x.jpeg").c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(jpeg.data(), 1, jpeg.size(), out);
    std::fclose(out);
    auto w = MakeWindow();
    Arguments(*w, {"-b:" + env.Root + "x.jpeg"});
    EXPECT_TRUE(env.Dialogs->Messages().empty());
    EXPECT_EQ(A::FBackKind(*w), 2);
    EXPECT_EQ(A::FBackImage(*w)->Width(), 64);
  }
  {
    // Not ".BMP": read as JPEG, which a BMP file under another name is not.
    Filled(20, 20, blue).SaveToFile(env.Root + "x.png");
    auto w = MakeWindow();
    Arguments(*w, {"-b:" + env.Root + "x.png", "-w:800"});
    ASSERT_EQ(env.Dialogs->Messages().size(), 1u) << "the picture error";
    EXPECT_EQ(A::FBackKind(*w), 0);
    ASSERT_TRUE(A::FBackImage(*w)) << "the new bitmap stays, empty";
    EXPECT_TRUE(A::FBackImage(*w)->Empty());
    EXPECT_EQ(A::FBGDialog(*w)->FPendingImage, env.Root + "x.png") << "the chooser keeps its preset";
    EXPECT_EQ(A::FOutWidth(*w), 1024) << "the processing ended";
  }
}

namespace {

// Files that claim pictures past the budget in a few bytes: a BMP header of
// 8192 x 8193 pixels and a JPEG frame of 9500 x 9500.
void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  FILE* out = std::fopen(path.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), out);
  std::fclose(out);
}
std::vector<std::uint8_t> BmpClaiming(int width, int height) {
  std::stringstream bytes;
  TBitmap(1, 1).SaveToStream(bytes);
  std::string s = bytes.str();
  std::memcpy(&s[18], &width, 4);
  std::memcpy(&s[22], &height, 4);
  return {s.begin(), s.end()};
}
std::vector<std::uint8_t> JpegClaiming(int width, int height) {
  std::vector<std::uint8_t> jpeg = EncodeJpeg(Filled(16, 16, clWhite), 90, "plain");
  for (std::size_t i = 2; i + 8 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      jpeg[i + 5] = std::uint8_t(height >> 8), jpeg[i + 6] = std::uint8_t(height);
      jpeg[i + 7] = std::uint8_t(width >> 8), jpeg[i + 8] = std::uint8_t(width);
      break;
    }
  return jpeg;
}

}  // namespace

// A picture past the budget is refused as it is read, with a message that
// names the file and its size, and the background taken before stays.
TEST(CommandLine, APictureBeyondTheBudgetIsRefusedAndChangesNothing) {
  TWindowEnv env;
  const TColor blue = 0xFF0000;
  Filled(200, 100, blue).SaveToFile(env.Root + "x.bmp");
  WriteFile(env.Root + "big.bmp", BmpClaiming(8192, 8193));
  WriteFile(env.Root + "big.jpg", JpegClaiming(9500, 9500));
  const struct Case {
    const char* name;
    const char* size;
  } cases[] = {{"big.bmp", "8192 x 8193"}, {"big.jpg", "9500 x 9500"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    env.Dialogs->Calls.clear();
    auto w = MakeWindow();
    Arguments(*w, {"-b:" + env.Root + "x.bmp"});
    Arguments(*w, {"-b:" + env.Root + c.name, "-w:800"});
    ASSERT_EQ(env.Dialogs->Messages().size(), 1u);
    const std::string message = env.Dialogs->Messages()[0];
    EXPECT_NE(message.find(env.Root + c.name), std::string::npos) << message;
    EXPECT_NE(message.find(c.size), std::string::npos) << message;
    EXPECT_EQ(A::FBackKind(*w), 2);
    ASSERT_TRUE(A::FBackImage(*w));
    EXPECT_EQ(A::FBackImage(*w)->Width(), 200);
    EXPECT_EQ(A::FBGDialog(*w)->FPendingImage, env.Root + "x.bmp");
    ASSERT_TRUE(A::FDocument(*w)->FBackground);
    EXPECT_EQ(A::FDocument(*w)->FBackground->Width(), 200);
    EXPECT_EQ(w->ImgA->Picture()->Pixel(512, 359), blue);
    EXPECT_EQ(A::FOutWidth(*w), 1024) << "the processing ended";
  }
}

TEST(CommandLine, AnOptionTooShortEndsTheProcessingBeforeAFile) {
  TWindowEnv env;
  auto w = MakeWindow();
  Arguments(*w, {"-w", env.Root + "sheet.stk"});
  EXPECT_EQ(w->DataOpenDialog.FileName, "") << "the file is not opened";
  EXPECT_TRUE(env.Dialogs->Messages().empty());
}

TEST(SettingsReload, AnAcceptedFormIsTakenUpAtOnce) {
  TWindowEnv env;
  auto w = MakeWindow();
  TOptionsForm options;
  A::FReplayRate(*w) = 7;  // as a hot key may have left it
  WhenOptionsShow(
      [](TFormCfg& f) {
        f.RadioButton7->SetChecked(true);  // pen cursor
        f.ComboBox1->setCurrentIndex(5);
        emit f.ComboBox1->activated(5);  // Fastest: 10
        f.TrackBar2->SetPosition(300);
        f.Button10->click();  // Max
        f.TrackBar1->SetPosition(100);
        f.RadioButton10->SetChecked(true);
      },
      true);
  w->CallOptionExecute(nullptr);
  EXPECT_EQ(A::FCursorStyle(*w), 2);
  EXPECT_EQ(w->TabletPanel->cursor().hotSpot(), ui::ScreenCursor(kPenCursor).hotSpot());
  EXPECT_EQ(w->TabletPanel->cursor().pixmap().toImage(), ui::ScreenCursor(kPenCursor).pixmap().toImage());
  EXPECT_EQ(A::FReplayRate(*w), 10);
  EXPECT_EQ(A::FPrsMax(*w), 300);
  EXPECT_FLOAT_EQ(A::FPressureCurve(*w)[300], 1023.0f) << "the curve rebuilt";
  EXPECT_NEAR(A::FPressureCurve(*w)[150], 511.5f, 0.01f);
  EXPECT_FLOAT_EQ(A::FExRatio(*w), 1.02f);
  EXPECT_FLOAT_EQ(A::FExRatioHalf(*w), 1.01f);
  EXPECT_FLOAT_EQ(A::FPrintScale(*w), 2.0f);
  EXPECT_TRUE(A::FPenContour(*w));
  EXPECT_STREQ(A::FAuthor(*w), "tester");

  // Exit, or the close box, changes nothing.
  A::FReplayRate(*w) = 4;
  WhenOptionsShow([](TFormCfg& f) { f.RadioButton5->SetChecked(true); }, false);
  w->CallOptionExecute(nullptr);
  EXPECT_EQ(A::FReplayRate(*w), 4);
  EXPECT_EQ(A::FCursorStyle(*w), 2);
  EXPECT_EQ(RegReadInt("Cursor_Style", -1), 2);
}

// A stored author of 256 bytes, as a stroke file keeps its author, is read
// back whole after the form is accepted, so the files saved next still open
// as the user's own.
TEST(SettingsReload, AnAuthorOf256BytesIsReadBackWhole) {
  TWindowEnv env;
  const std::string author = std::string(255, 'a') + "b";
  RegWriteString("Author", author);
  auto w = MakeWindow();
  TOptionsForm options;
  std::memset(A::FAuthor(*w), 0, kNameBufferSize);  // the reload, not the start, must fill it
  WhenOptionsShow([](TFormCfg&) {}, true);
  w->CallOptionExecute(nullptr);
  EXPECT_EQ(std::string(A::FAuthor(*w), kNameBufferSize), author);
  EXPECT_EQ(RegReadString("Author", ""), author) << "the form kept the stored author";
}

TEST(SettingsReload, AReportedSkinChangeReadsTheSkinFolderAgain) {
  TWindowEnv env;
  auto w = MakeWindow();
  TOptionsForm options;
  A::FSkinPath(*w) = "elsewhere/";
  // Only the settings program shows the skin row; the flag stands for it.
  WhenOptionsShow([](TFormCfg& f) { f.FSkinChanged = true; }, true);
  w->CallOptionExecute(nullptr);
  EXPECT_EQ(A::FSkinPath(*w), env.SkinDir);
  ASSERT_TRUE(A::FBmpGridPanel(*w));
  EXPECT_FALSE(A::FBmpGridPanel(*w)->Empty()) << "the grid panel's picture loaded again";
}

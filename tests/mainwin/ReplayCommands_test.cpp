// Saving, exporting and printing the sheet while a replay runs: a replay is
// only a view, so each command takes the sheet as it stood when the replay
// began, the replay waits while the command's dialogs are up, and after it
// the replay goes on as if nothing had come between.
#include <sys/stat.h>
#include <unistd.h>

#include <QImage>
#include <QPageSize>
#include <QPrinter>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string_view>
#include <tuple>

#include "dialogs/SaveDialog.h"
#include "engine/SettingsStore.h"
#include "platform/ui/Application.h"
#include "tests/mainwin/PaperViewKit.h"
#include "tests/support/ScopedEnv.h"

namespace {

using namespace viewtest;

constexpr int kStrokes = 8;
// Stroke i runs from (100, Row(i)) 30 points to the right.
float Row(int i) { return 60 + 80.0f * float(i); }

std::size_t Hash(const TBitmap& b) {
  return std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(b.Bits()), b.ImageSize()));
}

class ReplayCommands : public TViewFixture {
 protected:
  void SetUp() override {
    TViewFixture::SetUp();
    saveDlg = ui::CreateForm<TSaveStkDlg>();
    SaveStkDlg = saveDlg.get();
    ::mkdir((env->Root + "run").c_str(), 0700);
    runtime = std::make_unique<testenv::TScopedEnv>("XDG_RUNTIME_DIR", env->Root + "run");
  }
  void TearDown() override {
    SaveStkDlg = nullptr;
    saveDlg.reset();
    TViewFixture::TearDown();
    runtime.reset();
  }

  // A window of its own with the eight strokes, stepped to `shown` and
  // replaying from there (from the start when all are shown), the test
  // driving the ticks, stopped part-way through stroke `at` (before the
  // first tick for 0).
  void ReplayTo(int shown, int at) {
    w.reset();  // one window at a time: each binds and frees the codec
    w = wintest::MakeWindow();
    env->Dialogs->Calls.clear();
    for (const char* output : {"sheet.stk", "sheet.bmp", "page.pdf"}) ::unlink((env->Root + output).c_str());
    A::FSavePath(*w) = env->Root;
    BoundedCopy(A::FPassword(*w), "pw");
    std::strcpy(Doc().FTempPath, (env->Root + "zUmo%%temp").c_str());
    A::FOutWidth(*w) = 1024;
    A::FOutHeight(*w) = 718;
    A::FPrintScale(*w) = 1.0f;
    for (int i = 0; i < kStrokes; ++i) AddLine(Doc(), 100, Row(i), 30);
    ShowAll();
    A::FGotoTarget(*w) = shown;
    w->GotoPointExecute(nullptr);
    RegWriteInt("Replay_Rate", 3);
    w->DataPlayExecute(nullptr);
    w->Timer2->stop();
    if (at == 0) return;
    for (int ticks = 0; ticks < 1000 && !(Position() == at && A::FStrokeUnfinished(*w)); ++ticks) Tick();
    ASSERT_EQ(Position(), at);
    // A few points into the stroke, so that it is neither begun nor whole.
    for (int i = 0; i < 3; ++i) Tick();
    ASSERT_TRUE(A::FStrokeUnfinished(*w));
  }
  void Tick() { w->Timer2Timer(nullptr); }
  // The next save's options dialog answers OK, after `first` has run in it.
  static void ConfirmSaveOptions(std::function<void()> first = {}) {
    wintest::WhenModal([first](QWidget* form) {
      if (first) first();
      auto* d = static_cast<TSaveStkDlg*>(form);
      d->OKBtnClick(d->OKBtn);
    });
  }
  // The paper and the overview now and after each tick to the replay's end.
  std::vector<std::size_t> RestOfReplay() {
    std::vector<std::size_t> shown;
    for (int ticks = 0; ticks < 1000; ++ticks) {
      shown.push_back(Hash(Paper()) ^ Hash(Overview()) << 1);
      if (!A::FReplaying(*w)) break;
      Tick();
    }
    return shown;
  }

  std::unique_ptr<TSaveStkDlg> saveDlg;
  std::unique_ptr<testenv::TScopedEnv> runtime;
};

// Whether the picture, read at `scale` of the paper, has ink on stroke i.
std::vector<bool> InkedStrokes(const QImage& image, double scale) {
  std::vector<bool> inked;
  for (int i = 0; i < kStrokes; ++i) {
    const QRgb p = image.pixel(int(200 * scale), int(Row(i) * scale));
    inked.push_back(Dark(RGB(std::uint8_t(qRed(p)), std::uint8_t(qGreen(p)), std::uint8_t(qBlue(p)))));
  }
  return inked;
}

TEST_F(ReplayCommands, EachTakesTheSheetAsItStoodAndTheReplayGoesOn) {
  const std::string root = env->Root;
  // Whether the replay's timer ran and the current item, in each dialog.
  std::vector<std::pair<bool, TVEXAPenData*>> inDialogs;
  const auto note = [&] { inDialogs.emplace_back(w->Timer2->isActive(), Doc().GetCurrent()); };
  const struct {
    const char* Name;
    std::size_t Dialogs;
    std::function<void()> Run;
    // Which strokes the command's file holds.
    std::function<std::vector<bool>()> Held;
  } commands[] = {
      {"save", 2,
       [&] {
         env->Dialogs->FileAnswers.push_back(root + "sheet.stk");
         ConfirmSaveOptions(note);  // a dialog with an event loop of its own
         w->DataSaveExecute(nullptr);
       },
       [&] {
         TPenReplay2 back(1024, 718);
         std::strcpy(back.FTempPath, Doc().FTempPath);
         EXPECT_EQ(back.LoadFromFile(root + "sheet.stk"), 0);
         std::vector<bool> held(kStrokes);
         for (TVEXAPenData* item = back.FFirst; item; item = item->FNext) {
           const auto* stroke = static_cast<TStrokeData*>(item);
           EXPECT_EQ(stroke->FPointCount, 31) << "every stroke whole";
           held.at(std::size_t((stroke->FFirstPoint->FY - 60) / 80)) = true;
         }
         return held;
       }},
      {"picture", 1,
       [&] {
         env->Dialogs->FileAnswers.push_back(root + "sheet.bmp");
         w->SavePicExecute(nullptr);
       },
       [&] { return InkedStrokes(QImage(QString::fromStdString(root + "sheet.bmp")), 1); }},
      {"print", 1,
       [&] {
         env->Dialogs->PrintAnswers.push_back(true);
         env->Dialogs->OnPrinter = [&](QPrinter& p) {
           p.setOutputFormat(QPrinter::PdfFormat);
           p.setOutputFileName(QString::fromStdString(root + "page.pdf"));
           p.setResolution(600);
           p.setPageSize(QPageSize(QSizeF(11, 8), QPageSize::Inch, "test", QPageSize::ExactMatch));
           p.setPageMargins(QMarginsF(0, 0, 0, 0));
         };
         w->PrintPicExecute(nullptr);
       },
       [&] {
         const std::string cmd = "pdftoppm -q -singlefile -png -aa no -aaVector no -r 60 '" + root + "page.pdf' '" +
                                 root + "raster'";
         EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
         // The paper spans the 11 inch page's 660 pixels.
         return InkedStrokes(QImage(QString::fromStdString(root + "raster.png")), 660.0 / 1024);
       }},
  };
  // All eight strokes replayed from the start, or the six a step back left
  // replayed on from the sixth.
  for (const auto& [shown, at] : {std::pair{8, 3}, std::pair{6, 7}}) {
    ReplayTo(shown, at);
    const std::vector<std::size_t> alone = RestOfReplay();
    for (const auto& c : commands) {
      SCOPED_TRACE(std::string(c.Name) + " with " + std::to_string(shown) + " shown");
      ReplayTo(shown, at);
      TVEXAPenData* const replayed = Doc().GetCurrent();
      TVEXAPenData* const last = Doc().GotoIndex(shown - 1, false);
      // The replay's timer runs, as it does for the user, and waits while a
      // dialog is up: it would tick in the dialog's event loop.
      inDialogs.clear();
      env->Dialogs->OnCall = [&](const ui::TDialogCall&) { note(); };
      w->Timer2->start();
      c.Run();
      EXPECT_TRUE(w->Timer2->isActive()) << "the replay goes on";
      w->Timer2->stop();
      env->Dialogs->OnCall = nullptr;
      EXPECT_EQ(inDialogs, (std::vector<std::pair<bool, TVEXAPenData*>>(c.Dialogs, {false, last})));
      EXPECT_EQ(env->Dialogs->Messages(), std::vector<std::string>{});
      std::vector<bool> expected(kStrokes);
      for (int i = 0; i < shown; ++i) expected[std::size_t(i)] = true;
      EXPECT_EQ(c.Held(), expected);
      EXPECT_EQ(Position(), at);
      EXPECT_EQ(Doc().GetCurrent(), replayed);
      EXPECT_TRUE(A::FReplaying(*w));
      // The screen after each tick, as a replay without the command shows it.
      const std::vector<std::size_t> after = RestOfReplay();
      EXPECT_EQ(after.size(), alone.size()) << "ticks to the replay's end";
      const auto differs = std::mismatch(after.begin(), after.end(), alone.begin(), alone.end()).first;
      EXPECT_TRUE(differs == after.end()) << "the screen differs after tick " << differs - after.begin();
    }
  }
}

// A view-only sheet is saved only at its start, the start of the sheet as
// it stood: a replay from there moves on, and a replay of the whole sheet
// begins at the start.
TEST_F(ReplayCommands, AViewOnlySheetIsSavedAsWithoutTheReplay) {
  for (const auto& [shown, at, saved] : {std::tuple{0, 3, true}, std::tuple{8, 0, false}}) {
    SCOPED_TRACE(shown);
    ReplayTo(shown, at);
    A::FViewOnly(*w) = 1;
    if (saved) {
      env->Dialogs->FileAnswers.push_back(env->Root + "sheet.stk");
      ConfirmSaveOptions();
    }
    w->DataSaveExecute(nullptr);
    EXPECT_EQ(env->Dialogs->Messages(), saved ? std::vector<std::string>{} : std::vector<std::string>{"message 15"});
    TPenReplay2 back(1024, 718);
    std::strcpy(back.FTempPath, Doc().FTempPath);
    EXPECT_EQ(back.LoadFromFile(env->Root + "sheet.stk"), saved ? 0 : 1);
    EXPECT_EQ(back.GetCount(), 0) << "the sheet at its start";
  }
}

}  // namespace

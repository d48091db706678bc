// One pointer move over the paper while a stamp is placed, with the repaint
// it asks for: the stamp cut from a whole sheet (4096 x 2872) against a
// 100 x 100 one, both taken from the chooser at its largest preview (150),
// in the same run. Target: large / small <= 1.5.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/QtBench.h"
#include "dialogs/StampDialog.h"
#include "engine/SettingsStore.h"
#include "mainwin/MainB.h"
#include "tests/mainwin/support/WindowAccess.h"
#include "tests/mainwin/support/WindowFixture.h"

namespace {

using A = TZumo3WinAccess;
using qtbench::ThreadMs;

// A seal: a red frame and cross on white, so the white is left out.
TBitmap Seal(int w, int h) {
  TBitmap b(w, h);
  TCanvas& c = b.Canvas();
  c.Brush.Color = 0x0000C0;
  c.FillRect({0, 0, w, h});
  c.Brush.Color = clWhite;
  c.FillRect({w / 10, h / 10, w - w / 10, h - h / 10});
  c.Brush.Color = 0x0000C0;
  c.FillRect({w / 2 - w / 20, 0, w / 2 + w / 20, h});
  c.FillRect({0, h / 2 - h / 20, w, h / 2 + h / 20});
  return b;
}

struct BenchWindow {
  wintest::TWindowEnv env;  // outlives the window and the chooser
  std::unique_ptr<TZumo3Win> window;
  std::unique_ptr<TStampDlg> chooser;
  BenchWindow() {
    const std::string stamps = env.Root + "Stamp/";
    std::filesystem::create_directories(stamps);
    RegWriteString("Stamp_Path", stamps);
    Seal(4096, 2872).SaveToFile(stamps + "1-sheet.bmp");
    Seal(100, 100).SaveToFile(stamps + "2-small.bmp");
    window = wintest::MakeWindow();
    chooser = std::make_unique<TStampDlg>(nullptr, env.Root);
    StampDlg = chooser.get();
    chooser->FPreviewSize = 150;
    window->show();
    QCoreApplication::processEvents();
  }
  // Takes the stamp listed at `index` through the stamp command.
  bool Place(std::size_t index) {
    wintest::WhenModal([this, index](QWidget*) {
      if (index < chooser->FThumbnails.size()) chooser->SelectStamp(chooser->FThumbnails[index]);
      chooser->ChooseStamp(chooser->FPreview);
    });
    window->AddStampExecute(nullptr);
    QCoreApplication::processEvents();
    window->Timer1->stop();
    return A::FPlacingStamp(*window) && window->ImgStamp->isVisible();
  }
  // The pointer moves over the paper and the screen catches up.
  void Move(int i) {
    const QPointF at(300 + 7 * (i % 50), 250 + 3 * (i % 40));
    QMouseEvent e(QEvent::MouseMove, at, window->ImgA->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(window->ImgA, &e);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
  }
  // Median thread time of one move, over `moves` moves of the placed stamp.
  double MoveMs(int moves) {
    Move(moves);  // the first showing of the placed stamp is not a move
    std::vector<double> ms;
    for (int i = 0; i < moves; ++i) {
      const double start = ThreadMs();
      Move(i);
      ms.push_back(ThreadMs() - start);
    }
    std::nth_element(ms.begin(), ms.begin() + moves / 2, ms.end());
    return ms[std::size_t(moves / 2)];
  }
};

BenchWindow& Window() {
  static BenchWindow w;
  return w;
}

void BM_StampMove(benchmark::State& state) {
  BenchWindow& b = Window();
  constexpr int kMoves = 21;
  std::vector<double> large, small;
  for (auto _ : state) {
    // Alternating keeps both under the same load of the machine.
    if (!b.Place(0)) return state.SkipWithError("the sheet stamp was not placed");
    large.push_back(b.MoveMs(kMoves));
    if (!b.Place(1)) return state.SkipWithError("the small stamp was not placed");
    small.push_back(b.MoveMs(kMoves));
    state.SetIterationTime(large.back() * 1e-3);
  }
  const auto median = [](std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  const double l = median(large), s = median(small);
  state.counters["sheet_stamp_ms"] = l;
  state.counters["small_stamp_ms"] = s;
  state.counters["ratio"] = s > 0 ? l / s : 0;
}
BENCHMARK(BM_StampMove)->Iterations(5)->Repetitions(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return qtbench::RunBenchmarks(argc, argv, [] {
    Window().chooser.reset();
    Window().window.reset();
  });
}

// One full repaint of the control panel's skin (background, ink buttons,
// grid check, pen preview at radius 22, sample indicator), as its window
// procedure does on each paint, against one plain copy of its 1024 x 130
// background picture in the same run. Target: the repaint within 5 times
// the copy. The repaint with Qt's part (the panel shown on the screen
// surface) is measured beside them.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>

#include "bench/support/QtBench.h"
#include "bench/support/BenchWindow.h"
#include "mainwin/MainB.h"
#include "tests/mainwin/support/WindowAccess.h"

namespace {

using A = TZumo3WinAccess;

struct BenchWindow : qtbench::TBenchWindow {
  BenchWindow() {
    A::FInkFamily(*window) = 1;
    A::FInkShade(*window) = 3;
    A::FMaxRadius(*window) = 22;
  }
};

BenchWindow& Window() {
  static BenchWindow w;
  return w;
}

void BM_ControlPanelBackgroundCopy(benchmark::State& state) {
  TZumo3Win& w = *Window().window;
  TBitmap& surface = A::FControlPanelCanvas(w)->Surface();
  const TBitmap& background = *A::FBmpBGnd(w);
  for (auto _ : state) {
    surface.Canvas().Draw(0, 0, background);
    benchmark::DoNotOptimize(surface.Bits());
  }
}
BENCHMARK(BM_ControlPanelBackgroundCopy)->Unit(benchmark::kMicrosecond);

void BM_ControlPanelSkinRepaint(benchmark::State& state) {
  TZumo3Win& w = *Window().window;
  ui::TMessage paint;
  paint.Msg = ui::WM_PAINT;  // no Qt event: the panel's own painting is left out
  for (auto _ : state) {
    w.ControlPanelWndProc(paint);
    benchmark::DoNotOptimize(A::FControlPanelCanvas(w)->Surface().Bits());
  }
}
BENCHMARK(BM_ControlPanelSkinRepaint)->Unit(benchmark::kMicrosecond);

void BM_ControlPanelShownRepaint(benchmark::State& state) {
  TZumo3Win& w = *Window().window;
  w.show();
  wintest::RunEvents(50);
  A::FWritingEnabled(w) = true;
  w.ShowControlExecute(nullptr);
  for (auto _ : state) w.ControlPanel->repaint();
  w.hide();
}
BENCHMARK(BM_ControlPanelShownRepaint)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return qtbench::RunBenchmarks(argc, argv); }

// The paper view on a document of 500 strokes of 60 points: a full redraw
// of the items, one step back, and the copy of the top layer that both
// start with, as the reference; and one replay tick at 10 points. On the
// same sheet, the exported picture at the paper's size and the print at
// 200 % into a PDF file with its peak memory.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPageSize>
#include <QPrinter>
#include <fstream>
#include <memory>
#include <string>

#include "bench/support/QtBench.h"
#include "bench/support/BenchWindow.h"
#include "mainwin/MainB.h"
#include "tests/mainwin/support/WindowAccess.h"
#include "platform/ui/Printer.h"

namespace {

using A = TZumo3WinAccess;

constexpr int kStrokes = 500;
constexpr int kPoints = 60;

struct BenchWindow : qtbench::TBenchWindow {
  BenchWindow() {
    Fill(*A::FDocument(*window));
    A::FGridShown(*window) = true;  // the usual paper: grid over white
    window->PlayerBar->SetMax(kStrokes);
    ShowAll();
  }
  // Strokes across the sheet, 3 pixels a point, radius swelling 2 to 8.
  static void Fill(TPenReplay2& doc) {
    unsigned seed = 12345;
    auto next = [&seed](int range) {
      seed = seed * 1103515245u + 12345u;
      return int((seed >> 16) % unsigned(range));
    };
    for (int s = 0; s < kStrokes; ++s) {
      const float x = float(50 + next(700)), y = float(50 + next(600));
      const float dy = float(next(5) - 2) * 0.5f;
      for (int p = 0; p < kPoints - 1; ++p)
        doc.AddPoint(x + 3.0f * float(p), y + dy * float(p), 2.0f + float(p % 13) * 0.5f);
      doc.AddPoint(x + 3.0f * float(kPoints - 1), y, 0);
    }
  }
  void ShowAll() {
    window->PlayerBar->SetPosition(kStrokes);
    A::FDocument(*window)->GotoIndex(kStrokes - 1, true);
  }
};

// This process's resident size: the whole window with the sheet, its
// layers, renderers and the playback index.
double ResidentMb() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmRSS:") {
      long kb = 0;
      status >> kb;
      return double(kb) / 1024.0;
    }
    status.ignore(1 << 12, '\n');
  }
  return -1;
}

BenchWindow& Window() {
  static BenchWindow w;
  return w;
}

void BM_RestorePaper(benchmark::State& state) {
  TZumo3Win& w = *Window().window;
  for (auto _ : state) w.RestorePaper();
}
BENCHMARK(BM_RestorePaper)->Unit(benchmark::kMillisecond);

void BM_RedrawPaper(benchmark::State& state) {
  TZumo3Win& w = *Window().window;
  Window().ShowAll();
  for (auto _ : state) w.RedrawPaper();
}
BENCHMARK(BM_RedrawPaper)->Unit(benchmark::kMillisecond);

// The redraw that finds no snapshot: every item drawn, snapshots taken on
// the way; the counter is what the snapshots then hold.
void BM_RedrawPaperFirstTime(benchmark::State& state) {
  TZumo3Win& w = *Window().window;
  Window().ShowAll();
  for (auto _ : state) {
    state.PauseTiming();
    A::FPlaybackIndex(w).reset();
    state.ResumeTiming();
    w.RedrawPaper();
  }
  state.counters["snapshot_MB"] = double(A::FPlaybackIndex(w)->MemoryUsed()) / 1e6;
  state.counters["snapshots"] = double(A::FPlaybackIndex(w)->Count());
  state.counters["rss_MB"] = ResidentMb();
}
BENCHMARK(BM_RedrawPaperFirstTime)->Unit(benchmark::kMillisecond);

void BM_GotoPrev(benchmark::State& state) {
  BenchWindow& b = Window();
  TZumo3Win& w = *b.window;
  for (auto _ : state) {
    state.PauseTiming();
    b.ShowAll();
    state.ResumeTiming();
    w.GotoPrevExecute(nullptr);
  }
  b.ShowAll();
}
BENCHMARK(BM_GotoPrev)->Unit(benchmark::kMillisecond);

// Ticks inside one stroke, 10 points each; the stroke starts over before
// it would run out.
void BM_ReplayTick(benchmark::State& state) {
  BenchWindow& b = Window();
  TZumo3Win& w = *b.window;
  TPenReplay2& doc = *A::FDocument(w);
  A::FReplayRate(w) = 10;
  int ticks = 0;
  for (auto _ : state) {
    if (ticks++ % 5 == 0) {
      state.PauseTiming();
      ReplayStroke = static_cast<TStrokeData*>(doc.GotoIndex(kStrokes - 1, true));
      ReplayStroke->FirstPoint();
      A::FStrokeUnfinished(w) = true;
      state.ResumeTiming();
    }
    w.Timer2Timer(nullptr);
  }
  A::FStrokeUnfinished(w) = false;
}
BENCHMARK(BM_ReplayTick)->Unit(benchmark::kMicrosecond);

// The exported picture at the paper's size, written as a bitmap: one
// renderer of the paper's size, where the redraw above feeds two.
void BM_WritePicture(benchmark::State& state) {
  BenchWindow& b = Window();
  b.ShowAll();
  const std::string path = b.env.Root + "bench.bmp";
  for (auto _ : state) b.window->WritePicture(path, false);
}
BENCHMARK(BM_WritePicture)->Unit(benchmark::kMillisecond);

// Kilobytes of a /proc/self/status line.
long StatusKB(const std::string& key) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
  return -1;
}

// The sheet printed at 200 % into a PDF on a landscape page of 6600 x 4800
// device pixels, with the peak of resident memory above the window's own.
void BM_PrintPicture(benchmark::State& state) {
  BenchWindow& b = Window();
  b.ShowAll();
  QPrinter& printer = ui::Printer().Device();
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(b.env.Root + "bench.pdf"));
  printer.setResolution(600);
  printer.setPageSize(QPageSize(QSizeF(11, 8), QPageSize::Inch, "bench", QPageSize::ExactMatch));
  printer.setPageMargins(QMarginsF(0, 0, 0, 0));
  A::FPrintScale(*b.window) = 2.0f;
  double peakMB = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::ofstream("/proc/self/clear_refs") << "5";  // peak back to what is resident now
    const long base = StatusKB("VmRSS:");
    state.ResumeTiming();
    b.window->PrintPicture(&ui::Printer());
    state.PauseTiming();
    peakMB = std::max(peakMB, double(StatusKB("VmHWM:") - base) / 1024.0);
    state.ResumeTiming();
  }
  state.counters["peak_MB"] = peakMB;
  A::FPrintScale(*b.window) = 1.0f;
}
BENCHMARK(BM_PrintPicture)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) { return qtbench::RunBenchmarks(argc, argv); }

// Steps back on a sheet of one stroke and a hundred placements of one stamp
// cut from the whole work bitmap (4096 x 2864), against steps back on the
// paper view benchmark's sheet of 500 strokes, in turn in one run; and on
// the stamped sheet opened from its file, the first step back after the
// open against a later one. Targets: stamped / strokes <= 5, first / later
// <= 2.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/support/BenchWindow.h"
#include "bench/support/QtBench.h"
#include "engine/PlaybackIndex.h"
#include "mainwin/MainB.h"
#include "platform/graphics/Canvas.h"
#include "tests/mainwin/support/WindowAccess.h"

namespace {

using A = TZumo3WinAccess;
using qtbench::ThreadMs;

// 500 strokes of 60 points across the sheet, as the paper view benchmark's.
void FillStrokes(TPenReplay2& doc) {
  unsigned seed = 12345;
  auto next = [&seed](int range) {
    seed = seed * 1103515245u + 12345u;
    return int((seed >> 16) % unsigned(range));
  };
  for (int s = 0; s < 500; ++s) {
    const float x = float(50 + next(700)), y = float(50 + next(600));
    const float dy = float(next(5) - 2) * 0.5f;
    for (int p = 0; p < 59; ++p) doc.AddPoint(x + 3.0f * float(p), y + dy * float(p), 2.0f + float(p % 13) * 0.5f);
    doc.AddPoint(x + 3.0f * 59, y, 0);
  }
}

// A stroke from corner to corner, and the stamp cut after it placed a
// hundred times over the sheet.
void FillStamps(TPenReplay2& doc) {
  doc.AddPoint(0, 0, 4);
  doc.AddPoint(1023, 717, 0);
  TBitmap picture(4096, 2864);
  TCanvas& c = picture.Canvas();
  c.Pen = TPen{RGB(40, 40, 40), 48, TPenMode::pmCopy};
  c.MoveTo(0, 0);
  c.LineTo(4095, 2863);
  for (int k = 0; k < 100; ++k) doc.AddStamp2(picture, float(k), float(k / 2), 1024, 718);
}

// A sheet with the playback index it was drawn with.
struct TSheet {
  std::unique_ptr<TPenReplay2> Doc;
  std::unique_ptr<TPlaybackIndex> Index;
};

struct BenchWindow : qtbench::TBenchWindow {
  TSheet strokes, stamps;
  BenchWindow() {
    strokes.Doc = std::make_unique<TPenReplay2>(1024, 718);
    FillStrokes(*strokes.Doc);
    stamps.Doc = std::make_unique<TPenReplay2>(1024, 718);
    FillStamps(*stamps.Doc);
  }
  // Puts the sheet into the window, the window's own back into `sheet`.
  void Swap(TSheet& sheet) {
    std::swap(A::FDocument(*window), sheet.Doc);
    std::swap(A::FPlaybackIndex(*window), sheet.Index);
  }
  void ShowAll() {
    const int n = A::FDocument(*window)->GetCount();
    window->PlayerBar->SetMax(n);
    window->PlayerBar->SetPosition(n);
    window->PlayerBar->SetSelEnd(n);
    A::FDocument(*window)->GotoIndex(n - 1, true);
  }
  // The thread time of one step back from the end of the sheet in the window.
  double StepBackMs() {
    ShowAll();
    const double start = ThreadMs();
    window->GotoPrevExecute(nullptr);
    return ThreadMs() - start;
  }
  // One step back on the sheet, drawn once before so that its snapshots are there.
  double StepBackMs(TSheet& sheet) {
    Swap(sheet);
    ShowAll();
    window->RedrawPaper();
    const double ms = StepBackMs();
    Swap(sheet);
    return ms;
  }
};

BenchWindow& Window() {
  static BenchWindow w;
  return w;
}

double Median(std::vector<double> v) {
  std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
  return v[v.size() / 2];
}

void Report(benchmark::State& state, const char* a, const std::vector<double>& as, const char* b,
            const std::vector<double>& bs) {
  const double x = Median(as), y = Median(bs);
  state.counters[a] = x;
  state.counters[b] = y;
  state.counters["ratio"] = y > 0 ? x / y : 0;
}

void BM_StepBackStampsAgainstStrokes(benchmark::State& state) {
  BenchWindow& b = Window();
  std::vector<double> stamps, strokes;
  for (auto _ : state) {
    stamps.push_back(b.StepBackMs(b.stamps));
    strokes.push_back(b.StepBackMs(b.strokes));
    state.SetIterationTime(stamps.back() * 1e-3);
  }
  Report(state, "stamps_ms", stamps, "strokes_ms", strokes);
}
BENCHMARK(BM_StepBackStampsAgainstStrokes)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FirstStepBackAfterOpen(benchmark::State& state) {
  BenchWindow& b = Window();
  const std::string path = b.env.Root + "stamps.stk";
  TPenReplay2& sheet = *b.stamps.Doc;
  sheet.GotoIndex(sheet.GetCount() - 1, true);  // the whole sheet, wherever a step left it
  if (sheet.SaveToFile(path, 1, nullptr, nullptr) != 0) return state.SkipWithError("the sheet was not saved");
  std::vector<double> first, later;
  for (auto _ : state) {
    b.env.Dialogs->FileAnswers.push_back(path);
    b.window->DataOpenExecute(nullptr);
    if (A::FDocument(*b.window)->GetCount() != 101) {
      const std::vector<std::string> said = b.env.Dialogs->Messages();
      const std::string why = "the sheet was not opened: " + (said.empty() ? std::string("no message") : said.back());
      return state.SkipWithError(why.c_str());
    }
    first.push_back(b.StepBackMs());
    later.push_back(b.StepBackMs());
    state.SetIterationTime(first.back() * 1e-3);
  }
  Report(state, "first_ms", first, "later_ms", later);
}
BENCHMARK(BM_FirstStepBackAfterOpen)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return qtbench::RunBenchmarks(argc, argv, [] { Window().window.reset(); });
}

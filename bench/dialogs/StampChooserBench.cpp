// The stamp chooser's showing with 200 stamp pictures of 300 x 300 in the
// stamp folder: the modal run from its start, with every thumbnail made and
// the face painted, until it is closed. Measured against reading the same
// 200 files alone in the same run. Target: showing / reading <= 1.5.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/QtBench.h"
#include "dialogs/StampDialog.h"
#include "engine/SettingsStore.h"

namespace {

using qtbench::ThreadMs;

constexpr int kStamps = 200, kSide = 300;

struct TFolder {
  std::string Root, Stamps;
  std::vector<std::string> Files;
};

TFolder MakeFolder() {
  char dir[] = "/tmp/zumo-bench-stamps-XXXXXX";
  TFolder f;
  if (!mkdtemp(dir)) return f;
  f.Root = std::string(dir) + "/";
  f.Stamps = f.Root + "Stamp/";
  std::filesystem::create_directories(f.Stamps);
  std::filesystem::create_directories(f.Root + "Skin");
  setenv("XDG_CONFIG_HOME", (f.Root + "config").c_str(), 1);
  TBitmap(488, 427).SaveToFile(f.Root + "Skin/S_Gnd.bmp");
  RegWriteString("Skin_Path", f.Root + "Skin/");
  RegWriteString("Stamp_Path", f.Stamps);
  for (int i = 0; i < kStamps; ++i) {
    TBitmap b(kSide, kSide);
    b.Canvas().Brush.Color = RGB(200, std::uint8_t(i), 40);
    b.Canvas().Ellipse(20, 20, kSide - 20, kSide - 20);
    char name[32];
    std::snprintf(name, sizeof name, "Seal%03d.bmp", i);
    b.SaveToFile(f.Stamps + name);
    f.Files.push_back(f.Stamps + name);
  }
  return f;
}

double ReadingMs(const TFolder& f) {
  const double start = ThreadMs();
  for (const std::string& file : f.Files) {
    TBitmap b;
    b.LoadFromFile(file);
    benchmark::DoNotOptimize(b.Bits());
  }
  return ThreadMs() - start;
}

double ShowingMs(TStampDlg& d) {
  const double start = ThreadMs();
  QTimer::singleShot(0, &d, [&d] {
    d.repaint();  // the face, the thumbnails in view and the preview
    d.Close();
  });
  d.ShowModal();
  const double ms = ThreadMs() - start;
  if (d.FThumbnails.size() != std::size_t(kStamps)) return -1;
  return ms;
}

void BM_StampChooserShowing(benchmark::State& state) {
  const TFolder f = MakeFolder();
  if (f.Root.empty()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  TStampDlg dialog(nullptr, f.Root);
  double showing = 0, reading = 0, bestShowing = 1e30, bestReading = 1e30;
  int n = 0;
  for (auto _ : state) {
    // Alternating keeps both under the same load of the machine.
    const double s = ShowingMs(dialog);
    const double r = ReadingMs(f);
    if (s < 0) {
      state.SkipWithError("not every stamp was listed");
      break;
    }
    state.SetIterationTime(s * 1e-3);
    showing += s, reading += r, ++n;
    bestShowing = std::min(bestShowing, s), bestReading = std::min(bestReading, r);
  }
  if (n == 0) return;
  state.counters["showing_ms"] = showing / n;
  state.counters["reading_ms"] = reading / n;
  state.counters["ratio"] = reading > 0 ? showing / reading : 0;
  // The fastest of each is the least disturbed by other work on the machine.
  state.counters["best_ratio"] = bestShowing / bestReading;
  std::error_code ignored;
  std::filesystem::remove_all(f.Root, ignored);
}
BENCHMARK(BM_StampChooserShowing)->Iterations(10)->Repetitions(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// The stamp chooser's showing with 200 stamp pictures of 300 x 300 in the
// stamp folder: the modal run from its start, with every thumbnail made and
// the face painted, until it is closed. Measured against reading the same
// 200 files alone in the same run. Target: showing / reading <= 1.5.
//
// Its first showing with 30 stamps cut from a full sheet (4096 x 2872, the
// work bitmap) beside the two shipped ones, against the two shipped ones
// alone, in the same run. Targets: at most twice the time, and at most
// 100 MB more memory for the showing (peak resident size).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/QtBench.h"
#include "dialogs/StampDialog.h"
#include "engine/SettingsStore.h"
#include "tests/support/HostileFiles.h"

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

// The modal run, -1 when it did not list `stamps` thumbnails.
double ShowingMs(TStampDlg& d, std::size_t stamps = kStamps) {
  const double start = ThreadMs();
  QTimer::singleShot(0, &d, [&d] {
    d.repaint();  // the face, the thumbnails in view and the preview
    d.Close();
  });
  d.ShowModal();
  const double ms = ThreadMs() - start;
  if (d.FThumbnails.size() != stamps) return -1;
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

constexpr int kSheetStamps = 30, kSheetW = 4096, kSheetH = 2872;

// A program folder whose stamp folder holds the shipped stamps and `sheets`
// stamps of w x h, a full sheet unless told otherwise.
std::string MakeSheetFolder(int sheets, int w = kSheetW, int h = kSheetH) {
  char dir[] = "/tmp/zumo-bench-sheets-XXXXXX";
  if (!mkdtemp(dir)) return {};
  const std::string root = std::string(dir) + "/";
  std::filesystem::create_directories(root + "Stamp");
  std::filesystem::create_directories(root + "Skin");
  TBitmap(488, 427).SaveToFile(root + "Skin/S_Gnd.bmp");
  for (const char* shipped : {"Seal01.bmp", "Seal02.bmp"})
    std::filesystem::copy_file(std::string(ZUMO_SHIPPED_STAMPS) + "/" + shipped, root + "Stamp/" + shipped);
  TBitmap sheet(w, h);
  for (int i = 0; i < sheets; ++i) {
    sheet.Canvas().Brush.Color = RGB(200, std::uint8_t(i), 40);
    sheet.Canvas().Ellipse(i, 0, w, h);
    char name[32];
    std::snprintf(name, sizeof name, "Mine%02d.bmp", i);
    sheet.SaveToFile(root + "Stamp/" + name);
  }
  return root;
}

void UseFolder(const std::string& root) {
  setenv("XDG_CONFIG_HOME", (root + "config").c_str(), 1);
  RegWriteString("Skin_Path", root + "Skin/");
  RegWriteString("Stamp_Path", root + "Stamp/");
}

// The first showing of a new chooser on the program folder root: its time,
// and how far the peak resident size rose above what was held before.
double FirstShowingMs(const std::string& root, std::size_t stamps, long long* growth = nullptr) {
  UseFolder(root);
  TStampDlg dialog(nullptr, root);
  { std::ofstream("/proc/self/clear_refs") << "5"; }  // peak := now
  const long long before = hostile::StatusBytes("VmRSS");
  const double ms = ShowingMs(dialog, stamps);
  if (growth) *growth = hostile::StatusBytes("VmHWM") - before;
  return ms;
}

// A later showing of a chooser that was shown before, as every showing of
// the run's one chooser after its first.
double LaterShowingMs(TStampDlg& dialog, const std::string& root, std::size_t stamps) {
  UseFolder(root);
  return ShowingMs(dialog, stamps);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Reported: the median times of first showings and of later ones, with
// and without the sheet stamps, their ratios, and the memory a first
// showing with the sheet stamps adds; beside them, later showings with as
// many stamps of 300 x 300, which shows what the number of thumbnails
// costs whatever their size.
void BM_StampChooserSheetStamps(benchmark::State& state) {
  const std::string shipped = MakeSheetFolder(0), sheets = MakeSheetFolder(kSheetStamps),
                    small = MakeSheetFolder(kSheetStamps, 300, 300);
  if (shipped.empty() || sheets.empty() || small.empty()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::size_t many = 2 + kSheetStamps;
  // Memory first, before this process has held anything large.
  long long growth = 0;
  if (FirstShowingMs(sheets, many, &growth) < 0) state.SkipWithError("not every stamp was listed");
  UseFolder(shipped);
  TStampDlg shippedDialog(nullptr, shipped);
  UseFolder(sheets);
  TStampDlg sheetsDialog(nullptr, sheets);
  UseFolder(small);
  TStampDlg smallDialog(nullptr, small);
  std::vector<double> firstAlone, firstBeside, laterAlone, laterBeside, laterSmall;
  for (auto _ : state) {
    // Alternating keeps both under the same load of the machine.
    const double a = FirstShowingMs(shipped, 2), b = FirstShowingMs(sheets, many);
    const double c = LaterShowingMs(shippedDialog, shipped, 2), d = LaterShowingMs(sheetsDialog, sheets, many);
    const double e = LaterShowingMs(smallDialog, small, many);
    if (a < 0 || b < 0 || c < 0 || d < 0 || e < 0) {
      state.SkipWithError("not every stamp was listed");
      break;
    }
    state.SetIterationTime(d * 1e-3);
    firstAlone.push_back(a), firstBeside.push_back(b), laterAlone.push_back(c), laterBeside.push_back(d);
    laterSmall.push_back(e);
  }
  if (!firstAlone.empty()) {
    state.counters["first_shipped_ms"] = Median(firstAlone);
    state.counters["first_sheets_ms"] = Median(firstBeside);
    state.counters["first_ratio"] = Median(firstBeside) / Median(firstAlone);
    state.counters["later_shipped_ms"] = Median(laterAlone);
    state.counters["later_sheets_ms"] = Median(laterBeside);
    state.counters["later_ratio"] = Median(laterBeside) / Median(laterAlone);
    state.counters["later_small_ms"] = Median(laterSmall);
    state.counters["memory_MB"] = double(growth) / (1 << 20);
  }
  std::error_code ignored;
  std::filesystem::remove_all(shipped, ignored);
  std::filesystem::remove_all(sheets, ignored);
  std::filesystem::remove_all(small, ignored);
}
BENCHMARK(BM_StampChooserSheetStamps)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

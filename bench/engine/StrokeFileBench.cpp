// Saving and opening a full sheet (1,000 strokes of 100 points on a
// 1024 x 718 background picture) against zstd alone on the same plain image;
// and the same for a sheet of one stroke and a hundred placements of one
// stamp cut from the whole work bitmap, each a ratio measured in one run.
// Targets on that sheet: save / zstd compress <= 1.5, open / zstd
// decompress <= 2.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zstd.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/CodecLibrary.h"
#include "engine/PenReplay.h"
#include "engine/StrokeImage.h"
#include "platform/graphics/Canvas.h"

namespace {

namespace fs = std::filesystem;

// A background that compresses like a scanned paper texture: a smooth
// gradient with a little grain.
std::unique_ptr<TBitmap> PaperPicture() {
  auto picture = std::make_unique<TBitmap>(1024, 718);
  std::mt19937 rng(42);
  for (int y = 0; y < 718; ++y) {
    std::uint8_t* px = picture->ScanLine(y);
    for (int x = 0; x < 1024; ++x, px += 3) {
      const int grain = int(rng() % 9) - 4;
      px[0] = std::uint8_t(std::clamp(200 + x / 16 + grain, 0, 255));
      px[1] = std::uint8_t(std::clamp(215 + y / 24 + grain, 0, 255));
      px[2] = std::uint8_t(std::clamp(230 + grain, 0, 255));
    }
  }
  return picture;
}

std::unique_ptr<TPenReplay2> Sheet() {
  auto doc = std::make_unique<TPenReplay2>(1024, 718);
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> pos(0.0f, 1.0f);
  for (int s = 0; s < 1000; ++s) {
    const float x0 = pos(rng) * 900, y0 = pos(rng) * 600, angle = pos(rng) * 6.28f;
    for (int i = 0; i < 100; ++i) {
      const float t = float(i);
      const float r = i == 99 ? 0.0f : 2.0f + 6.0f * std::sin(t * 0.0314f);
      doc->AddPoint(x0 + t * std::cos(angle), y0 + t * std::sin(angle) + std::sin(t * 0.2f), r);
    }
  }
  doc->SetBackground(PaperPicture().get(), 2, 0);
  return doc;
}

// A stamp cut from the whole work bitmap after a stroke from corner to
// corner, placed a hundred times over the sheet after one stroke.
std::unique_ptr<TPenReplay2> StampedSheet() {
  auto doc = std::make_unique<TPenReplay2>(1024, 718);
  doc->AddPoint(0, 0, 4);
  doc->AddPoint(1023, 717, 0);
  TBitmap picture(4096, 2864);
  TCanvas& c = picture.Canvas();
  c.Pen = TPen{RGB(40, 40, 40), 48, TPenMode::pmCopy};
  c.MoveTo(0, 0);
  c.LineTo(4095, 2863);
  for (int k = 0; k < 100; ++k) doc->AddStamp2(picture, float(k), float(k / 2), 1024, 718);
  return doc;
}

struct Fixture {
  explicit Fixture(const std::function<std::unique_ptr<TPenReplay2>()>& make, const char* name) {
    if (LoadCodecLibrary() != 1) throw std::runtime_error(GetCodecErrorText());
    folder = fs::temp_directory_path() / ("zumo-bench-" + std::to_string(::getpid()) + "-" + name);
    fs::create_directories(folder);
    path = (folder / name).string();
    doc = make();
    plain = stroke_image::BuildImage(*doc, 1);
    if (doc->SaveToFile(path, 1, "author", "password") != 0) throw std::runtime_error("save failed");
    encodedSize = double(fs::file_size(path));
  }
  ~Fixture() { fs::remove_all(folder); }
  fs::path folder;
  std::string path;
  std::unique_ptr<TPenReplay2> doc;
  std::vector<std::uint8_t> plain;
  double encodedSize = 0;
};

Fixture& Shared() {
  static Fixture fixture(Sheet, "sheet.stk");
  return fixture;
}

Fixture& Stamped() {
  static Fixture fixture(StampedSheet, "stamped.stk");
  return fixture;
}

double ThreadMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

double Median(std::vector<double> v) {
  std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
  return v[v.size() / 2];
}

// A stroke-file operation against zstd on the same plain image, in turn
// within each iteration so that both run under the same load; the thread's
// own time, as a busy machine adds waits to wall time.
void Against(benchmark::State& state, const std::function<bool()>& operation, const std::function<void()>& zstd,
             const char* name) {
  std::vector<double> ours, theirs;
  for (auto _ : state) {
    double start = ThreadMs();
    if (!operation()) return state.SkipWithError("the stroke file operation failed");
    ours.push_back(ThreadMs() - start);
    start = ThreadMs();
    zstd();
    theirs.push_back(ThreadMs() - start);
    state.SetIterationTime(ours.back() * 1e-3);
  }
  const double a = Median(ours), b = Median(theirs);
  state.counters[std::string(name) + "_ms"] = a;
  state.counters["zstd_ms"] = b;
  state.counters["ratio"] = b > 0 ? a / b : 0;
  state.counters["plain_MB"] = double(Stamped().plain.size()) / 1e6;
}

void BM_StampedSheetSave(benchmark::State& state) {
  Fixture& f = Stamped();
  std::vector<char> out(ZSTD_compressBound(f.plain.size()));
  Against(
      state, [&] { return f.doc->SaveToFile(f.path, 1, "author", "password") == 0; },
      [&] { benchmark::DoNotOptimize(ZSTD_compress(out.data(), out.size(), f.plain.data(), f.plain.size(),
                                                   ZSTD_CLEVEL_DEFAULT)); },
      "save");
}

void BM_StampedSheetOpen(benchmark::State& state) {
  Fixture& f = Stamped();
  std::vector<char> packed(ZSTD_compressBound(f.plain.size()));
  packed.resize(ZSTD_compress(packed.data(), packed.size(), f.plain.data(), f.plain.size(), ZSTD_CLEVEL_DEFAULT));
  std::vector<std::uint8_t> out(f.plain.size());
  TPenReplay2 doc(1024, 718);
  Against(
      state, [&] { return doc.LoadFromFile(f.path) == 0 && doc.GetCount() == 101; },
      [&] { benchmark::DoNotOptimize(ZSTD_decompress(out.data(), out.size(), packed.data(), packed.size())); },
      "open");
}

void Sizes(benchmark::State& state) {
  Fixture& f = Shared();
  state.counters["plain_bytes"] = double(f.plain.size());
  state.counters["file_bytes"] = f.encodedSize;
  state.counters["file_to_plain"] = f.encodedSize / double(f.plain.size());
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(f.plain.size()));
}

// Page faults of the process so far: a save or load whose buffers come
// back from the kernel page by page pays for each one.
double PageFaults() {
  rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_minflt + usage.ru_majflt);
}

void FaultsPerIteration(benchmark::State& state, double before) {
  state.counters["faults_per_op"] = (PageFaults() - before) / double(std::max<std::int64_t>(state.iterations(), 1));
}

void BM_SaveToFile(benchmark::State& state) {
  Fixture& f = Shared();
  const double faults = PageFaults();
  for (auto _ : state) {
    if (f.doc->SaveToFile(f.path, 1, "author", "password") != 0) state.SkipWithError("save failed");
  }
  FaultsPerIteration(state, faults);
  Sizes(state);
}

void BM_LoadFromFile(benchmark::State& state) {
  Fixture& f = Shared();
  TPenReplay2 doc(1024, 718);
  const double faults = PageFaults();
  for (auto _ : state) {
    if (doc.LoadFromFile(f.path) != 0) state.SkipWithError("load failed");
  }
  FaultsPerIteration(state, faults);
  Sizes(state);
}

void BM_ZstdCompress(benchmark::State& state) {
  Fixture& f = Shared();
  std::vector<char> out(ZSTD_compressBound(f.plain.size()));
  std::size_t packed = 0;
  for (auto _ : state) {
    packed = ZSTD_compress(out.data(), out.size(), f.plain.data(), f.plain.size(), ZSTD_CLEVEL_DEFAULT);
    benchmark::DoNotOptimize(packed);
  }
  Sizes(state);
  state.counters["zstd_bytes"] = double(packed);
}

void BM_ZstdDecompress(benchmark::State& state) {
  Fixture& f = Shared();
  std::vector<char> packed(ZSTD_compressBound(f.plain.size()));
  packed.resize(ZSTD_compress(packed.data(), packed.size(), f.plain.data(), f.plain.size(),
                              ZSTD_CLEVEL_DEFAULT));
  std::vector<std::uint8_t> out(f.plain.size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(ZSTD_decompress(out.data(), out.size(), packed.data(), packed.size()));
  }
  Sizes(state);
}

// The parts of a save and a load, to see where the time goes.
void BM_BuildImage(benchmark::State& state) {
  Fixture& f = Shared();
  for (auto _ : state) benchmark::DoNotOptimize(stroke_image::BuildImage(*f.doc, 1));
  Sizes(state);
}

void BM_ReadImage(benchmark::State& state) {
  Fixture& f = Shared();
  TPenReplay2 doc(1024, 718);
  for (auto _ : state) {
    doc.Clear();
    benchmark::DoNotOptimize(stroke_image::ReadImage(doc, f.plain.data(), f.plain.size()));
  }
  Sizes(state);
}

void BM_CodecEncode(benchmark::State& state) {
  Fixture& f = Shared();
  std::vector<unsigned char> out;
  for (auto _ : state) benchmark::DoNotOptimize(CodecEncodeImage(f.plain.data(), int(f.plain.size()), out));
  Sizes(state);
}

void BM_CodecDecode(benchmark::State& state) {
  Fixture& f = Shared();
  std::vector<unsigned char> sealed, out;
  CodecEncodeImage(f.plain.data(), int(f.plain.size()), sealed);
  for (auto _ : state) benchmark::DoNotOptimize(CodecDecodeImage(sealed.data(), int(sealed.size()), out));
  Sizes(state);
}

BENCHMARK(BM_BuildImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadImage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CodecEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CodecDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveToFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZstdCompress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFromFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZstdDecompress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StampedSheetSave)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StampedSheetOpen)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

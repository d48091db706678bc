// Saving and opening a full sheet (1,000 strokes of 100 points on a
// 1024 x 718 background picture) against zstd alone on the same plain image.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zstd.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/CodecLibrary.h"
#include "engine/PenReplay.h"
#include "engine/StrokeImage.h"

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

struct Fixture {
  Fixture() {
    if (LoadCodecLibrary() != 1) throw std::runtime_error(GetCodecErrorText());
    folder = fs::temp_directory_path() / ("zumo-bench-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    path = (folder / "sheet.stk").string();
    doc = Sheet();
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
  static Fixture fixture;
  return fixture;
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

}  // namespace

BENCHMARK_MAIN();

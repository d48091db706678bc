// The ink renderer's costs against references measured in the same run:
// - LineTo per pen sample vs QPainter's anti-aliased ellipse and polygon for
//   the same dab and joint on a 32-bit premultiplied image, Qt's fastest
//   (target: at most 0.5 x at radius 2, 10 and 22);
// - UpdateAll vs one memcpy of the work bitmap (target: at most 1.0 x: it
//   reads the work bitmap once and writes a sixteenth of it);
// - LoadFromTarget vs one memset of the work bitmap (target: at most 1.2 x);
// - a flood fill of the whole work bitmap vs the same memset (target: at
//   most 4 x: a sheet's fills are drawn again at every full redraw).
// The ratios of the medians of the repetitions are printed after the table.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/FuzzyLine.h"
#include "platform/graphics/Canvas.h"

namespace {

constexpr int kPaperW = 1024, kPaperH = 718;
constexpr int kSamples = 4096;
constexpr double kStep = 2.0;  // paper pixels between pen samples

struct Sample {
  float x, y, r;
};

// A looping stroke over the paper, samples kStep apart, the radius varying
// by 10 % around r.
std::vector<Sample> Stroke(float r) {
  std::vector<Sample> s;
  double t = 0;
  while (int(s.size()) < kSamples) {
    const double x = 512 + 400 * std::sin(t * 3), y = 359 + 300 * std::sin(t * 2 + 0.5);
    s.push_back({float(x), float(y), float(r * (1.0 + 0.1 * std::sin(t * 17)))});
    const double dx = 1200 * std::cos(t * 3), dy = 600 * std::cos(t * 2 + 0.5);
    t += kStep / std::max(1.0, std::hypot(dx, dy));
  }
  return s;
}

void OursLineTo(benchmark::State& state) {
  const float r = float(state.range(0));
  const std::vector<Sample> stroke = Stroke(r);
  TBitmap paper(kPaperW, kPaperH);
  TFuzzyLine line(&paper);
  line.Clear();
  std::size_t i = 0;
  line.StartAt(stroke[0].x, stroke[0].y, stroke[0].r);
  for (auto _ : state) {
    if (++i == stroke.size()) {  // the stroke again, over its own ink
      i = 0;
      line.StartAt(stroke[0].x, stroke[0].y, stroke[0].r);
      continue;
    }
    line.LineTo(stroke[i].x, stroke[i].y, stroke[i].r);
  }
  benchmark::DoNotOptimize(paper.Bits());
}

// The same dab and joint (outer tangents of the two discs) drawn by an
// anti-aliasing painter straight on an image of the paper's size: 24-bit
// like ours (the reference of the target), and Qt's own fastest format.
void PaintReference(benchmark::State& state, QImage::Format format) {
  const float r = float(state.range(0));
  const std::vector<Sample> stroke = Stroke(r);
  QImage image(kPaperW, kPaperH, format);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::black);
  std::size_t i = 0;
  for (auto _ : state) {
    if (++i == stroke.size()) i = 1;
    const Sample a = stroke[i - 1], b = stroke[i];
    painter.drawEllipse(QPointF(b.x, b.y), b.r, b.r);
    const double dx = b.x - a.x, dy = b.y - a.y, d2 = dx * dx + dy * dy, d = std::sqrt(d2), dr = a.r - b.r;
    if (std::fabs(dr) > d || d2 < 0.005) continue;
    const double k2 = dr / d2, k1 = k2 * d;
    QPointF pa[2], pb[2];
    const Sample s[2] = {a, b};
    for (int k = 0; k < 2; ++k) {
      const double fx = s[k].x + s[k].r * k2 * dx, fy = s[k].y + s[k].r * k2 * dy;
      const double l = std::sqrt(std::max(0.0, s[k].r * s[k].r * (1 - k1 * k1)) / d2);
      pa[k] = {fx - dy * l, fy + dx * l};
      pb[k] = {fx + dy * l, fy - dx * l};
    }
    const QPointF quad[4] = {pa[0], pa[1], pb[1], pb[0]};
    painter.drawPolygon(quad, 4);
  }
  painter.end();
  benchmark::DoNotOptimize(image.bits());
}

void QPainterReference(benchmark::State& state) { PaintReference(state, QImage::Format_RGB888); }
void QPainterArgb32(benchmark::State& state) { PaintReference(state, QImage::Format_ARGB32_Premultiplied); }

struct Paper {
  TBitmap target{kPaperW, kPaperH};
  TFuzzyLine line{&target};
  Paper() { line.Clear(); }
};

void OursUpdateAll(benchmark::State& state) {
  Paper p;
  for (auto _ : state) {
    p.line.UpdateAll();
    benchmark::ClobberMemory();
  }
}

void MemcpyReference(benchmark::State& state) {
  Paper p;
  std::vector<std::uint8_t> copy(p.line.FWork->ImageSize());
  for (auto _ : state) {
    std::memcpy(copy.data(), p.line.FWork->Bits(), copy.size());
    benchmark::ClobberMemory();
  }
}

void OursLoadFromTarget(benchmark::State& state) {
  Paper p;
  for (auto _ : state) {
    p.line.LoadFromTarget();
    benchmark::ClobberMemory();
  }
}

void MemsetReference(benchmark::State& state) {
  Paper p;
  int v = 0;
  for (auto _ : state) {
    std::memset(p.line.FWork->Bits(), (v++) & 0xFF, p.line.FWork->ImageSize());
    benchmark::ClobberMemory();
  }
}

void OursFloodFill(benchmark::State& state) {
  Paper p;
  TBitmap& work = *p.line.FWork;
  std::memset(work.Bits(), 0xFF, work.ImageSize());
  const TColor colours[2] = {clWhite, RGB(0, 0, 255)};
  int turn = 0;
  for (auto _ : state) {
    // White to blue and back, so each fill covers the whole bitmap.
    work.Canvas().Brush.Color = colours[1 - turn];
    work.Canvas().FloodFill(work.Width() / 2, work.Height() / 2, colours[turn], TFillStyle::fsSurface);
    turn = 1 - turn;
    benchmark::ClobberMemory();
  }
  if (work.Pixel(0, 0) != colours[turn] || work.Pixel(work.Width() - 1, work.Height() - 1) != colours[turn])
    state.SkipWithError("the fill missed part of the bitmap");
}

BENCHMARK(OursLineTo)->Arg(2)->Arg(10)->Arg(22);
BENCHMARK(QPainterReference)->Arg(2)->Arg(10)->Arg(22);
BENCHMARK(QPainterArgb32)->Arg(2)->Arg(10)->Arg(22);
BENCHMARK(OursUpdateAll)->Unit(benchmark::kMillisecond);
BENCHMARK(MemcpyReference)->Unit(benchmark::kMillisecond);
BENCHMARK(OursLoadFromTarget)->Unit(benchmark::kMillisecond);
BENCHMARK(MemsetReference)->Unit(benchmark::kMillisecond);
BENCHMARK(OursFloodFill)->Unit(benchmark::kMillisecond);

// Keeps the time per iteration of every run for the summary.
class Collector : public benchmark::ConsoleReporter {
 public:
  // Run name -> ns per iteration of each repetition.
  std::map<std::string, std::vector<double>> times;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
      times[run.run_name.str()].push_back(run.real_accumulated_time * 1e9 / double(run.iterations));
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // The median of the repetitions: the machine is shared, so single runs
  // stray both ways.
  bool Median(const std::string& name, double& ns) const {
    const auto it = times.find(name);
    if (it == times.end() || it->second.empty()) return false;
    std::vector<double> v = it->second;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    ns = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    return true;
  }
};

void PrintRatio(const Collector& c, const std::string& ours, const std::string& reference, double target) {
  double a = 0, b = 0;
  if (!c.Median(ours, a) || !c.Median(reference, b)) return;
  const double ratio = a / b;
  std::printf("%-20s %12.1f ns  vs %-22s %12.1f ns  ratio %5.2f x", ours.c_str(), a, reference.c_str(), b, ratio);
  if (target < 99.0)
    std::printf("  (target <= %.1f x: %s)", target, ratio <= target ? "met" : "NOT met");
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  // Five repetitions unless asked otherwise; the summary takes the medians.
  std::vector<char*> args(argv, argv + argc);
  std::string repetitions = "--benchmark_repetitions=5";
  bool given = false;
  for (int i = 1; i < argc; ++i) given |= std::string(argv[i]).rfind("--benchmark_repetitions", 0) == 0;
  if (!given) args.push_back(repetitions.data());
  argc = int(args.size());
  argv = args.data();
  benchmark::Initialize(&argc, argv);
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  std::printf("\nRatios of the medians against the references of this run:\n");
  for (const char* r : {"2", "10", "22"}) {
    // The 24-bit image like ours is shown for comparison: Qt is far slower
    // there, so the target is set against its fastest format.
    PrintRatio(collector, std::string("OursLineTo/") + r, std::string("QPainterArgb32/") + r, 0.5);
    PrintRatio(collector, std::string("OursLineTo/") + r, std::string("QPainterReference/") + r, 99.0);
  }
  PrintRatio(collector, "OursUpdateAll", "MemcpyReference", 1.0);
  PrintRatio(collector, "OursLoadFromTarget", "MemsetReference", 1.2);
  PrintRatio(collector, "OursFloodFill", "MemsetReference", 4.0);
  benchmark::Shutdown();
  return 0;
}

#pragma once
// What the benchmark programs on Qt widgets share: the time of the running
// thread, and a main that runs them offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <ctime>
#include <functional>

namespace qtbench {

// Time this thread ran, kernel time included: Qt paints on it, and on a
// busy machine wall time would add the waits for a processor to either side.
inline double ThreadMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

// Runs the benchmarks inside an application on the offscreen platform
// unless another was chosen; beforeExit frees what needs the application.
inline int RunBenchmarks(int argc, char** argv, const std::function<void()>& beforeExit = {}) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  if (beforeExit) beforeExit();
  benchmark::Shutdown();
  return 0;
}

}  // namespace qtbench

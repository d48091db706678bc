// Resident memory of Zumo3B once it has started: the real program runs
// offscreen on a private settings store, and its VmRSS is read after the
// window is up. Target: 200 MB or less.
#include <benchmark/benchmark.h>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "engine/SettingsStore.h"

extern char** environ;

namespace {

long ResidentKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  long value = -1;
  while (status >> key) {
    if (key == "VmRSS:") {
      status >> value;
      break;
    }
    status.ignore(1 << 12, '\n');
  }
  return value;
}

// Starts the program, waits until its resident size stops growing, and
// returns that size in kilobytes (-1 when it could not start).
long StartedResidentKb() {
  const std::string program = ZUMO_PROGRAM_DIR "/Zumo3B";
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) return -1;
  long last = -1, kb = -1;
  for (int i = 0; i < 50; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    kb = ResidentKb(pid);
    if (kb > 0 && kb == last && i >= 10) break;
    last = kb;
  }
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  return kb;
}

void BM_StartupResidentMemory(benchmark::State& state) {
  char dir[] = "/tmp/zumo-bench-XXXXXX";
  if (!mkdtemp(dir)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  setenv("XDG_CONFIG_HOME", dir, 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  RegWriteString("Author", "bench");  // no first-use dialog
  long kb = -1;
  for (auto _ : state) kb = StartedResidentKb();
  if (kb < 0) state.SkipWithError("the program did not start");
  state.counters["rss_MB"] = double(kb) / 1024.0;
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}
BENCHMARK(BM_StartupResidentMemory)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

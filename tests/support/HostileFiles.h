#pragma once
// Test helpers for hostile surroundings: the peak memory some work
// takes (in a child process, so it works under the sanitizers too) and a
// FIFO that releases a reader blocked on it instead of hanging the test.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/HangGuard.h"

namespace hostile {

inline long long StatusBytes(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string key = std::string(field) + ":";
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::stoll(line.substr(key.size())) * 1024;
  return -1;
}

// A 4-bit run-length BMP of width x height pixels in a few bytes (one run
// and the end of the picture), followed by padding zeros: a picture whose
// size the file's length does not bound.
inline std::vector<std::uint8_t> RunLengthPicture(std::uint32_t width, std::uint32_t height,
                                                  std::size_t padding = 0) {
  const std::uint8_t runs[] = {0xFF, 0x11, 0, 0, 0, 1};
  std::vector<std::uint8_t> b(14 + 40 + 64 + sizeof runs + padding, 0);
  const auto at32 = [&](std::size_t at, std::uint32_t v) { std::memcpy(&b[at], &v, 4); };
  b[0] = 'B', b[1] = 'M';
  at32(2, std::uint32_t(b.size()));
  at32(10, 14 + 40 + 64);
  at32(14, 40);
  at32(18, width);
  at32(22, height);
  b[26] = 1, b[28] = 4;
  at32(30, 2);  // run-length, 4 bits a pixel
  at32(34, sizeof runs);
  std::memcpy(&b[14 + 40 + 64], runs, sizeof runs);
  return b;
}

// Runs child in a forked child process, its peak resident memory reset to
// what it holds at the start. child returns a number to hand back and the
// exit code; waited for, the parent gets the number (-1 when none came)
// and the code (-1 when the child did not exit by itself).
struct TChildEnd {
  long long Number = -1;
  int Code = -1;
};
inline TChildEnd InChild(const std::function<TChildEnd()>& child) {
  int fds[2];
  if (::pipe(fds) != 0) return {};
  const pid_t pid = ::fork();
  if (pid < 0) return {};
  if (pid == 0) {
    ::close(fds[0]);
    { std::ofstream("/proc/self/clear_refs") << "5"; }  // peak := now
    const TChildEnd end = child();
    (void)!::write(fds[1], &end.Number, sizeof end.Number);
    ::_exit(end.Code);
  }
  ::close(fds[1]);
  TChildEnd end;
  if (::read(fds[0], &end.Number, sizeof end.Number) != ssize_t(sizeof end.Number)) end.Number = -1;
  ::close(fds[0]);
  int status = 0;
  if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) end.Code = WEXITSTATUS(status);
  return end;
}

// Runs work in a forked child and returns how far its peak resident memory
// rose above what it held at the start; -1 when the child died.
inline long long PeakGrowth(const std::function<void()>& work) {
  return InChild([&]() -> TChildEnd {
           const long long before = StatusBytes("VmRSS");
           try {
             work();
           } catch (...) {
           }
           return {StatusBytes("VmHWM") - before, 0};
         })
      .Number;
}

// Runs work in a forked child whose address space may grow by at most room
// beyond what it has mapped at the start (no limit under the address
// sanitizer, whose process maps far more than it uses). Returns work's
// result, or -1 when the child died or work threw; peak, when given, gets
// the child's peak resident memory.
inline int InBoundedChild(unsigned long long room, const std::function<int()>& work, long long* peak = nullptr) {
  const TChildEnd end = InChild([&]() -> TChildEnd {
#if !defined(__SANITIZE_ADDRESS__)
    const rlim_t limit = rlim_t(StatusBytes("VmSize")) + rlim_t(room);
    const rlimit r{limit, limit};
    ::setrlimit(RLIMIT_AS, &r);
#else
    (void)room;
#endif
    int result = -1;
    try {
      result = work();
    } catch (...) {
    }
    return {StatusBytes("VmHWM"), result < 0 ? 255 : result};
  });
  if (peak) *peak = end.Number;
  return end.Code == 255 ? -1 : end.Code;
}

// A FIFO at path. A reader that still has it open (blocked) after the grace
// time is released by a writer opening it, and Blocked() says so.
class TFifo {
 public:
  explicit TFifo(std::string path, std::chrono::milliseconds grace = testwait::kHangGuard)
      : FPath(std::move(path)) {
    FMade = ::mkfifo(FPath.c_str(), 0600) == 0;
    FWatch = std::thread([this, grace] {
      std::unique_lock<std::mutex> lock(FMutex);
      const auto deadline = std::chrono::steady_clock::now() + grace;
      while (!FStop) {
        if (FWake.wait_until(lock, deadline) == std::cv_status::timeout) break;
      }
      while (!FStop) {
        const int fd = ::open(FPath.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
          FBlocked = true;
          ::close(fd);
        }
        FWake.wait_for(lock, std::chrono::milliseconds(50));
      }
    });
  }
  ~TFifo() {
    {
      std::lock_guard<std::mutex> lock(FMutex);
      FStop = true;
    }
    FWake.notify_all();
    FWatch.join();
  }
  bool Made() const { return FMade; }
  bool Blocked() {
    std::lock_guard<std::mutex> lock(FMutex);
    return FBlocked;
  }

 private:
  std::string FPath;
  bool FMade = false;
  bool FStop = false;
  bool FBlocked = false;
  std::mutex FMutex;
  std::condition_variable FWake;
  std::thread FWatch;
};

}  // namespace hostile

/*
 * Turns SIGTERM into a byte on a non-blocking pipe, so an event loop polls the read end and drains
 * it with TakeStopSignals.
 */
#include "platform/shell/ProcessSignals.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace shell {

namespace {

int gStopPipe[2] = {-1, -1};

void OnStopSignal(int) {
  // errno is restored because the handler can interrupt code that is about to read it. If the pipe
  // is full, the write fails rather than blocking.
  const int saved = errno;
  const char c = 1;
  [[maybe_unused]] auto n = write(gStopPipe[1], &c, 1);
  errno = saved;
}

}  // namespace

void IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

int WatchStopSignal() {
  // The pipe is made once, and later calls reuse it; SA_RESTART lets system calls that the signal
  // interrupts resume.
  if (gStopPipe[0] < 0 && pipe2(gStopPipe, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
  struct sigaction sa {};
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &sa, nullptr);
  return gStopPipe[0];
}

void TakeStopSignals(int fd) {
  char buf[16];
  while (read(fd, buf, sizeof buf) > 0) {
  }
}

}  // namespace shell

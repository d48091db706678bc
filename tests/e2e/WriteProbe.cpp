// Tells each file written in a folder: once the watch is set it prints
// "ready", then the name of every file closed after writing or moved into
// the folder, one a line, until it is ended. A file written twice shows
// twice, however close together the writes came.
// Usage: e2e_write_probe <folder>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const int fd = inotify_init1(IN_CLOEXEC);
  if (fd < 0 || inotify_add_watch(fd, argv[1], IN_CLOSE_WRITE | IN_MOVED_TO) < 0) return 2;
  std::printf("ready\n");
  std::fflush(stdout);
  alignas(inotify_event) char buf[4096];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return 0;
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
      if (e->len > 0) std::printf("%s\n", e->name);
      at += ssize_t(sizeof(inotify_event) + e->len);
    }
    std::fflush(stdout);
  }
}

#pragma once
// File modes do not bind root, and the tests may run as root. For the time
// it lives, TOrdinaryUser makes the process act as an ordinary user (by its
// effective ids, which it takes back at the end), after handing it the
// files and folders the test wants that user to own. Run as anyone else, it
// changes nothing and the files stay the test's own.
#include <sys/prctl.h>
#include <unistd.h>

#include <initializer_list>
#include <string>

namespace hostile {

class TOrdinaryUser {
 public:
  static constexpr uid_t kNobody = 65534;

  explicit TOrdinaryUser(std::initializer_list<std::string> owned) {
    if (::geteuid() != 0) return;
    for (const std::string& path : owned)
      if (::chown(path.c_str(), kNobody, kNobody) != 0) return;
    if (::setegid(kNobody) != 0) return;
    if (::seteuid(kNobody) != 0) {
      (void)!::setegid(0);
      return;
    }
    FDropped = true;
    // Another effective user makes the process undumpable, which hides
    // /proc/self/fd, where unnamed files get their names.
    ::prctl(PR_SET_DUMPABLE, 1);
  }
  ~TOrdinaryUser() {
    if (!FDropped) return;
    (void)!::seteuid(0);
    (void)!::setegid(0);
    ::prctl(PR_SET_DUMPABLE, 1);
  }
  TOrdinaryUser(const TOrdinaryUser&) = delete;
  TOrdinaryUser& operator=(const TOrdinaryUser&) = delete;

  // Whether file modes bind the process now.
  static bool ModesBind() { return ::geteuid() != 0; }

 private:
  bool FDropped = false;
};

}  // namespace hostile

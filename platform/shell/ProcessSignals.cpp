#include "platform/shell/ProcessSignals.h"

#include <csignal>

namespace shell {

void IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace shell

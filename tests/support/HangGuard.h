#pragma once
// How long a test waits for something before it counts as hung. Every
// guard against a hang allows this much, so that a wait inside a guarded
// run never outlasts the guard around it on a busy machine.
#include <chrono>

namespace testwait {

inline constexpr int kHangGuardMs = 120000;
inline constexpr std::chrono::milliseconds kHangGuard{kHangGuardMs};

}  // namespace testwait

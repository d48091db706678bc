#pragma once
// The real window of the window benchmarks, built on a settings store and
// skin of its own, with the repaint timer stopped so that no measured step
// pays for a screen update.
#include <memory>

#include "mainwin/MainB.h"
#include "tests/mainwin/support/WindowFixture.h"

namespace qtbench {

struct TBenchWindow {
  wintest::TWindowEnv env;  // outlives the window
  std::unique_ptr<TZumo3Win> window = wintest::MakeWindow();
  TBenchWindow() { window->Timer1->stop(); }
};

}  // namespace qtbench

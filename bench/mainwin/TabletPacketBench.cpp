// Packets through the normal packet procedure of the real window: a tablet
// event on the writing panel, the packet it becomes, its message delivered
// to the panel's window procedure, the ink on the paper view and the
// overview and the recorded point. The repaint timer never runs, so no
// packet pays for a screen update. Reports p50 and p99 per packet.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPointingDevice>
#include <QTabletEvent>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "bench/support/BenchWindow.h"
#include "mainwin/MainB.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/mainwin/support/WindowAccess.h"

namespace {

using A = TZumo3WinAccess;

using BenchWindow = qtbench::TBenchWindow;

BenchWindow& Window() {
  static BenchWindow w;
  return w;
}

const QPointingDevice* Pen() {
  static QPointingDevice pen("bench pen", 1, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen,
                             QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3);
  return &pen;
}

// One packet of a pen that writes strokes of 100 packets across the paper
// with a swelling pressure, lifting between them.
void SendPacket(QWidget* panel, long i) {
  const long inStroke = i % 101;
  const double t = double(i) * 0.37;
  const QPointF local(512 + 380 * std::sin(t * 0.031), 359 + 300 * std::sin(t * 0.047));
  const bool lift = inStroke == 100;
  const QEvent::Type type = inStroke == 0 ? QEvent::TabletPress : lift ? QEvent::TabletRelease : QEvent::TabletMove;
  const qreal pressure = lift ? 0.0 : 0.45 + 0.5 * std::fabs(std::sin(double(inStroke) * 0.05));
  QTabletEvent e(type, Pen(), local, panel->mapToGlobal(local), pressure, 0, 0, 0, 0, 0, Qt::NoModifier,
                 lift || inStroke == 0 ? Qt::LeftButton : Qt::NoButton, lift ? Qt::NoButton : Qt::LeftButton);
  QApplication::sendEvent(panel, &e);
  QCoreApplication::sendPostedEvents(panel, QEvent::Type(WT_PACKET));
}

void BM_PacketRoad(benchmark::State& state) {
  TZumo3Win& w = *Window().window;
  A::FMaxRadius(w) = float(state.range(0));
  const float zoom = float(state.range(1));
  A::FZoom(w) = zoom;
  A::FOriginX(w) = zoom == 1 ? 0.0f : 512.0f - 512.0f / zoom;
  A::FOriginY(w) = zoom == 1 ? 0.0f : 359.0f - 359.0f / zoom;
  A::FWritingEnabled(w) = true;
  QWidget* panel = w.TabletPanel;
  std::vector<double> micros;
  micros.reserve(std::size_t(state.max_iterations));
  long i = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    SendPacket(panel, i++);
    micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    if (i % 101 == 0) {
      // Between strokes the event loop gets its turn, as it does between
      // packets in the program; delivering single messages by hand leaves
      // Qt's posted-event list to grow until a full pass compacts it.
      state.PauseTiming();
      QCoreApplication::processEvents();
      state.ResumeTiming();
    }
  }
  // Finish the stroke outside the measurement, so the next run starts up.
  while (i % 101 != 0) SendPacket(panel, i++);
  std::sort(micros.begin(), micros.end());
  const auto at = [&](double q) { return micros.empty() ? 0.0 : micros[std::size_t(q * double(micros.size() - 1))]; };
  state.counters["p50_us"] = at(0.50);
  state.counters["p99_us"] = at(0.99);
  state.counters["packets_per_s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["recorded_items"] = A::FDocument(w)->GetCount();
}

// radius (view pixels at full pressure), zoom
BENCHMARK(BM_PacketRoad)
    ->Args({10, 1})
    ->Args({22, 1})
    ->Args({10, 8})
    ->Args({22, 8})
    ->Iterations(20000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ui::TDialogScope dialogs(std::make_unique<ui::TScriptedDialogs>());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  Window().window.reset();
  benchmark::Shutdown();
  return 0;
}

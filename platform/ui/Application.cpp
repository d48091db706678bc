#include "platform/ui/Application.h"

#include <QFile>
#include <QMouseEvent>
#include <QPointer>
#include <QSocketNotifier>
#include <QStyleHints>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "platform/shell/ProcessSignals.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Form.h"

namespace ui {

void HandleException(const std::exception& error) {
  // Showing must not throw in turn: this runs inside catch blocks.
  try {
    MessageBox(nullptr, error.what(), ApplicationTitle(), MB_OK | MB_ICONERROR);
  } catch (...) {
  }
}

void HandleUnknownException() {
  try {
    MessageBox(nullptr, "", ApplicationTitle(), MB_OK | MB_ICONERROR);
  } catch (...) {
  }
}

namespace {

// A run of quick presses: each of one button, within the double-click time
// and distance of the one before. Qt makes only the second a double click
// (the third is a plain press again, the fourth a double click), so the run
// is told by the presses' times.
struct TPressRun {
  // The control that took the run's first press, and where it stood then.
  QPointer<QObject> Control;
  QPointF Origin;
  // The last press of the run, on the screen.
  QPointF At;
  quint64 Time = 0;
  Qt::MouseButton Button = Qt::NoButton;
  // A press of the run refused: its moves and its release go nowhere either.
  bool Refusing = false;
};

TPressRun& Run() {
  static TPressRun run;
  return run;
}

// Whether a press follows the run's last one quickly enough, and near
// enough, to belong to it. A press without a time (one that code made) or
// with a time before the last belongs to none.
bool Quick(const TPressRun& run, const QMouseEvent* e) {
  const QStyleHints* hints = QGuiApplication::styleHints();
  const QPointF moved = e->globalPosition() - run.At;
  const qreal distance = hints->mouseDoubleClickDistance();
  return e->timestamp() != 0 && e->button() == run.Button &&
         e->timestamp() - run.Time < quint64(hints->mouseDoubleClickInterval()) && std::abs(moved.x()) <= distance &&
         std::abs(moved.y()) <= distance;
}

// Whether a mouse event for a widget is a later press of a quick run (or
// follows one) that the widget must not see: each press after the first
// counts only on the control that took the first, where it stood then.
bool RefusedPress(QObject* receiver, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseMove &&
      type != QEvent::MouseButtonRelease)
    return false;
  if (!receiver->isWidgetType()) return false;  // the window's own share, before Qt picks the widget
  auto* e = static_cast<QMouseEvent*>(event);
  TPressRun& run = Run();
  const QPointF origin = e->globalPosition() - e->position();
  if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
    // A double click is Qt's own pairing, also one that code made.
    const bool later = type == QEvent::MouseButtonDblClick || Quick(run, e);
    run.At = e->globalPosition();
    run.Time = e->timestamp();
    run.Button = e->button();
    if (!later) {
      run.Control = receiver;
      run.Origin = origin;
    }
    run.Refusing = later && (run.Control != receiver || run.Origin != origin);
    return run.Refusing;
  }
  if (!run.Refusing) return false;
  if (e->buttons() == Qt::NoButton) run.Refusing = false;  // the refused press is over
  return type == QEvent::MouseButtonRelease || run.Refusing;
}

}  // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv), FArgc(argc), FArgv(argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  if (RefusedPress(receiver, event)) return true;
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    HandleException(error);
  } catch (...) {
    HandleUnknownException();
  }
  return false;
}

// A quit from the desktop session while a modal run shows would close the
// windows behind the run and leave the run, and the program, going.
bool TApplication::event(QEvent* e) {
  if (e->type() == QEvent::Quit && ModalRunning() && !StopRequested()) {
    RequestStop();
    return true;
  }
  return QApplication::event(e);
}

// Qt took its own options out of argv and counted argc down.
std::vector<std::string> TApplication::Arguments() const {
  std::vector<std::string> args;
  for (int i = 1; i < FArgc; ++i)
    if (FArgv[i]) args.emplace_back(FArgv[i]);
  return args;
}

std::vector<std::string> ProgramArguments() {
  if (auto* app = dynamic_cast<TApplication*>(QCoreApplication::instance())) return app->Arguments();
  std::vector<std::string> args;
  const QStringList all = QCoreApplication::arguments();
  for (qsizetype i = 1; i < all.size(); ++i) args.push_back(QFile::encodeName(all[i]).toStdString());
  return args;
}

namespace {

struct TStopState {
  bool Requested = false;
  bool Closed = false;
  std::vector<TModalRun*> Runs;  // innermost last
};

TStopState& Stop() {
  static TStopState state;
  return state;
}

// Runs only with no modal run on the stack, so the close-time work meets
// the window as a close from the desktop does, and no run's caller goes on
// with a closed window under it.
void CloseMainForm() {
  TStopState& s = Stop();
  if (s.Closed || !s.Runs.empty()) return;
  s.Closed = true;
  // A main form closed before (or whose close is under way) is not closed
  // again: its close-time outputs are written once.
  TForm* main = MainForm();
  if (main && main->isVisible()) main->Close();
  QCoreApplication::quit();
}

}  // namespace

TModalRun::TModalRun(std::function<void()> end) : FEnd(std::move(end)) { Stop().Runs.push_back(this); }

void TModalRun::End() const {
  if (FEnd) FEnd();
}

TModalRun::~TModalRun() {
  TStopState& s = Stop();
  s.Runs.erase(std::remove(s.Runs.begin(), s.Runs.end(), this), s.Runs.end());
  // Back from the last run: the close waits for the caller's code to return
  // to the event loop.
  if (s.Requested && s.Runs.empty() && QCoreApplication::instance())
    QTimer::singleShot(0, QCoreApplication::instance(), CloseMainForm);
}

void RequestStop() {
  TStopState& s = Stop();
  if (s.Requested) return;
  s.Requested = true;
  // Innermost first; a run that went meanwhile is not touched.
  const std::vector<TModalRun*> runs(s.Runs.rbegin(), s.Runs.rend());
  for (TModalRun* run : runs)
    if (std::find(s.Runs.begin(), s.Runs.end(), run) != s.Runs.end()) run->End();
  if (s.Runs.empty()) CloseMainForm();
}

bool StopRequested() { return Stop().Requested; }

bool ModalRunning() { return !Stop().Runs.empty(); }

void WatchStopSignal(QObject* context, std::function<void()> onStop) {
  const int fd = shell::WatchStopSignal();
  if (fd < 0) return;
  auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, context);
  QObject::connect(notifier, &QSocketNotifier::activated, context, [fd, onStop = std::move(onStop)] {
    shell::TakeStopSignals(fd);
    onStop();
  });
}

}  // namespace ui

#pragma once
// The application's exception handler: an error raised in an event handler
// is shown in a message box and the program goes on. The later presses of
// a quick run kept to the control that took the first. The stop request of
// the system or of the desktop session, and the modal runs it ends. The
// program's arguments as they came.
#include <QApplication>
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace ui {

// Shows the error's text in a message box titled with the application's name.
void HandleException(const std::exception& error);
// The same for something thrown that is no std::exception: an empty text.
void HandleUnknownException();

// Runs an event handler; what it throws is shown and swallowed, so no
// exception ever unwinds through Qt's own frames.
template <class F>
void Protect(F&& handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    HandleException(error);
  } catch (...) {
    HandleUnknownException();
  }
}

// QApplication with a last line of defence: an exception that escapes an
// event handler not wrapped by Protect is shown the same way. In a run of
// quick presses (two, three or more, each within the double-click time and
// distance of the one before) every press after the first (and what
// follows it up to its release) reaches a control only when that control
// took the first press and has not moved since: a first press that opened,
// moved or closed a panel has put something else under the pointer, which
// must not take it. It keeps the arguments that Qt left, as bytes.
class TApplication : public QApplication {
 public:
  TApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
  bool event(QEvent* e) override;
  std::vector<std::string> Arguments() const;

 private:
  int& FArgc;
  char** FArgv;
};

// The program's arguments after its name, byte for byte as the system gave
// them (file names need not be UTF-8), less those Qt took for itself.
std::vector<std::string> ProgramArguments();

// Lives for the length of one modal run (a form's or a dialog's); end ends
// the run as cancelled.
class TModalRun {
 public:
  explicit TModalRun(std::function<void()> end);
  ~TModalRun();
  TModalRun(const TModalRun&) = delete;
  TModalRun& operator=(const TModalRun&) = delete;
  void End() const;

 private:
  std::function<void()> FEnd;
};

// The stop request: every modal run ends as cancelled, none starts any more,
// and once the last has returned the main form (if any) is closed, once, as
// a close from the desktop closes it, and the event loop ends. Asking again
// changes nothing.
void RequestStop();
bool StopRequested();
// Whether a modal run is on the stack.
bool ModalRunning();
// Calls onStop on the GUI thread, through the context's event loop, at each
// SIGTERM.
void WatchStopSignal(QObject* context, std::function<void()> onStop);

}  // namespace ui

#pragma once
// The application's exception handler: an error raised in an event handler
// is shown in a message box and the program goes on.
#include <QApplication>
#include <exception>
#include <string>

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
// event handler not wrapped by Protect is shown the same way.
class TApplication : public QApplication {
 public:
  TApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace ui

#include "platform/ui/Application.h"

#include "platform/ui/Dialogs.h"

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

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    HandleException(error);
  } catch (...) {
    HandleUnknownException();
  }
  return false;
}

}  // namespace ui

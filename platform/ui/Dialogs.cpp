/*
 * Every dialog request goes through one installed backend, which Dialogs() creates as the Qt
 * backend on first use when none is installed. SetDialogBackend swaps the backend and returns the
 * old one. TDialogScope keeps that old one and puts it back in its destructor, so nested scopes
 * unwind in reverse order. The file dialog classes copy their fields into a request and pass it to
 * the backend. They write the name and filter index back only when the backend reports a choice.
 */
#include "platform/ui/Dialogs.h"

#include <QApplication>

#include "platform/ui/Form.h"

namespace ui {

namespace {

std::unique_ptr<TDialogBackend>& Installed() {
  static std::unique_ptr<TDialogBackend> backend;
  return backend;
}

}  // namespace

TDialogBackend& Dialogs() {
  auto& backend = Installed();
  // A test that installs its own backend before the first call never creates the Qt backend.
  if (!backend) backend = MakeQtDialogBackend();
  return *backend;
}

std::unique_ptr<TDialogBackend> SetDialogBackend(std::unique_ptr<TDialogBackend> backend) {
  auto previous = std::move(Installed());
  Installed() = std::move(backend);
  return previous;
}

TDialogScope::TDialogScope(std::unique_ptr<TDialogBackend> backend)
    : FPrevious(SetDialogBackend(std::move(backend))) {}

// Putting back the saved backend destroys this scope's own. When the saved one was null, the next
// Dialogs() call builds a Qt backend again.
TDialogScope::~TDialogScope() { SetDialogBackend(std::move(FPrevious)); }

std::string ApplicationTitle() {
  return QApplication::applicationName().toStdString();
}

int MessageBox(QWidget* owner, const std::string& text, const std::string& caption, unsigned flags) {
  return Dialogs().MessageBox(owner, text, caption, flags);
}

void ShowMessage(const std::string& text, QWidget* owner) {
  MessageBox(owner, text, ApplicationTitle(), MB_OK);
}

TFileRequest TOpenDialog::Request() const {
  TFileRequest request;
  request.Title = Title;
  request.Filter = Filter;
  request.FilterIndex = FilterIndex;
  request.InitialDir = InitialDir;
  request.FileName = FileName;
  request.DefaultExt = DefaultExt;
  return request;
}

bool TOpenDialog::Execute() {
  TFileRequest request = Request();
  // On cancel, FileName and FilterIndex keep their values.
  if (!Dialogs().OpenFile(FOwner, request)) return false;
  FileName = request.FileName;
  FilterIndex = request.FilterIndex;
  return true;
}

bool TSaveDialog::Execute() {
  TFileRequest request = Request();
  if (!Dialogs().SaveFile(FOwner, request)) return false;
  FileName = request.FileName;
  FilterIndex = request.FilterIndex;
  return true;
}

bool BrowseForFolder(QWidget* owner, const std::string& start, std::string& chosen,
                     const std::string& title) {
  chosen.clear();
  // chosen is cleared before and after, so a cancelling backend that left text there still yields
  // "" and false.
  if (!Dialogs().PickFolder(owner, start, title, chosen)) chosen.clear();
  return !chosen.empty();
}

}  // namespace ui

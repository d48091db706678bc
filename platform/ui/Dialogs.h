#pragma once
// Message boxes, file dialogs, the folder picker and the print dialog behind
// one small interface: the programs ask through it, Qt answers in the running
// program and a script answers in tests.
#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>

class QPrinter;

namespace ui {

// Buttons and icons of a message box, numbered as the programs were written.
enum TMessageFlags : unsigned {
  MB_OK = 0x00,
  MB_OKCANCEL = 0x01,
  MB_YESNOCANCEL = 0x03,
  MB_YESNO = 0x04,
  MB_ICONERROR = 0x10,
  MB_ICONQUESTION = 0x20,
  MB_ICONWARNING = 0x30,
  MB_ICONINFORMATION = 0x40,
};
// A message box answers with the modal result of the button pressed
// (mrOk, mrCancel, mrYes, mrNo).

// What a file dialog is asked and what it answers in FileName.
struct TFileRequest {
  std::string Title;
  // "label|patterns|label|patterns", patterns separated by ';'.
  std::string Filter;
  int FilterIndex = 1;  // 1-based, as the filter's pairs are counted
  std::string InitialDir;
  std::string FileName;  // proposed name in, chosen full path out
  std::string DefaultExt;  // without the dot; added to a typed name without one
};

class TDialogBackend {
 public:
  virtual ~TDialogBackend() = default;
  virtual int MessageBox(QWidget* owner, const std::string& text, const std::string& caption,
                         unsigned flags) = 0;
  // True with request.FileName set to the chosen path; false when cancelled.
  virtual bool OpenFile(QWidget* owner, TFileRequest& request) = 0;
  virtual bool SaveFile(QWidget* owner, TFileRequest& request) = 0;
  // True with chosen set (no trailing '/'); false and "" when cancelled.
  virtual bool PickFolder(QWidget* owner, const std::string& start, const std::string& title,
                          std::string& chosen) = 0;
  // True when the user accepted the printer settings.
  virtual bool PrintSetup(QWidget* owner, QPrinter& printer) = 0;
};

// The backend in use; Qt's unless a test installed another.
TDialogBackend& Dialogs();
// Installs a backend and returns the one it replaces.
std::unique_ptr<TDialogBackend> SetDialogBackend(std::unique_ptr<TDialogBackend> backend);
std::unique_ptr<TDialogBackend> MakeQtDialogBackend();

// Installs a backend for the life of the scope.
class TDialogScope {
 public:
  explicit TDialogScope(std::unique_ptr<TDialogBackend> backend);
  ~TDialogScope();
  TDialogScope(const TDialogScope&) = delete;
  TDialogScope& operator=(const TDialogScope&) = delete;

 private:
  std::unique_ptr<TDialogBackend> FPrevious;
};

// The program's title, used as the caption of plain message boxes.
std::string ApplicationTitle();

int MessageBox(QWidget* owner, const std::string& text, const std::string& caption,
               unsigned flags = MB_OK);
// A plain message box with the application's title and an OK button.
void ShowMessage(const std::string& text, QWidget* owner = nullptr);

// The file dialog components of a form.
class TOpenDialog {
 public:
  explicit TOpenDialog(QWidget* owner = nullptr) : FOwner(owner) {}
  virtual ~TOpenDialog() = default;
  std::string Title;
  std::string Filter;
  int FilterIndex = 1;
  std::string InitialDir;
  std::string FileName;
  std::string DefaultExt;
  // Runs the dialog; true with FileName set when the user picked a file.
  virtual bool Execute();

 protected:
  TFileRequest Request() const;
  QPointer<QWidget> FOwner;
};

class TSaveDialog : public TOpenDialog {
 public:
  using TOpenDialog::TOpenDialog;
  bool Execute() override;
};

// The folder picker: true with chosen set to the folder picked.
bool BrowseForFolder(QWidget* owner, const std::string& start, std::string& chosen,
                     const std::string& title);

}  // namespace ui

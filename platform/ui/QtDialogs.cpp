// The dialogs of the running program: Qt's message box, file dialogs, folder
// picker and print dialog, each modal over the program.
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPrintDialog>
#include <QStringList>
#include <cstdio>

#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FileFilter.h"
#include "platform/ui/Form.h"

namespace ui {

namespace {

QWidget* OwnerOrActive(QWidget* owner) {
  if (owner) return owner->window();
  return QApplication::activeWindow();
}

QMessageBox::StandardButtons ButtonsOf(unsigned flags) {
  switch (flags & 0x0F) {
    case MB_OKCANCEL: return QMessageBox::Ok | QMessageBox::Cancel;
    case MB_YESNOCANCEL: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MB_YESNO: return QMessageBox::Yes | QMessageBox::No;
    default: return QMessageBox::Ok;
  }
}

QMessageBox::Icon IconOf(unsigned flags) {
  switch (flags & 0xF0) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

int ResultOf(int button) {
  switch (button) {
    case QMessageBox::Ok: return mrOk;
    case QMessageBox::Yes: return mrYes;
    case QMessageBox::No: return mrNo;
    default: return mrCancel;
  }
}

// The dialog's modal run, ended as cancelled by the stop request; once the
// program is ending none is shown, as nobody is there to answer.
int Run(QDialog& dialog) {
  if (StopRequested()) return QDialog::Rejected;
  const TModalRun run([&dialog] { dialog.done(QDialog::Rejected); });
  return dialog.exec();
}

void Prepare(QFileDialog& dialog, const TFileRequest& request) {
  dialog.setWindowTitle(QString::fromStdString(request.Title));
  const QStringList filters = QtNameFilters(request.Filter);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    const int index = request.FilterIndex - 1;
    if (index >= 0 && index < filters.size()) dialog.selectNameFilter(filters[index]);
  }
  if (!request.InitialDir.empty()) dialog.setDirectory(QString::fromStdString(request.InitialDir));
  if (!request.DefaultExt.empty()) dialog.setDefaultSuffix(QString::fromStdString(request.DefaultExt));
  if (!request.FileName.empty()) dialog.selectFile(QString::fromStdString(request.FileName));
}

bool RunFileDialog(QWidget* owner, TFileRequest& request, QFileDialog::AcceptMode mode) {
  QFileDialog dialog(OwnerOrActive(owner));
  dialog.setAcceptMode(mode);
  dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  // The programs' save dialogs replace a chosen file without a question; the
  // commands may write another name than the one typed (x.jpeg as
  // x.jpeg.BMP), so Qt's question would ask about the wrong file anyway.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setWindowModality(Qt::ApplicationModal);
  Prepare(dialog, request);
  if (Run(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  request.FileName = dialog.selectedFiles().first().toStdString();
  const int index = int(dialog.nameFilters().indexOf(dialog.selectedNameFilter()));
  if (index >= 0) request.FilterIndex = index + 1;
  return true;
}

class TQtDialogs : public TDialogBackend {
 public:
  int MessageBox(QWidget* owner, const std::string& text, const std::string& caption,
                 unsigned flags) override {
    // A message of the ending program, such as a close-time write that
    // failed, is not lost with nobody there to read the box.
    if (StopRequested()) {
      std::fprintf(stderr, "%s\n", text.c_str());
      return mrCancel;
    }
    QMessageBox box(IconOf(flags), QString::fromStdString(caption), QString::fromStdString(text),
                    ButtonsOf(flags), OwnerOrActive(owner));
    box.setWindowModality(Qt::ApplicationModal);
    return ResultOf(Run(box));
  }

  bool OpenFile(QWidget* owner, TFileRequest& request) override {
    return RunFileDialog(owner, request, QFileDialog::AcceptOpen);
  }

  bool SaveFile(QWidget* owner, TFileRequest& request) override {
    return RunFileDialog(owner, request, QFileDialog::AcceptSave);
  }

  bool PickFolder(QWidget* owner, const std::string& start, const std::string& title,
                  std::string& chosen) override {
    QFileDialog dialog(OwnerOrActive(owner), QString::fromStdString(title));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setWindowModality(Qt::ApplicationModal);
    // A start folder that does not exist leaves the picker where it opens.
    if (QFileInfo(QString::fromStdString(start)).isDir()) dialog.setDirectory(QString::fromStdString(start));
    chosen.clear();
    if (Run(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    chosen = dialog.selectedFiles().first().toStdString();
    return !chosen.empty();
  }

  bool PrintSetup(QWidget* owner, QPrinter& printer) override {
    QPrintDialog dialog(&printer, OwnerOrActive(owner));
    dialog.setWindowModality(Qt::ApplicationModal);
    return Run(dialog) == QDialog::Accepted;
  }
};

}  // namespace

std::unique_ptr<TDialogBackend> MakeQtDialogBackend() { return std::make_unique<TQtDialogs>(); }

}  // namespace ui

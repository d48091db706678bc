// Program entry of Zumo3B: the application, its forms in their order and the
// message loop.
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

#include "dialogs/LoginDialog.h"
#include "dialogs/MainC.h"
#include "dialogs/SaveDialog.h"
#include "dialogs/StampDialog.h"
#include "mainwin/MainB.h"
#include "platform/shell/ProcessSignals.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StderrDialogs.h"
#include "resources/ProgramIcons.h"

TLoginDlg* LoginDlg = nullptr;

namespace {

// Set once the main window is fully built; before that nothing is open
// that a close would have to write.
TZumo3Win* gRunningWindow = nullptr;

// The system's stop request (SIGTERM) closes the window as a close from the
// desktop does, whatever form or dialog is showing.
void StopOnSignal(QObject* context) {
  ui::WatchStopSignal(context, [] {
    if (!gRunningWindow) _exit(0);
    ui::RequestStop();
  });
}

int Run(ui::TApplication& app) {
  StopOnSignal(&app);
  auto main = ui::CreateForm<TZumo3Win>();
  gRunningWindow = main.get();
  // The options form, owned by the application, opens centred on it.
  ui::SetMainForm(main.get());
  auto stamps = ui::CreateForm<TStampDlg>(main.get());
  StampDlg = stamps.get();
  auto options = ui::CreateForm<TFormCfg>();
  FormCfg = options.get();
  auto saveOptions = ui::CreateForm<TSaveStkDlg>();
  SaveStkDlg = saveOptions.get();
  // The author dialog made at start is never shown.
  auto login = ui::CreateForm<TLoginDlg>();
  LoginDlg = login.get();
  // The end of the desktop session takes the same road, and so does a quit
  // that came another way (the window closed before is not closed again).
  QObject::connect(&app, &QGuiApplication::commitDataRequest, main.get(), [] { ui::RequestStop(); });
  QObject::connect(&app, &QCoreApplication::aboutToQuit, main.get(), [] { ui::RequestStop(); });
  main->Show();
  QObject::connect(main.get(), &QObject::destroyed, &app, &QCoreApplication::quit);
  app.setQuitOnLastWindowClosed(true);
  app.exec();
  gRunningWindow = nullptr;
  LoginDlg = nullptr;
  FormCfg = nullptr;
  SaveStkDlg = nullptr;
  StampDlg = nullptr;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  shell::IgnoreFileSizeSignal();
  ui::TApplication app(argc, argv);
  QApplication::setWindowIcon(ProgramIcon(TProgramIcon::Zumo3B));
  // Scripted runs: message boxes on stderr; the file, folder and print
  // dialogs shown as usual when the variable says "messages", else cancelled.
  if (const char* mode = std::getenv("ZUMO_MESSAGES_TO_STDERR")) {
    const bool pickers = std::string(mode) == "messages";
    ui::SetDialogBackend(ui::MakeStderrDialogBackend(pickers ? ui::MakeQtDialogBackend() : nullptr));
  }
  try {
    return Run(app);
  } catch (const EProgramEnd& end) {
    return end.Code;
  } catch (const std::exception& error) {
    ui::HandleException(error);
  } catch (...) {
    ui::HandleUnknownException();
  }
  return 0;
}

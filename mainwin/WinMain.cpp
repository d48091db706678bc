// Program entry of Zumo3B: the application, its forms in their order and the
// message loop.
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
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
#include "resources/ProgramIcons.h"

TLoginDlg* LoginDlg = nullptr;

namespace {

// A stop request from the system (SIGTERM) reaches the loop through a pipe,
// so the window closes on the GUI thread as a close from the desktop does.
int gStopPipe[2] = {-1, -1};
// Set once the main window is fully built; before that nothing is open
// that a close would have to write.
TZumo3Win* gRunningWindow = nullptr;

void OnStopSignal(int) {
  const char c = 1;
  [[maybe_unused]] auto n = write(gStopPipe[1], &c, 1);
}

void CloseOnStopSignals(QObject* context) {
  if (pipe2(gStopPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  auto* notifier = new QSocketNotifier(gStopPipe[0], QSocketNotifier::Read, context);
  QObject::connect(notifier, &QSocketNotifier::activated, context, [] {
    char buf[16];
    while (read(gStopPipe[0], buf, sizeof buf) > 0) {
    }
    if (gRunningWindow)
      gRunningWindow->Close();
    else
      _exit(0);
  });
  struct sigaction sa {};
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &sa, nullptr);
}

// With ZUMO_MESSAGES_TO_STDERR set (tests), message boxes print their text
// to stderr and answer OK; file dialogs are cancelled, or shown as usual
// when the variable says "messages".
class TStderrDialogs : public ui::TDialogBackend {
 public:
  explicit TStderrDialogs(std::unique_ptr<ui::TDialogBackend> files) : FFiles(std::move(files)) {}
  int MessageBox(QWidget*, const std::string& text, const std::string&, unsigned flags) override {
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    return (flags & 0x0F) == ui::MB_YESNO || (flags & 0x0F) == ui::MB_YESNOCANCEL ? ui::mrYes : ui::mrOk;
  }
  bool OpenFile(QWidget* owner, ui::TFileRequest& request) override {
    return FFiles && FFiles->OpenFile(owner, request);
  }
  bool SaveFile(QWidget* owner, ui::TFileRequest& request) override {
    return FFiles && FFiles->SaveFile(owner, request);
  }
  bool PickFolder(QWidget*, const std::string&, const std::string&, std::string& chosen) override {
    chosen.clear();
    return false;
  }
  bool PrintSetup(QWidget*, QPrinter&) override { return false; }

 private:
  std::unique_ptr<ui::TDialogBackend> FFiles;
};

int Run(ui::TApplication& app) {
  CloseOnStopSignals(&app);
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
  // The end of the desktop session closes the window the same way.
  QObject::connect(&app, &QGuiApplication::commitDataRequest, main.get(), [] {
    if (gRunningWindow) gRunningWindow->Close();
  });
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
  if (const char* mode = std::getenv("ZUMO_MESSAGES_TO_STDERR")) {
    const bool files = std::string(mode) == "messages";
    ui::SetDialogBackend(std::make_unique<TStderrDialogs>(files ? ui::MakeQtDialogBackend() : nullptr));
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

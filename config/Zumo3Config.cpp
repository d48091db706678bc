// Program entry of Zumo3Config: the options form as the main window, the
// author dialog made at start and never shown, and exit code 0 whatever
// happened.
#include <memory>

#include "dialogs/LoginDialog.h"
#include "dialogs/MainC.h"
#include "engine/SettingsStore.h"
#include "platform/shell/ProcessSignals.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "resources/ProgramIcons.h"

TLoginDlg* LoginDlg = nullptr;

namespace {

void Run(ui::TApplication& app) {
  SetSettingsFailureReport([](const std::string& text) { ui::ShowMessage(text); });
  // The first form made is the main form: closing it ends the program.
  auto form = ui::CreateForm<TFormCfg>(nullptr, TCfgLayout::SettingsProgram);
  FormCfg = form.get();
  auto login = ui::CreateForm<TLoginDlg>();
  LoginDlg = login.get();
  form->Show();
  app.exec();
  LoginDlg = nullptr;
  FormCfg = nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  shell::IgnoreFileSizeSignal();
  ui::TApplication app(argc, argv);
  QApplication::setWindowIcon(ProgramIcon(TProgramIcon::Zumo3Config));
  try {
    Run(app);
  } catch (const std::exception& error) {
    ui::HandleException(error);
  } catch (...) {
    ui::HandleUnknownException();
  }
  return 0;
}

/*
 * Builds the surroundings a window test runs in. XDG_CONFIG_HOME is pointed into a temporary
 * folder, the program's skin files are copied beside it and stored as Skin_Path, and scripted
 * dialogs are installed through a TDialogScope. The destructor ends that scope first, then puts
 * the variable back. WhenModal and RunEvents drive the Qt event loop from the test.
 */
#include "tests/mainwin/support/WindowFixture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <cstdlib>
#include <fstream>

#include "engine/SettingsStore.h"

namespace wintest {

std::string ProgramDir() { return ZUMO_PROGRAM_DIR "/"; }

TWindowEnv::TWindowEnv(bool withAuthor) {
  Root = FDir.path().toStdString() + "/";
  SkinDir = Root + "Skin/";
  // An empty previous value is treated as unset and removed again in the destructor.
  if (const char* old = std::getenv("XDG_CONFIG_HOME")) FOldConfig = old;
  setenv("XDG_CONFIG_HOME", (Root + "config").c_str(), 1);
  QDir().mkpath(QString::fromStdString(Root + "config"));
  QDir().mkpath(QString::fromStdString(SkinDir));
  const QDir skin(QString::fromStdString(ProgramDir() + "Skin"));
  // Only plain files are copied; subfolders of the skin are left out.
  for (const QString& f : skin.entryList(QDir::Files))
    QFile::copy(skin.filePath(f), QString::fromStdString(SkinDir) + f);
  RegWriteString("Skin_Path", SkinDir);
  if (withAuthor) RegWriteString("Author", "tester");
  auto dialogs = std::make_unique<ui::TScriptedDialogs>();
  // The raw pointer is taken before ownership moves into FScope and stays valid only while FScope
  // lives.
  Dialogs = dialogs.get();
  FScope = std::make_unique<ui::TDialogScope>(std::move(dialogs));
}

TWindowEnv::~TWindowEnv() {
  // The dialog scope ends before the variable changes; FDir is removed last, being declared before
  // FScope.
  FScope.reset();
  if (FOldConfig.empty())
    unsetenv("XDG_CONFIG_HOME");
  else
    setenv("XDG_CONFIG_HOME", FOldConfig.c_str(), 1);
}

void TWindowEnv::WriteMessages(int lines) {
  // Binary mode keeps the "\r\n" endings as written; trunc replaces an earlier file.
  std::ofstream out(SkinDir + "Messages.txt", std::ios::binary | std::ios::trunc);
  for (int i = 0; i < lines; ++i) out << "message " << i << "\r\n";
}

void TWindowEnv::RemoveSkinFile(const std::string& name) { QFile::remove(QString::fromStdString(SkinDir + name)); }

std::unique_ptr<TZumo3Win> MakeWindow() { return ui::CreateForm<TZumo3Win>(); }

void WhenModal(std::function<void(QWidget*)> action) {
  auto* timer = new QTimer(qApp);
  // Parented to qApp, the timer outlives the caller; it polls every 5 ms, stops and deletes itself
  // on the first modal widget, so the action runs once, and it keeps polling if none appears.
  QObject::connect(timer, &QTimer::timeout, timer, [timer, action] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      timer->stop();
      timer->deleteLater();
      action(modal);
    }
  });
  timer->start(5);
}

void RunEvents(int ms) {
  QElapsedTimer t;
  // Each processEvents call is capped at 5 ms, so the elapsed time is checked often.
  t.start();
  while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
}

}  // namespace wintest

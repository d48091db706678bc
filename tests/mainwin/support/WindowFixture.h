#pragma once
// What a window test needs around the real window: a private settings store,
// a skin folder of its own (a copy of the default skin), scripted dialogs,
// and ways to answer a modal form and to let the event loop run.
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <string>

#include "mainwin/MainB.h"
#include "tests/support/ScriptedDialogs.h"

namespace wintest {

class TWindowEnv {
 public:
  // withAuthor: store an author so the first-use dialog stays away.
  explicit TWindowEnv(bool withAuthor = true);
  ~TWindowEnv();
  TWindowEnv(const TWindowEnv&) = delete;
  TWindowEnv& operator=(const TWindowEnv&) = delete;

  std::string Root;     // temporary folder, ends with '/'
  std::string SkinDir;  // Root + "Skin/"
  ui::TScriptedDialogs* Dialogs = nullptr;  // owned by the scope below

  // Messages.txt with lines "message 0" .. "message n-1".
  void WriteMessages(int lines);
  void RemoveSkinFile(const std::string& name);

 private:
  QTemporaryDir FDir;
  std::string FOldConfig;
  std::unique_ptr<ui::TDialogScope> FScope;
};

// The window as the program makes it: constructor, then its create event.
std::unique_ptr<TZumo3Win> MakeWindow();

// Runs action on the next modal form shown (polled from the event loop).
void WhenModal(std::function<void(QWidget* form)> action);

// Lets the event loop run for ms milliseconds.
void RunEvents(int ms);

// The program's folder of the build (libraries and default skin).
std::string ProgramDir();

}  // namespace wintest

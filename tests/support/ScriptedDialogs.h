#pragma once
// Dialogs that answer from a script instead of the user, for tests: each
// call is recorded, and the answer is the next one queued for its kind.
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Dialogs.h"

namespace ui {

struct TDialogCall {
  enum TKind { Message, Open, Save, Folder, Print };
  TKind Kind = Message;
  QWidget* Owner = nullptr;
  std::string Text;     // message text
  std::string Caption;  // message caption, or the title of a file dialog or picker
  unsigned Flags = 0;
  std::string Filter;
  int FilterIndex = 1;
  std::string InitialDir;  // or the picker's start folder
  std::string FileName;    // the name proposed to a file dialog
};

class TScriptedDialogs : public TDialogBackend {
 public:
  // Message boxes answer the first button of their set (mrOk or mrYes) when
  // nothing is queued; file dialogs and pickers are cancelled.
  std::deque<int> MessageAnswers;
  // A path picks it; nullopt cancels.
  std::deque<std::optional<std::string>> FileAnswers;
  std::deque<std::optional<std::string>> FolderAnswers;
  std::deque<bool> PrintAnswers;
  // Sets up the printer as a user would in the print dialog (a PDF file, a
  // page size), before the dialog answers.
  std::function<void(QPrinter&)> OnPrinter;
  std::vector<TDialogCall> Calls;
  // Runs while a dialog "is open", before it answers.
  std::function<void(const TDialogCall&)> OnCall;

  // The texts of the message boxes shown, in order.
  std::vector<std::string> Messages() const;

  int MessageBox(QWidget* owner, const std::string& text, const std::string& caption,
                 unsigned flags) override;
  bool OpenFile(QWidget* owner, TFileRequest& request) override;
  bool SaveFile(QWidget* owner, TFileRequest& request) override;
  bool PickFolder(QWidget* owner, const std::string& start, const std::string& title,
                  std::string& chosen) override;
  bool PrintSetup(QWidget* owner, QPrinter& printer) override;

 private:
  void Record(const TDialogCall& call);
  bool AnswerFile(TDialogCall::TKind kind, QWidget* owner, TFileRequest& request);
};

// Installs a fresh script for the life of the scope.
class TScriptedDialogScope {
 public:
  TScriptedDialogScope();
  TScriptedDialogs& operator*() { return *FScript; }
  TScriptedDialogs* operator->() { return FScript; }

 private:
  TScriptedDialogs* FScript;
  TDialogScope FScope;
};

}  // namespace ui

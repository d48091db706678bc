/*
 * Backs dialogs with scripted answers for tests. Each dialog method describes the request in a
 * TDialogCall, records it in Calls (running OnCall), then takes the next answer from that kind's
 * queue. An empty queue falls back to a default: the first button for message boxes, cancel for
 * file and folder dialogs, false for print setup.
 */
#include "tests/support/ScriptedDialogs.h"

#include "platform/ui/Form.h"

namespace ui {

namespace {

int FirstButton(unsigned flags) {
  // The low four bits pick the button set; for example, MB_YESNO combined with other flags masks
  // to MB_YESNO and answers mrYes, while any other set answers mrOk.
  const unsigned set = flags & 0x0F;
  return set == MB_YESNO || set == MB_YESNOCANCEL ? mrYes : mrOk;
}

template <class T>
std::optional<T> Next(std::deque<T>& queue) {
  if (queue.empty()) return std::nullopt;
  T value = std::move(queue.front());
  queue.pop_front();
  return value;
}

}  // namespace

std::vector<std::string> TScriptedDialogs::Messages() const {
  std::vector<std::string> texts;
  for (const auto& call : Calls) {
    if (call.Kind == TDialogCall::Message) texts.push_back(call.Text);
  }
  return texts;
}

void TScriptedDialogs::Record(const TDialogCall& call) {
  Calls.push_back(call);
  // The call is already in Calls when OnCall runs, so the hook can inspect it.
  if (OnCall) OnCall(call);
}

int TScriptedDialogs::MessageBox(QWidget* owner, const std::string& text, const std::string& caption,
                                 unsigned flags) {
  TDialogCall call;
  call.Kind = TDialogCall::Message;
  call.Owner = owner;
  call.Text = text;
  call.Caption = caption;
  call.Flags = flags;
  Record(call);
  return Next(MessageAnswers).value_or(FirstButton(flags));
}

bool TScriptedDialogs::AnswerFile(TDialogCall::TKind kind, QWidget* owner, TFileRequest& request) {
  TDialogCall call;
  call.Kind = kind;
  call.Owner = owner;
  call.Caption = request.Title;
  call.Filter = request.Filter;
  call.FilterIndex = request.FilterIndex;
  call.InitialDir = request.InitialDir;
  call.FileName = request.FileName;
  Record(call);
  // Both an empty queue and a queued nullopt cancel, leaving request.FileName as proposed.
  const auto answer = Next(FileAnswers).value_or(std::nullopt);
  if (!answer) return false;
  request.FileName = *answer;
  return true;
}

bool TScriptedDialogs::OpenFile(QWidget* owner, TFileRequest& request) {
  return AnswerFile(TDialogCall::Open, owner, request);
}

bool TScriptedDialogs::SaveFile(QWidget* owner, TFileRequest& request) {
  return AnswerFile(TDialogCall::Save, owner, request);
}

bool TScriptedDialogs::PickFolder(QWidget* owner, const std::string& start, const std::string& title,
                                  std::string& chosen) {
  TDialogCall call;
  call.Kind = TDialogCall::Folder;
  call.Owner = owner;
  call.Caption = title;
  call.InitialDir = start;
  Record(call);
  const auto answer = Next(FolderAnswers).value_or(std::nullopt);
  // A queued empty string also counts as cancelled.
  chosen = answer.value_or("");
  return answer.has_value() && !chosen.empty();
}

bool TScriptedDialogs::PrintSetup(QWidget* owner, QPrinter& printer) {
  TDialogCall call;
  call.Kind = TDialogCall::Print;
  call.Owner = owner;
  Record(call);
  // OnPrinter runs even when the answer will be false.
  if (OnPrinter) OnPrinter(printer);
  return Next(PrintAnswers).value_or(false);
}

// FScript is declared before FScope, so it is set before FScope takes ownership of it; the raw
// pointer stays valid while FScope lives.
TScriptedDialogScope::TScriptedDialogScope()
    : FScript(new TScriptedDialogs), FScope(std::unique_ptr<TDialogBackend>(FScript)) {}

}  // namespace ui

#pragma once
// A form as the programs' forms expect one: a create event right after the
// constructor, an activation event when the form becomes the program's
// focused form (never again on return from a modal run, message box or file
// dialog that it opened), a deactivation event, close queries and modal runs
// with modal results.
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <memory>
#include <string>
#include <utility>

class QEventLoop;
class QKeyEvent;

namespace ui {

enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7 };

// Where a form is placed each time it is shown.
enum class TPosition { poDesigned, poScreenCenter, poOwnerFormCenter };

class TForm : public QWidget {
  Q_OBJECT
 public:
  // A form with an owner is a window of its own, deleted with the owner
  // unless deleted before: whoever holds it in a unique_ptr must let go of
  // it before the owner goes.
  explicit TForm(QWidget* owner = nullptr);
  ~TForm() override;

  // Shows the form modally and returns its modal result. The form that was
  // focused before gets the focus back without an activation event.
  // Raises EPlatformError when the form is already visible.
  int ShowModal();
  bool InModalRun() const { return FModalLoop != nullptr; }
  int ModalResult() const { return FModalResult; }
  // During a modal run, a result other than mrNone ends the run once the
  // close query agrees.
  void SetModalResult(int result);

  // Shows the form without a modal run and asks for the focus.
  void Show();
  // In a modal run: ends it with mrCancel. Otherwise asks the close query and
  // hides the form when it agrees.
  void Close();

  // Whether the form is the program's focused form in the sense of the
  // activation event.
  bool Active() const { return FActive; }

  std::string Caption() const;
  void SetCaption(const std::string& text);
  // Fixed client size: a dialog border that cannot be resized, with a title
  // and a close box but no minimise or maximise box (set before showing).
  void SetFixedClientSize(int width, int height);
  void CenterOnScreen();
  void CenterOnOwner();
  void SetPosition(TPosition position) { FPosition = position; }

  // Enter clicks the default button unless a button has the focus; Escape
  // clicks the cancel button. The default button is drawn as one.
  void SetDefaultButton(QPushButton* button);
  void SetCancelButton(QPushButton* button) { FCancelButton = button; }
  QPushButton* DefaultButton() const { return FDefaultButton; }
  QPushButton* CancelButton() const { return FCancelButton; }

  // Runs FormCreate once; CreateForm calls it right after construction.
  // An exception raised there is shown and the rest of the event skipped.
  void DoCreate();

 protected:
  virtual void FormCreate() {}
  virtual void FormActivate() {}
  virtual void FormDeactivate() {}
  // Return false to refuse closing.
  virtual bool FormCloseQuery() { return true; }
  virtual void FormClose() {}
  virtual void FormResize() {}

  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void Activate();
  void Deactivate();
  void WindowDeactivated();
  bool CloseQueryAgrees();

  void ApplyPosition();

  TPosition FPosition = TPosition::poDesigned;
  int FModalResult = mrNone;
  bool FCreated = false;
  bool FActive = false;
  QEventLoop* FModalLoop = nullptr;
  QPointer<QPushButton> FDefaultButton;
  QPointer<QPushButton> FCancelButton;
};

// Builds a form and runs its create event, as the class library does.
template <class F, class... Args>
std::unique_ptr<F> CreateForm(Args&&... args) {
  auto form = std::make_unique<F>(std::forward<Args>(args)...);
  form->DoCreate();
  return form;
}

// The program's main form, as the class library keeps one: a form placed at
// its owner's centre whose owner is no window on the screen (a form owned by
// the application) goes to the main form's centre instead. Null: none.
void SetMainForm(TForm* form);
TForm* MainForm();

// The form a widget belongs to, or null.
TForm* ParentForm(QWidget* widget);

// Enter of the main keys or of the keypad, with no modifier but the
// keypad's own mark.
bool IsEnterKey(const QKeyEvent* e);

}  // namespace ui

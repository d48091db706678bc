#pragma once
// A form as the programs' forms expect one: a create event right after the
// constructor, an activation event when the form becomes the program's
// focused form (never again on return from a modal run, message box or file
// dialog that it opened), a deactivation event, close queries and modal runs
// with modal results.
#include <QWidget>

namespace ui {

enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7 };

class TForm : public QWidget {
  Q_OBJECT
 public:
  explicit TForm(QWidget* owner = nullptr);
  ~TForm() override;

  // Shows the form modally; returns its modal result.
  int ShowModal();
  int ModalResult() const { return FModalResult; }
  // Setting a result other than mrNone ends a modal run.
  void SetModalResult(int result);
  // Asks the close query; closes when it agrees.
  void CloseForm();

  // Runs FormCreate once; CreateForm calls it right after construction.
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
  void resizeEvent(QResizeEvent* e) override;

 private:
  int FModalResult = mrNone;
  bool FCreated = false;
  bool FActive = false;
  class QEventLoop* FModalLoop = nullptr;
};

// Builds a form and runs its create event, as the class library does.
template <class F, class... Args>
F* CreateForm(Args&&... args) {
  F* form = new F(std::forward<Args>(args)...);
  form->DoCreate();
  return form;
}

}  // namespace ui

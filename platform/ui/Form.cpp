#include "platform/ui/Form.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>

#include "platform/graphics/Graphics.h"
#include "platform/ui/Application.h"

namespace ui {

TForm::TForm(QWidget* owner) : QWidget(owner, Qt::Window) {
  // The forms were laid out for a small sans-serif face of 11 pixels.
  QFont face = font();
  face.setPixelSize(11);
  setFont(face);
}

TForm::~TForm() {
  if (FModalLoop) FModalLoop->exit();
}

void TForm::DoCreate() {
  if (FCreated) return;
  FCreated = true;
  Protect([this] { FormCreate(); });
}

std::string TForm::Caption() const { return windowTitle().toStdString(); }

void TForm::SetCaption(const std::string& text) { setWindowTitle(QString::fromStdString(text)); }

void TForm::SetFixedClientSize(int width, int height) {
  // Changing the flags of a shown window would hide it.
  if (!isVisible()) {
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  }
  setFixedSize(width, height);
}

void TForm::CenterOnScreen() {
  QScreen* screen = this->screen() ? this->screen() : QApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  move(area.center() - QPoint(width() / 2, height() / 2));
}

namespace {
QPointer<TForm>& MainFormSlot() {
  static QPointer<TForm> form;
  return form;
}
}  // namespace

void SetMainForm(TForm* form) { MainFormSlot() = form; }
TForm* MainForm() { return MainFormSlot(); }

void TForm::CenterOnOwner() {
  QWidget* owner = parentWidget();
  if (!owner || !owner->isVisible()) owner = MainForm();
  if (!owner || owner == this || !owner->isVisible()) {
    CenterOnScreen();
    return;
  }
  const QRect frame = owner->window()->geometry();
  move(frame.center() - QPoint(width() / 2, height() / 2));
}

void TForm::ApplyPosition() {
  if (FPosition == TPosition::poScreenCenter) CenterOnScreen();
  if (FPosition == TPosition::poOwnerFormCenter) CenterOnOwner();
}

void TForm::Show() {
  if (!isVisible()) ApplyPosition();
  show();
  raise();
  activateWindow();
}

int TForm::ShowModal() {
  if (FModalLoop || isVisible()) throw EPlatformError("Cannot make a visible window modal");
  // The program is ending: nobody is there to answer.
  if (StopRequested()) return mrCancel;
  QPointer<QWidget> previous = QApplication::activeWindow();
  QPointer<TForm> self(this);
  FModalResult = mrNone;
  setWindowModality(Qt::ApplicationModal);
  Show();
  // The activation of a modal showing is its start, not whenever the window
  // system gets round to focusing the window.
  Activate();
  QEventLoop loop;
  FModalLoop = &loop;
  {
    const TModalRun run([self] {
      if (self) self->SetModalResult(mrCancel);
    });
    for (;;) {
      // A loop refused because the application is quitting would refuse
      // every turn of this one: the run ends as cancelled.
      const bool quitting = FModalResult == mrNone && isVisible() && loop.exec(QEventLoop::DialogExec) < 0;
      if (!self) return mrCancel;
      if (FModalResult == mrNone && (quitting || !isVisible())) FModalResult = mrCancel;
      if (FModalResult != mrNone) {
        // Neither a stop request nor a quit is the user's to refuse.
        if (quitting || StopRequested() || CloseQueryAgrees()) break;
        FModalResult = mrNone;
      }
    }
  }
  FModalLoop = nullptr;
  Protect([this] { FormClose(); });
  hide();
  setWindowModality(Qt::NonModal);
  if (previous) previous->activateWindow();
  return FModalResult;
}

void TForm::SetModalResult(int result) {
  FModalResult = result;
  if (result != mrNone && FModalLoop) FModalLoop->exit();
}

void TForm::Close() {
  if (FModalLoop) {
    SetModalResult(mrCancel);
    return;
  }
  close();
}

bool TForm::CloseQueryAgrees() {
  bool agrees = true;
  Protect([&] { agrees = FormCloseQuery(); });
  return agrees;
}

void TForm::Activate() {
  if (FActive || !isVisible()) return;
  FActive = true;
  Protect([this] { FormActivate(); });
}

void TForm::Deactivate() {
  if (!FActive) return;
  FActive = false;
  Protect([this] { FormDeactivate(); });
}

// The focus left this window. It stops being the focused form only when the
// focus went to another of the program's windows that is not modal: a modal
// run, message box or file dialog is part of this form's work, and another
// program taking the focus leaves the program's focused form as it was.
void TForm::WindowDeactivated() {
  QWidget* now = QApplication::activeWindow();
  if (!now || now == this) return;
  if (now->isModal() || QApplication::activeModalWidget()) return;
  Deactivate();
}

bool TForm::event(QEvent* e) {
  switch (e->type()) {
    case QEvent::WindowActivate:
      Activate();
      break;
    case QEvent::WindowDeactivate:
      WindowDeactivated();
      break;
    default:
      break;
  }
  return QWidget::event(e);
}

void TForm::closeEvent(QCloseEvent* e) {
  if (FModalLoop) {
    e->ignore();
    SetModalResult(mrCancel);
    return;
  }
  if (!CloseQueryAgrees()) {
    e->ignore();
    return;
  }
  Protect([this] { FormClose(); });
  e->accept();
}

void TForm::hideEvent(QHideEvent* e) {
  // Hidden by someone else during its run: the run ends as cancelled.
  if (FModalLoop) FModalLoop->exit();
  // Minimising is no change of the focused form; hiding is.
  if (!e->spontaneous()) Deactivate();
  QWidget::hideEvent(e);
}

void TForm::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  Protect([this] { FormResize(); });
}

void TForm::SetDefaultButton(QPushButton* button) {
  if (FDefaultButton && FDefaultButton != button) FDefaultButton->setDefault(false);
  FDefaultButton = button;
  if (button) button->setDefault(true);
}

bool IsEnterKey(const QKeyEvent* e) {
  const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
  return enter && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

void TForm::keyPressEvent(QKeyEvent* e) {
  if (IsEnterKey(e)) {
    auto* focused = qobject_cast<QPushButton*>(QApplication::focusWidget());
    QPushButton* button = focused && focused->window() == this ? focused : FDefaultButton.data();
    if (button && button->isEnabled() && button->isVisible()) {
      // Take the focus first, as a click with the mouse does, so the edit
      // being left hands over its text before the button acts on it.
      button->setFocus(Qt::OtherFocusReason);
      button->click();
      return;
    }
  }
  if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier && FCancelButton &&
      FCancelButton->isEnabled() && FCancelButton->isVisible()) {
    FCancelButton->click();
    return;
  }
  QWidget::keyPressEvent(e);
}

TForm* ParentForm(QWidget* widget) {
  for (QWidget* w = widget; w; w = w->parentWidget()) {
    if (auto* form = qobject_cast<TForm*>(w)) return form;
  }
  return nullptr;
}

}  // namespace ui

#pragma once
// The controls the forms are built from, with the class library's rules for
// changes made from code, so that handlers can be written as the forms
// expect them:
// - selecting a radio button that was not selected runs its click event;
// - a check box whose state changes runs its click event;
// - a track bar whose position changes runs its change event;
// - setting a list's selected index runs no event (only a user's choice does).
// Every event runs under the application's exception handler.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStackedWidget>
#include <functional>
#include <string>
#include <vector>

class QMouseEvent;

namespace ui {

using TNotifyEvent = std::function<void(QObject* Sender)>;

// The button and shift state a mouse handler is given. The second press of
// a double click is a press like the first, marked ssDouble; it reaches only
// the control that took the first (see TApplication).
enum TMouseButton { mbLeft, mbRight, mbMiddle };
enum TShiftFlag : unsigned {
  ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32, ssDouble = 64
};
using TShiftState = unsigned;
TMouseButton ButtonOf(Qt::MouseButton button);
// The keys and buttons held, and ssDouble for a double click's press.
TShiftState ShiftOf(const QMouseEvent* e);
// A press of a button: the first one, or the second of a double click.
bool IsPress(const QEvent* e);

// Key is the Qt key code; a handler may set it to 0 to swallow the key.
using TKeyEvent = std::function<void(QObject* Sender, int& Key, Qt::KeyboardModifiers Shift)>;

// Left, top, width, height in pixels of the parent's client area.
void Place(QWidget* widget, int left, int top, int width, int height);

// The integer every component carries for its handlers.
void SetTag(QObject* component, int tag);
int Tag(const QObject* component);

// Runs an event with its sender under the exception handler; empty: nothing.
void Fire(const TNotifyEvent& event, QObject* sender);

class TButton : public QPushButton {
  Q_OBJECT
 public:
  TButton(QWidget* parent, const std::string& caption);
  TNotifyEvent OnClick;
  // Given to the form before OnClick runs; mrNone leaves the form's as it is.
  int ModalResult = 0;
  void SetCaption(const std::string& caption);
  std::string Caption() const;
  // Enter (default) or Escape (cancel) in the form clicks this button.
  void SetDefault(bool on);
  void SetCancel(bool on);

 private:
  void Clicked();
};

class TRadioButton : public QRadioButton {
  Q_OBJECT
 public:
  TRadioButton(QWidget* parent, const std::string& caption, int tag = 0);
  TNotifyEvent OnClick;
  bool Checked() const { return isChecked(); }
  // Selecting clears the other radio buttons of the same parent.
  void SetChecked(bool on) { setChecked(on); }
  void SetCaption(const std::string& caption);
  std::string Caption() const;
};

class TCheckBox : public QCheckBox {
  Q_OBJECT
 public:
  TCheckBox(QWidget* parent, const std::string& caption);
  TNotifyEvent OnClick;
  bool Checked() const { return isChecked(); }
  void SetChecked(bool on) { setChecked(on); }
  void SetCaption(const std::string& caption);
};

class TTrackBar : public QSlider {
  Q_OBJECT
 public:
  explicit TTrackBar(QWidget* parent);
  TNotifyEvent OnChange;
  int Min() const { return minimum(); }
  int Max() const { return maximum(); }
  void SetMin(int value) { setMinimum(value); }
  void SetMax(int value) { setMaximum(value); }
  int Position() const { return value(); }
  // Clamped to the range; OnChange runs when the position changes.
  void SetPosition(int position) { setValue(position); }
  void SetFrequency(int ticks);
  // The selection band, drawn under the groove.
  int SelStart() const { return FSelStart; }
  int SelEnd() const { return FSelEnd; }
  void SetSelStart(int value);
  void SetSelEnd(int value);

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  int FSelStart = 0;
  int FSelEnd = 0;
};

// A drop-down list without typing.
class TComboBox : public QComboBox {
  Q_OBJECT
 public:
  explicit TComboBox(QWidget* parent);
  // A user's choice only.
  TNotifyEvent OnChange;
  int ItemIndex() const { return currentIndex(); }
  void SetItemIndex(int index);
  void ClearItems() { clear(); }
  void AddItem(const std::string& text);
  std::vector<std::string> Items() const;
};

class TEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit TEdit(QWidget* parent);
  ~TEdit() override;
  // Focus moving between the controls of the form; a message box or another
  // window taking the focus is neither.
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;
  // Keys the form takes (Enter for its default button, Escape for its
  // cancel button, Tab) do not reach it. Keys an input method composes with
  // reach it as Qt::Key_unknown, once for each text the method sends.
  TKeyEvent OnKeyDown;
  TNotifyEvent OnChange;
  // The bytes last set come back unchanged while the box shows them as set,
  // also bytes that are no valid UTF-8 (a name cut inside a character),
  // which the box can only show with replacement characters.
  std::string Text() const;
  void SetText(const std::string& value);
  // 0: the text shows as typed.
  char PasswordChar() const { return FPasswordChar; }
  void SetPasswordChar(char c);

 protected:
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void inputMethodEvent(QInputMethodEvent* e) override;

 private:
  bool FormTakesKey(const QKeyEvent* e) const;
  // Whether this edit is the control of its form that has the focus; it
  // stays so while another window has the focus.
  bool FFormFocus = false;
  std::string FSetBytes;
  QString FSetShown;
  char FPasswordChar = 0;
  class TMaskStyle* FMaskStyle = nullptr;
};

class TMemo : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit TMemo(QWidget* parent);
  std::vector<std::string> Lines() const;
  void SetLines(const std::vector<std::string>& lines);
  void AddLine(const std::string& line);
  // Read-only, no border, the form's face colour.
  void SetPlain();
};

// Shows its caption as plain text: "&&" shows as one ampersand and a single
// "&" (the accelerator mark) is not shown.
class TLabel : public QLabel {
  Q_OBJECT
 public:
  TLabel(QWidget* parent, const std::string& caption);
  void SetCaption(const std::string& caption);
  // As set, marks included.
  std::string Caption() const { return FCaption; }

 private:
  std::string FCaption;
};

// A fixed-size text with a sunken border.
class TStaticText : public QLabel {
  Q_OBJECT
 public:
  explicit TStaticText(QWidget* parent);
  void SetCaption(const std::string& caption);
  std::string Caption() const { return text().toStdString(); }
};

class TGroupBox : public QGroupBox {
  Q_OBJECT
 public:
  TGroupBox(QWidget* parent, const std::string& caption);
  void SetCaption(const std::string& caption);
  std::string Caption() const;
};

// Pages without tabs: shows one of its pages, or none.
class TPageControl : public QStackedWidget {
  Q_OBJECT
 public:
  explicit TPageControl(QWidget* parent);
  QWidget* AddPage();
  // Null shows no page.
  void SetActivePage(QWidget* page);
  QWidget* ActivePage() const;

 private:
  QWidget* FNoPage = nullptr;
};

}  // namespace ui

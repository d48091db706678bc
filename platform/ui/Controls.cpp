/*
 * Wraps Qt widgets so their changes run TNotifyEvent or TKeyEvent handlers through Fire, which
 * runs each handler under Protect and skips empty ones. Buttons hand their modal result, default
 * role and cancel role to the TForm found by ParentForm. TEdit keeps its own idea of form focus, a
 * proxy style for password masking, and the last set bytes so they can be returned exactly. Tags
 * are stored as a dynamic Qt property, so any QObject can carry one.
 */
#include "platform/ui/Controls.h"

#include <QFocusEvent>
#include <QHideEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionSlider>
#include <QVariant>

#include "platform/ui/Application.h"
#include "platform/ui/Form.h"

namespace ui {

namespace {

constexpr const char* kTagProperty = "Tag";

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

void Place(QWidget* widget, int left, int top, int width, int height) {
  widget->setGeometry(left, top, width, height);
}

void SetTag(QObject* component, int tag) { component->setProperty(kTagProperty, tag); }

// A null component, or one never tagged, gives 0, because an invalid QVariant converts to 0.
int Tag(const QObject* component) {
  return component ? component->property(kTagProperty).toInt() : 0;
}

void Fire(const TNotifyEvent& event, QObject* sender) {
  if (event) Protect([&] { event(sender); });
}

// Any other button, including NoButton and the extra buttons, counts as mbLeft.
TMouseButton ButtonOf(Qt::MouseButton button) {
  if (button == Qt::RightButton) return mbRight;
  if (button == Qt::MiddleButton) return mbMiddle;
  return mbLeft;
}

TShiftState ShiftOf(const QMouseEvent* e) {
  struct TFlag {
    bool Set;
    TShiftFlag Flag;
  };
  const auto mods = e->modifiers();
  // The buttons held, not the one that caused the event, so after a release the released button is
  // no longer set.
  const auto buttons = e->buttons();
  const TFlag flags[] = {
      {bool(mods & Qt::ShiftModifier), ssShift},        {bool(mods & Qt::AltModifier), ssAlt},
      {bool(mods & Qt::ControlModifier), ssCtrl},       {bool(buttons & Qt::LeftButton), ssLeft},
      {bool(buttons & Qt::RightButton), ssRight},       {bool(buttons & Qt::MiddleButton), ssMiddle},
      {e->type() == QEvent::MouseButtonDblClick, ssDouble},
  };
  TShiftState s = 0;
  for (const TFlag& f : flags)
    if (f.Set) s |= f.Flag;
  return s;
}

// Qt sends the second press of a quick pair as a double click instead.
bool IsPress(const QEvent* e) {
  return e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick;
}

// TButton

TButton::TButton(QWidget* parent, const std::string& caption) : QPushButton(Q(caption), parent) {
  // Without this, a button in a dialog becomes the default when it has focus, and Enter would
  // bypass the form's chosen default.
  setAutoDefault(false);
  connect(this, &QPushButton::clicked, this, &TButton::Clicked);
}

void TButton::Clicked() {
  // The form's result is set first, so OnClick can still change or read it; 0 leaves it alone.
  if (ModalResult != 0) {
    if (TForm* form = ParentForm(this)) form->SetModalResult(ModalResult);
  }
  Fire(OnClick, this);
}

void TButton::SetCaption(const std::string& caption) { setText(Q(caption)); }
std::string TButton::Caption() const { return text().toStdString(); }

void TButton::SetDefault(bool on) {
  TForm* form = ParentForm(this);
  if (on) {
    if (form) form->SetDefaultButton(this);
  } else if (form && form->DefaultButton() == this) {
    form->SetDefaultButton(nullptr);
  }
  setDefault(on);
}

void TButton::SetCancel(bool on) {
  if (TForm* form = ParentForm(this)) form->SetCancelButton(on ? this : nullptr);
}

// TRadioButton: the click event follows the selection, whoever makes it.

TRadioButton::TRadioButton(QWidget* parent, const std::string& caption, int tag)
    : QRadioButton(Q(caption), parent) {
  SetTag(this, tag);
  // toggled fires for the button being cleared as well; only the one turning on runs OnClick, so
  // one switch within a group runs one click.
  connect(this, &QRadioButton::toggled, this, [this](bool on) {
    if (on) Fire(OnClick, this);
  });
}

void TRadioButton::SetCaption(const std::string& caption) { setText(Q(caption)); }
std::string TRadioButton::Caption() const { return text().toStdString(); }

// TCheckBox

TCheckBox::TCheckBox(QWidget* parent, const std::string& caption) : QCheckBox(Q(caption), parent) {
  connect(this, &QCheckBox::toggled, this, [this](bool) { Fire(OnClick, this); });
}

void TCheckBox::SetCaption(const std::string& caption) { setText(Q(caption)); }

// TTrackBar

TTrackBar::TTrackBar(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
  // The starting range is 0 to 10, with a tick at every step.
  setRange(0, 10);
  setTickPosition(QSlider::TicksBelow);
  setTickInterval(1);
  connect(this, &QSlider::valueChanged, this, [this](int) { Fire(OnChange, this); });
}

void TTrackBar::SetFrequency(int ticks) { setTickInterval(ticks); }

void TTrackBar::SetSelStart(int value) {
  FSelStart = value;
  update();
}

void TTrackBar::SetSelEnd(int value) {
  FSelEnd = value;
  update();
}

void TTrackBar::paintEvent(QPaintEvent* e) {
  // The band is painted before the slider itself, so the groove and handle are drawn over it.
  if (FSelEnd > FSelStart && maximum() > minimum()) {
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const auto x = [&](int v) {
      // Maps a value to a groove pixel; for example, range 0 to 10, groove left 5 and width 100
      // give value 3 at 35. The qint64 keeps the product from overflowing.
      return groove.left() + int(qint64(v - minimum()) * groove.width() / (maximum() - minimum()));
    };
    QPainter painter(this);
    painter.fillRect(QRect(QPoint(x(FSelStart), groove.top()), QPoint(x(FSelEnd), groove.bottom())),
                     palette().highlight());
  }
  QSlider::paintEvent(e);
}

// TComboBox

TComboBox::TComboBox(QWidget* parent) : QComboBox(parent) {
  setEditable(false);
  connect(this, &QComboBox::activated, this, [this](int) { Fire(OnChange, this); });
}

void TComboBox::SetItemIndex(int index) {
  // An out-of-range index clears the selection (-1). setCurrentIndex does not emit activated, so
  // no OnChange runs.
  setCurrentIndex(index >= 0 && index < count() ? index : -1);
}

void TComboBox::AddItem(const std::string& text) { addItem(Q(text)); }

std::vector<std::string> TComboBox::Items() const {
  std::vector<std::string> items;
  for (int i = 0; i < count(); ++i) items.push_back(itemText(i).toStdString());
  return items;
}

// TEdit

class TMaskStyle : public QProxyStyle {
 public:
  explicit TMaskStyle(char mask) : FMask(mask) {}
  void SetMask(char mask) { FMask = mask; }
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    if (hint == SH_LineEdit_PasswordCharacter) return FMask;
    // A delay of 0 masks each typed character at once instead of showing it briefly.
    if (hint == SH_LineEdit_PasswordMaskDelay) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }

 private:
  char FMask;
};

TEdit::TEdit(QWidget* parent) : QLineEdit(parent) {
  connect(this, &QLineEdit::textChanged, this, [this](const QString&) { Fire(OnChange, this); });
}

TEdit::~TEdit() {
  // The widget is returned to the application style before the proxy it points to is deleted.
  setStyle(nullptr);
  delete FMaskStyle;
}

// While the shown text equals what SetText produced, the original bytes come back, including any
// invalid UTF-8 that was shown with replacement characters; after any edit, the text is converted
// afresh.
std::string TEdit::Text() const { return text() == FSetShown ? FSetBytes : text().toStdString(); }

void TEdit::SetText(const std::string& value) {
  setText(QString::fromStdString(value));
  FSetBytes = value;
  FSetShown = text();
}

void TEdit::SetPasswordChar(char c) {
  FPasswordChar = c;
  // Turning masking off only changes the echo mode; the proxy style stays installed for the next
  // masking.
  if (c == 0) {
    setEchoMode(QLineEdit::Normal);
    return;
  }
  if (!FMaskStyle) {
    FMaskStyle = new TMaskStyle(c);
    setStyle(FMaskStyle);
  }
  FMaskStyle->SetMask(c);
  setEchoMode(QLineEdit::Password);
  update();
}

void TEdit::focusInEvent(QFocusEvent* e) {
  QLineEdit::focusInEvent(e);
  // Focus coming back when the window is reactivated does not run OnEnter again.
  if (FFormFocus) return;  // back from another window
  FFormFocus = true;
  Fire(OnEnter, this);
}

void TEdit::focusOutEvent(QFocusEvent* e) {
  QLineEdit::focusOutEvent(e);
  // Another window taking the focus (a message box, a file dialog, another
  // program) or a pop-up leaves this edit the form's focused control.
  if (e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason) return;
  if (!FFormFocus) return;
  FFormFocus = false;
  Fire(OnExit, this);
}

void TEdit::hideEvent(QHideEvent* e) {
  // A form that closes starts afresh at its next showing.
  if (!e->spontaneous()) FFormFocus = false;
  QLineEdit::hideEvent(e);
}

bool TEdit::FormTakesKey(const QKeyEvent* e) const {
  const TForm* form = ParentForm(const_cast<TEdit*>(this));
  if (!form) return false;
  // A key accepted by IsEnterKey goes to the form only while it has a default button, and a bare
  // Escape only while it has a cancel button; ignoring the event lets it travel up to the form.
  if (IsEnterKey(e)) return form->DefaultButton() != nullptr;
  if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) return form->CancelButton() != nullptr;
  return false;
}

void TEdit::keyPressEvent(QKeyEvent* e) {
  if (FormTakesKey(e)) {
    e->ignore();
    return;
  }
  if (OnKeyDown) {
    int key = e->key();
    Protect([&] { OnKeyDown(this, key, e->modifiers()); });
    // The handler set the key to 0, so the event is accepted and never reaches the line edit.
    if (key == 0) {
      e->accept();
      return;
    }
  }
  QLineEdit::keyPressEvent(e);
}

// An input method takes the keys it composes with, so they never reach
// keyPressEvent; its text stands for them.
void TEdit::inputMethodEvent(QInputMethodEvent* e) {
  // Only events that carry preedit or commit text run the handler; attribute-only events pass
  // straight through.
  if (OnKeyDown && (!e->preeditString().isEmpty() || !e->commitString().isEmpty())) {
    int key = Qt::Key_unknown;
    Protect([&] { OnKeyDown(this, key, Qt::NoModifier); });
    if (key == 0) {
      e->accept();
      return;
    }
  }
  QLineEdit::inputMethodEvent(e);
}

// TMemo

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent) {}

std::vector<std::string> TMemo::Lines() const {
  std::vector<std::string> lines;
  const QString all = toPlainText();
  // Empty text gives no lines rather than the single empty line split would return; "a\nb" gives
  // two.
  if (all.isEmpty()) return lines;
  for (const QString& line : all.split(QLatin1Char('\n'))) lines.push_back(line.toStdString());
  return lines;
}

void TMemo::SetLines(const std::vector<std::string>& lines) {
  clear();
  // Each line becomes its own paragraph; an empty list leaves the memo empty.
  for (const auto& line : lines) appendPlainText(Q(line));
}

void TMemo::AddLine(const std::string& line) { appendPlainText(Q(line)); }

void TMemo::SetPlain() {
  setReadOnly(true);
  setFrameShape(QFrame::NoFrame);
  setBackgroundRole(QPalette::Window);
  viewport()->setBackgroundRole(QPalette::Window);
  viewport()->setAutoFillBackground(false);
}

// Labels, group boxes, pages

namespace {

std::string WithoutAcceleratorMarks(const std::string& caption) {
  std::string shown;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] != '&') {
      shown += caption[i];
    } else if (i + 1 < caption.size() && caption[i + 1] == '&') {
      shown += '&';
      ++i;
    }
  }
  return shown;
}

}  // namespace

TLabel::TLabel(QWidget* parent, const std::string& caption) : QLabel(parent) {
  // Plain text keeps markup-like characters in captions from being read as rich text.
  setTextFormat(Qt::PlainText);
  SetCaption(caption);
}

void TLabel::SetCaption(const std::string& caption) {
  FCaption = caption;
  setText(Q(WithoutAcceleratorMarks(caption)));
}

TStaticText::TStaticText(QWidget* parent) : QLabel(parent) {
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setTextFormat(Qt::PlainText);
}

void TStaticText::SetCaption(const std::string& caption) { setText(Q(caption)); }

TGroupBox::TGroupBox(QWidget* parent, const std::string& caption) : QGroupBox(Q(caption), parent) {}
void TGroupBox::SetCaption(const std::string& caption) { setTitle(Q(caption)); }
std::string TGroupBox::Caption() const { return title().toStdString(); }

TPageControl::TPageControl(QWidget* parent) : QStackedWidget(parent) {
  // A blank first page stands for no page; ActivePage reports it as null.
  FNoPage = new QWidget(this);
  addWidget(FNoPage);
}

QWidget* TPageControl::AddPage() {
  auto* page = new QWidget(this);
  addWidget(page);
  return page;
}

void TPageControl::SetActivePage(QWidget* page) { setCurrentWidget(page ? page : FNoPage); }

QWidget* TPageControl::ActivePage() const {
  QWidget* page = currentWidget();
  return page == FNoPage ? nullptr : page;
}

}  // namespace ui

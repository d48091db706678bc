/*
 * Adapts Qt widgets to the callback model of the header. Each control's event override first
 * offers mouse events to its TMouseEvents, which runs the bound callback inside ui::Protect and
 * tracks the press it took. TWinControl sends every event through WindowProc as a ui::TMessage.
 * The default procedure hands the event back to Qt, whose paintEvent fills the canvas surface with
 * Color, and once the procedure returns the surface is copied to the screen. TImageControl keeps a
 * copy of what it last showed, so Repaint can find and paint just the changed rectangle.
 * TScrollBox moves its children itself whenever its bars change.
 */
#include "mainwin/Controls.h"

#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/tablet/TabletEvent.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageControl.h"

namespace {

QColor ToQColor(TColor c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// Copies rect of the bitmap (top-down rows) into a Qt image.
QImage ToQImage(const TBitmap& bitmap, const QRect& rect) {
  QImage image(rect.size(), QImage::Format_RGB888);
  for (int y = 0; y < rect.height(); ++y) {
    // The bitmap holds three bytes per pixel in the reverse of Format_RGB888's order, so the first
    // and third bytes swap; rect must lie inside the bitmap, since nothing is clipped here.
    const std::uint8_t* src = bitmap.ScanLine(rect.top() + y) + rect.left() * 3;
    std::uint8_t* dst = image.scanLine(y);
    for (int x = 0; x < rect.width(); ++x) {
      dst[3 * x] = src[3 * x + 2];
      dst[3 * x + 1] = src[3 * x + 1];
      dst[3 * x + 2] = src[3 * x];
    }
  }
  return image;
}

}  // namespace

bool TMouseEvents::Deliver(QObject* sender, QEvent* event, QWidget* widget) {
  const auto type = event->type();
  const bool press = ui::IsPress(event);
  // Hidden, it gets no release for the press it took.
  if (type == QEvent::Hide) FPressed = false;
  // Only presses (as ui::IsPress decides, the second press of a double click included), moves and
  // releases go on; a Hide event ends here after clearing the flag.
  if (!press && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease) return false;
  auto* e = static_cast<QMouseEvent*>(event);
  // A release is handled only when this control took the press; FPressed clears only once no
  // button is still held, so releasing one of two held buttons keeps the next release coming here.
  if (type == QEvent::MouseButtonRelease) {
    const bool pressed = FPressed;
    if (e->buttons() == Qt::NoButton) FPressed = false;
    if (!pressed) return false;
  }
  // Before the handler, which may hide the control.
  if (press) FPressed = OnMouseDown || OnClick || OnMouseUp;
  const int x = int(e->position().x()), y = int(e->position().y());
  using ui::ButtonOf, ui::ShiftOf;
  bool ran = false;
  // Handlers run under ui::Protect, so one that throws does not escape the Qt event; OnClick needs
  // a left-button release inside the control's rectangle, so a drag that ends outside runs
  // OnMouseUp alone.
  ui::Protect([&] {
    if (press && OnMouseDown) {
      OnMouseDown(sender, ButtonOf(e->button()), ShiftOf(e), x, y);
      ran = true;
    } else if (type == QEvent::MouseMove && OnMouseMove) {
      OnMouseMove(sender, ShiftOf(e), x, y);
      ran = true;
    } else if (type == QEvent::MouseButtonRelease) {
      if (OnMouseUp) {
        OnMouseUp(sender, ButtonOf(e->button()), ShiftOf(e), x, y);
        ran = true;
      }
      if (OnClick && e->button() == Qt::LeftButton && widget->rect().contains(x, y)) {
        OnClick(sender);
        ran = true;
      }
    }
  });
  // Taking the press keeps the release coming to this control.
  if (press && (OnClick || OnMouseUp)) ran = true;
  // True tells the caller the event is taken, so it is not passed on to Qt's own handling.
  return ran;
}

// With opaque painting Qt does not clear the area before a paint, so paintEvent and ShowSurface
// must cover it, with Color or with the surface.
TWinControl::TWinControl(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

bool TWinControl::event(QEvent* e) {
  // While DefaultHandler is inside Qt's handling, events that reach this control go straight to Qt
  // and skip WindowProc and the mouse callbacks.
  if (FInDefault) return QWidget::event(e);
  const bool paint = e->type() == QEvent::Paint;
  // FPainting stays set across nested events until this paint's surface is shown, so
  // TControlCanvas::Changed asks for no repaint meanwhile.
  FPainting = paint || FPainting;
  bool result;
  if (!WindowProc) {
    result = Mouse.Deliver(this, e, this) || QWidget::event(e);
  } else {
    ui::TMessage message;
    message.Event = e;
    if (paint) {
      message.Msg = ui::WM_PAINT;
    } else if (e->type() == ui::TMessageEvent::kType) {
      const auto* m = static_cast<const ui::TMessageEvent*>(e);
      message.Msg = m->Msg;
      message.WParam = m->WParam;
      message.LParam = m->LParam;
    } else if (const auto* t = dynamic_cast<const TabletMessageEvent*>(e)) {
      message.Msg = t->Message;
      message.WParam = t->Serial;
      message.LParam = reinterpret_cast<std::intptr_t>(t->Context);
    }
    // A procedure that leaves Result at 1 marks the event taken; 0 makes event() report it
    // unhandled to Qt.
    message.Result = 1;
    const TWndMethod proc = WindowProc;  // a handler may replace it
    ui::Protect([&] { proc(message); });
    result = message.Result != 0;
  }
  // The surface goes on the screen after the procedure, so whatever it drew over the control's own
  // fill shows in the same paint.
  if (paint) {
    ShowSurface(static_cast<QPaintEvent*>(e)->rect());
    FPainting = false;
  }
  return result;
}

void TWinControl::ShowSurface(const QRect& area) {
  if (!Surface || Surface->Empty()) return;
  // Only the part Qt asks for goes through the conversion.
  const QRect r = area & QRect(0, 0, Surface->Width(), Surface->Height());
  if (r.isEmpty()) return;
  QPainter painter(this);
  painter.drawImage(r.topLeft(), ToQImage(*Surface, r));
}

void TWinControl::DefaultHandler(ui::TMessage& message) {
  // A message without an event has nothing for Qt to handle.
  if (!message.Event) return;
  // A posted message nobody took ends here.
  if (message.Event->type() == ui::TMessageEvent::kType) return;
  if (dynamic_cast<const TabletMessageEvent*>(message.Event)) return;
  // Mouse events are offered to the callbacks here too, since under a replaced procedure they
  // arrive only through this default.
  if (Mouse.Deliver(this, message.Event, this)) return;
  FInDefault = true;
  message.Result = QWidget::event(message.Event) ? 1 : 0;
  FInDefault = false;
}

void TWinControl::paintEvent(QPaintEvent* e) {
  if (Surface) {
    // The control's own painting goes under what its canvas draws.
    if (Surface->Width() != width() || Surface->Height() != height()) Surface->SetSize(width(), height());
    TCanvas& c = Surface->Canvas();
    // The canvas brush is restored, so drawing later in the same paint keeps the brush it had.
    const TBrush brush = c.Brush;
    c.Brush = TBrush{Color, TBrushStyle::bsSolid};
    c.FillRect({0, 0, width(), height()});
    c.Brush = brush;
    // Nothing reaches the screen here; TWinControl::event shows the surface after the window
    // procedure has drawn on it.
    return;
  }
  QPainter painter(this);
  painter.fillRect(e->rect(), ToQColor(Color));
}

void TWinControl::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (OnResize) ui::Protect([&] { OnResize(this); });
}

TImageControl::TImageControl(QWidget* parent, int left, int top, int width, int height)
    : QWidget(parent), TImage(width, height) {
  setGeometry(left, top, width, height);
  setAttribute(Qt::WA_OpaquePaintEvent);
  SetPicture(TBitmap(width, height));
}

bool TImageControl::event(QEvent* e) {
  // Mouse callbacks come first; a taken event does not reach Qt.
  if (Mouse.Deliver(this, e, this)) return true;
  return QWidget::event(e);
}

void TImageControl::paintEvent(QPaintEvent* e) {
  const TImage& holder = *this;  // reading leaves the picture's version alone
  const TBitmap* picture = holder.Picture();
  if (!picture || picture->Empty()) return;
  QPainter painter(this);
  // Stretched, the whole scaled picture is drawn whatever region Qt asks for, and FShown is left
  // alone; Repaint keeps it current itself.
  if (Stretch) {
    // A transparent image leaves what lies under it showing where its
    // picture has the transparent colour (the stamp being placed).
    painter.drawImage(0, 0, FStretched.For(*this, size(), Transparent && picture->Transparent));
    return;
  }
  const QRect whole(0, 0, picture->Width(), picture->Height());
  // Each rectangle of the exposed region is clipped to the picture, so parts of a control larger
  // than its picture are left as they were.
  for (const QRect& part : e->region()) {
    const QRect area = part & whole;
    if (area.isEmpty()) continue;
    painter.drawImage(area.topLeft(), ToQImage(*picture, area));
    NoteShown(area);
  }
}

// Paints come also from elsewhere (another control's repaint paints every
// pending part of the window at once), possibly while the picture is in the
// middle of a redraw; what they put on the screen is what Repaint must
// compare with, or a picture that ends as it began stays shown half-drawn.
void TImageControl::NoteShown(const QRect& area) {
  const TBitmap& picture = *std::as_const(*this).Picture();
  if (FShown.Width() != picture.Width() || FShown.Height() != picture.Height()) return;  // all differs
  // area must lie inside the picture; paintEvent clips it before calling.
  for (int y = area.top(); y <= area.bottom(); ++y)
    std::memcpy(FShown.ScanLine(y) + area.left() * 3, picture.ScanLine(y) + area.left() * 3,
                std::size_t(area.width()) * 3);
}

TRect TImageControl::ChangedRect() const {
  const TBitmap* picture = Picture();
  if (!picture) return {};
  // A size mismatch counts as the whole picture changed.
  if (FShown.Width() != picture->Width() || FShown.Height() != picture->Height())
    return {0, 0, picture->Width(), picture->Height()};
  // The rectangle starts inverted, with Left and Top past the picture and Right and Bottom at 0,
  // so the first differing row sets all four sides through min and max.
  TRect r{picture->Width(), picture->Height(), 0, 0};
  const std::size_t rowBytes = std::size_t(picture->Width()) * 3;
  for (int y = 0; y < picture->Height(); ++y) {
    const std::uint8_t* a = picture->ScanLine(y);
    const std::uint8_t* b = FShown.ScanLine(y);
    if (std::memcmp(a, b, rowBytes) == 0) continue;
    // memcmp found a difference, so both scans stop inside the row; last ends one past the last
    // differing byte.
    std::size_t first = 0, last = rowBytes;
    while (a[first] == b[first]) ++first;
    while (a[last - 1] == b[last - 1]) --last;
    // Bytes become pixels rounding outward: differing bytes 7 to 13 give first 7 and last 14, so
    // Left 7/3 = 2 and Right 16/3 = 5, pixels 2 to 4.
    r.Left = std::min(r.Left, int(first / 3));
    r.Right = std::max(r.Right, int((last + 2) / 3));
    r.Top = std::min(r.Top, y);
    // Rows run downward, so the last differing row sets Bottom.
    r.Bottom = y + 1;
  }
  // Bottom still at 0 means no row differed.
  if (r.Bottom == 0) return {};
  return r;
}

TRect TImageControl::Repaint() {
  const TBitmap* picture = std::as_const(*this).Picture();
  const TRect r = ChangedRect();
  if (!picture || r.Width() <= 0 || r.Height() <= 0) return {};
  // FShown is brought up to the picture here because the stretched paint path never records what
  // it shows.
  if (FShown.Width() != picture->Width() || FShown.Height() != picture->Height()) {
    FShown = *picture;
  } else {
    for (int y = r.Top; y < r.Bottom; ++y)
      std::memcpy(FShown.ScanLine(y) + r.Left * 3, picture->ScanLine(y) + r.Left * 3,
                  std::size_t(r.Width()) * 3);
  }
  // A stretched picture is scaled, so the changed rectangle does not map to widget pixels and the
  // whole control is painted; otherwise only that rectangle, synchronously.
  if (Stretch)
    repaint();
  else
    repaint(QRect(r.Left, r.Top, r.Width(), r.Height()));
  return r;
}

TShape::TShape(QWidget* parent) : QWidget(parent) {}

bool TShape::event(QEvent* e) {
  if (Mouse.Deliver(this, e, this)) return true;
  return QWidget::event(e);
}

void TShape::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The pen is at least one pixel wide, and the frame is inset by half its width so the centred
  // stroke stays inside: width 2 on a 100 by 50 shape puts the path at (1, 1, 98, 48), covering
  // pixels 0 to 99.
  const int w = std::max(1, Pen.Width);
  if (Brush.Style == TBrushStyle::bsSolid) painter.fillRect(rect(), ToQColor(Brush.Color));
  QPen pen(ToQColor(Pen.Color));
  pen.setWidth(w);
  pen.setJoinStyle(Qt::MiterJoin);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(QRectF(w / 2.0, w / 2.0, width() - w, height() - w));
}

TControlCanvas::TControlCanvas(TWinControl* control) : Control(control), FSurface(control->width(), control->height()) {
  // The control shows FSurface from now on; the destructor withdraws that registration.
  Control->Surface = &FSurface;
}

TControlCanvas::~TControlCanvas() {
  // Cleared only while it still points here, so a later canvas bound to the same control keeps its
  // surface.
  if (Control && Control->Surface == &FSurface) Control->Surface = nullptr;
}

TBitmap& TControlCanvas::Surface() {
  // The surface follows the control's size lazily, at the next use.
  if (FSurface.Width() != Control->width() || FSurface.Height() != Control->height())
    FSurface.SetSize(Control->width(), Control->height());
  return FSurface;
}

TCanvas& TControlCanvas::Canvas() {
  TCanvas& c = Surface().Canvas();
  // Pen and Brush are copied in on every call, so changes to them apply to the next drawing.
  c.Pen = Pen;
  c.Brush = Brush;
  return c;
}

void TControlCanvas::Draw(int x, int y, const TBitmap& picture) {
  if (picture.Empty()) return;
  Canvas().Draw(x, y, picture);
  Changed();
}

void TControlCanvas::StretchDraw(const TRect& dest, const TBitmap& picture) {
  if (picture.Empty()) return;
  Canvas().StretchDraw(dest, picture);
  Changed();
}

void TControlCanvas::CopyRect(const TRect& dest, const TBitmap& picture, const TRect& source) {
  if (picture.Empty()) return;
  Canvas().CopyRect(dest, picture, source);
  Changed();
}

void TControlCanvas::Changed() {
  // During a paint the surface is shown when event() finishes; an update() then would only queue
  // yet another paint.
  if (!Control->Painting()) Control->update();
}

TScrollBox::TScrollBox(QWidget* parent) : TWinControl(parent) {
  HorzScrollBar = new QScrollBar(Qt::Horizontal, this);
  VertScrollBar = new QScrollBar(Qt::Vertical, this);
  for (QScrollBar* bar : {HorzScrollBar, VertScrollBar}) {
    bar->hide();
    // Hidden bars with a zero range stand until UpdateRange measures the children.
    bar->setRange(0, 0);
    bar->setSingleStep(8);
    // Every change of a bar's value, by the user or by setRange clamping it, moves the children
    // through Follow.
    QObject::connect(bar, &QScrollBar::valueChanged, this, [this] { Follow(); });
  }
}

void TScrollBox::UpdateRange() {
  int right = 0, bottom = 0;
  for (QObject* child : children()) {
    auto* w = qobject_cast<QWidget*>(child);
    if (!w || w == HorzScrollBar || w == VertScrollBar || w->isHidden()) continue;
    // The scroll offset is added back, giving the extent in content coordinates rather than
    // on-screen ones; hidden children do not count.
    right = std::max(right, w->x() + w->width() + FShownX);
    bottom = std::max(bottom, w->y() + w->height() + FShownY);
  }
  // Each bar takes room from the other direction.
  const int barW = VertScrollBar->sizeHint().width(), barH = HorzScrollBar->sizeHint().height();
  bool horz = right > width(), vert = bottom > height();
  // Two passes settle the bars: at 300 by 200 with 16-pixel bars, content 290 by 250 needs the
  // vertical bar (250 > 200), which leaves 284 < 290 wide, so the horizontal bar too; the ranges
  // become 290 - 284 = 6 and 250 - 184 = 66.
  horz = horz || (vert && right > width() - barW);
  vert = vert || (horz && bottom > height() - barH);
  const int clientW = width() - (vert ? barW : 0), clientH = height() - (horz ? barH : 0);
  HorzScrollBar->setGeometry(0, height() - barH, clientW, barH);
  VertScrollBar->setGeometry(width() - barW, 0, barW, clientH);
  HorzScrollBar->setRange(0, horz ? right - clientW : 0);
  VertScrollBar->setRange(0, vert ? bottom - clientH : 0);
  HorzScrollBar->setPageStep(std::max(1, clientW));
  VertScrollBar->setPageStep(std::max(1, clientH));
  HorzScrollBar->setVisible(horz);
  VertScrollBar->setVisible(vert);
  // Raised so that children do not cover the bars.
  HorzScrollBar->raise();
  VertScrollBar->raise();
  // setRange may have clamped the values; Follow moves the children to match them.
  Follow();
}

void TScrollBox::ScrollTo(int x, int y) {
  HorzScrollBar->setValue(x);
  VertScrollBar->setValue(y);
  Follow();
}

void TScrollBox::Follow() {
  const int x = HorzScrollBar->value(), y = VertScrollBar->value();
  const int dx = x - FShownX, dy = y - FShownY;
  if (dx == 0 && dy == 0) return;
  FShownX = x, FShownY = y;
  for (QObject* child : children()) {
    auto* w = qobject_cast<QWidget*>(child);
    // Hidden children move as well, so they stand right when shown again.
    if (w && w != HorzScrollBar && w != VertScrollBar) w->move(w->x() - dx, w->y() - dy);
  }
}

void TScrollBox::resizeEvent(QResizeEvent* e) {
  UpdateRange();
  TWinControl::resizeEvent(e);
}

void TScrollBox::showEvent(QShowEvent* e) {
  UpdateRange();
  TWinControl::showEvent(e);
}

void TScrollBox::wheelEvent(QWheelEvent* e) {
  // angleDelta counts 120 per wheel notch; a smaller delta gives zero notches and the event is
  // ignored.
  const int notches = e->angleDelta().y() / 120;
  // The vertical bar is preferred while it can scroll.
  QScrollBar* bar = VertScrollBar->maximum() > 0 ? VertScrollBar : HorzScrollBar;
  if (notches == 0 || bar->maximum() == 0) return e->ignore();
  // Each notch moves three single steps, 24 pixels at the step of 8; a positive delta lowers the
  // value and scrolls up, and setValue clamps to the range.
  bar->setValue(bar->value() - notches * 3 * bar->singleStep());
  e->accept();
}

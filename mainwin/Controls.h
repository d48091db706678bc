#pragma once
// The controls the main window is built from: windowed controls whose window
// procedure can be replaced, images that show a 24-bit bitmap and repaint
// only what changed, shapes, control canvases and actions. Events are plain
// callbacks, as a form designer binds them; a handler that throws is shown
// and the program goes on.
#include <QLabel>
#include <QProgressBar>
#include <QScrollBar>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Controls.h"
#include "platform/ui/HotKeys.h"
#include "platform/ui/StretchedPicture.h"

using TObject = QObject;

using TMouseButton = ui::TMouseButton;
using enum ui::TMouseButton;
// Shift state bits of a mouse event; ssDouble marks a double click's press.
using TShiftFlag = ui::TShiftFlag;
using enum ui::TShiftFlag;
using TShiftState = ui::TShiftState;

using TNotifyEvent = ui::TNotifyEvent;
using TMouseEvent = std::function<void(TObject* sender, TMouseButton button, TShiftState shift, int x, int y)>;
using TMouseMoveEvent = std::function<void(TObject* sender, TShiftState shift, int x, int y)>;
// A window procedure: a control's own, or one that replaces it.
using TWndMethod = std::function<void(ui::TMessage& message)>;

// Mouse callbacks shared by every control. The second press of a double
// click runs OnMouseDown as the first does. A release runs OnMouseUp and
// OnClick only on the control that took its press: Qt gives the release to
// whatever lies under the pointer when the control that took the press
// went away meanwhile.
struct TMouseEvents {
  TNotifyEvent OnClick;
  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;
  // Runs the callback that belongs to a Qt mouse event; true when one ran.
  bool Deliver(QObject* sender, QEvent* event, QWidget* widget);

 private:
  bool FPressed = false;  // took the press whose release is to come
};

// A control with a window procedure. Every event passes WindowProc, which is
// DefaultWndProc until replaced; a replacement passes what it does not take
// on to the procedure it saved. Paint events arrive as WM_PAINT, posted
// messages (ui::PostMessage) as their own message numbers.
class TControlCanvas;
class TWinControl : public QWidget {
 public:
  explicit TWinControl(QWidget* parent);
  TWndMethod WindowProc;
  // Qt's handling of the message's event.
  TWndMethod DefaultWndProc() { return [this](ui::TMessage& m) { DefaultHandler(m); }; }
  TColor Color = 0xABABAB;  // clAppWorkSpace
  TNotifyEvent OnResize;
  TMouseEvents Mouse;
  // The picture a control canvas draws into, shown by each paint; null
  // while the control has no canvas.
  TBitmap* Surface = nullptr;
  bool Painting() const { return FPainting; }

 protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

 private:
  void DefaultHandler(ui::TMessage& message);
  void ShowSurface(const QRect& area);
  bool FInDefault = false;
  bool FPainting = false;
};

using TPanel = TWinControl;

// A windowed control whose children scroll: when they reach past its client
// area, scroll bars at its right and bottom edges (and the wheel) move them,
// so a child's position is its place in the content less the scroll
// position, as the class library's scroll box does.
class TScrollBox : public TWinControl {
 public:
  explicit TScrollBox(QWidget* parent);
  QScrollBar* HorzScrollBar = nullptr;
  QScrollBar* VertScrollBar = nullptr;
  // Takes up the children's extent and the control's size again.
  void UpdateRange();
  void ScrollTo(int x, int y);

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;

 private:
  void Follow();
  int FShownX = 0, FShownY = 0;  // the scroll position the children stand at
};

// An image control: the picture holder the renderers draw into, shown on the
// form. Repaint() paints at once, but only the rectangle of pixels that
// differ from what was painted last, so a small stroke costs a small update
// however large the picture is.
class TImageControl : public QWidget, public TImage {
 public:
  TImageControl(QWidget* parent, int left, int top, int width, int height);
  // A stretched image shows its picture as it was at the last change the
  // holder counts (see TImage::PictureVersion).
  bool Stretch = false;
  bool Transparent = false;
  TMouseEvents Mouse;
  // The stretched picture the last paint showed.
  const QImage& StretchedPicture() const { return FStretched.Shown(); }

  // Paints the changed part now; returns the rectangle painted (empty when
  // nothing changed).
  TRect Repaint();
  // The rectangle that differs from the last painted picture.
  TRect ChangedRect() const;

 protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;

 private:
  // Takes the area of the picture just painted as what the screen holds.
  void NoteShown(const QRect& area);
  TBitmap FShown;  // what the screen holds
  ui::TStretchedPicture FStretched;
};

// A frame drawn with a pen over a hollow brush (the zoom frame).
class TShape : public QWidget {
 public:
  explicit TShape(QWidget* parent);
  TPen Pen{0x0000FF, 2, TPenMode::pmCopy};
  TBrush Brush{clWhite, TBrushStyle::bsClear};
  TMouseEvents Mouse;

 protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
};

// A drawing surface bound to a control, kept for the control's life. What
// is drawn goes into a picture of the control's size that the control shows
// at the end of each of its paint events: the control's own painting (its
// colour) first, then whatever the replaced window procedure draws over it.
// Drawing outside a paint event asks the control for a repaint.
class TControlCanvas {
 public:
  explicit TControlCanvas(TWinControl* control);
  ~TControlCanvas();
  TControlCanvas(const TControlCanvas&) = delete;
  TControlCanvas& operator=(const TControlCanvas&) = delete;

  TWinControl* Control;
  TPen Pen;
  TBrush Brush;
  bool BoldFont = false;
  TColor FontColor = clBlack;

  // The picture, sized to the control; its canvas takes Pen and Brush.
  TBitmap& Surface();
  TCanvas& Canvas();
  // Empty pictures draw nothing.
  void Draw(int x, int y, const TBitmap& picture);
  void StretchDraw(const TRect& dest, const TBitmap& picture);
  void CopyRect(const TRect& dest, const TBitmap& picture, const TRect& source);
  // Asks for a repaint unless the control is painting now.
  void Changed();

 private:
  TBitmap FSurface;
};

// A command of the action list: commands run its handler directly.
struct TAction {
  std::string Name;
  std::string Caption;
  TNotifyEvent OnExecute;
  void Execute(TObject* sender = nullptr) const {
    if (OnExecute) OnExecute(sender);
  }
};

// A print dialog component; the printing command reads it.
struct TPrintDialog {
  int Copies = 1;
};

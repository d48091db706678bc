#pragma once
// The image control: a widget that shows the picture of a TImage holder, so
// drawing code works on the holder and the window shows the result.
#include <QWidget>
#include <functional>

#include "platform/graphics/Image.h"
#include "platform/ui/Controls.h"
#include "platform/ui/StretchedPicture.h"

namespace ui {

using TMouseEvent = std::function<void(QObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(QObject* Sender, TShiftState Shift, int X, int Y)>;

class TImageControl : public QWidget, public TImage {
  Q_OBJECT
 public:
  explicit TImageControl(QWidget* parent, int width = 0, int height = 0);

  // Draws the picture over the whole control instead of at natural size.
  bool Stretch = false;
  // Leaves out the picture's transparent colour (see TBitmap::Transparent).
  bool Transparent = false;

  // Left button pressed and released over the control; each press of a
  // double click starts one.
  TNotifyEvent OnClick;
  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;

  // Moves and sizes the control and its holder together (a hidden widget
  // gets its resize event only when shown).
  void SetBounds(int left, int top, int width, int height);

  // Repaints at once; Invalidate asks for a repaint at the next paint.
  void Repaint() { repaint(); }
  void Invalidate() { update(); }
  void Invalidate(const TRect& rect) { update(rect.Left, rect.Top, rect.Width(), rect.Height()); }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;

 private:
  bool FClicking = false;
  TStretchedPicture FStretched;
};

// A copy of the bitmap as a Qt image, top row first; the transparent colour
// becomes fully transparent when asked.
QImage ToQImage(const TBitmap& bitmap, bool withTransparency = false);

}  // namespace ui

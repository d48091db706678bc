/*
 * Shows a TImage holder's picture in a widget and turns Qt's mouse events into the control's
 * handlers. Painting takes one of three paths: an unmasked picture at natural size is drawn
 * straight from the bitmap's rows through a flip, a stretched one comes from the TStretchedPicture
 * cache, and a masked one at natural size is converted through ToQImage at every paint. Size
 * changes from SetBounds or a resize event are copied to the holder's width and height. A click is
 * a left press followed by a left release inside the control.
 */
#include "platform/ui/ImageControl.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>

#include "platform/ui/Application.h"

namespace ui {

// Each source pixel is three bytes in blue, green, red order. With withTransparency, a pixel equal
// to the effective transparent colour gets alpha 0, so a magenta key clears the pixels whose bytes
// are FF, 00, FF.
QImage ToQImage(const TBitmap& bitmap, bool withTransparency) {
  const int w = bitmap.Width(), h = bitmap.Height();
  QImage image(w, h, withTransparency ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  const TColor key = bitmap.EffectiveTransparentColor();
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* src = bitmap.ScanLine(y);
    auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < w; ++x, src += 3) {
      const std::uint8_t b = src[0], g = src[1], r = src[2];
      const bool clear = withTransparency && RGB(r, g, b) == key;
      dst[x] = clear ? qRgba(0, 0, 0, 0) : qRgb(r, g, b);
    }
  }
  return image;
}

TImageControl::TImageControl(QWidget* parent, int width, int height)
    : QWidget(parent), TImage(width, height) {
  resize(width, height);
  setMouseTracking(true);  // moves are reported without a button too
}

void TImageControl::SetBounds(int left, int top, int width, int height) {
  setGeometry(left, top, width, height);
  SetWidth(width);
  SetHeight(height);
}

void TImageControl::paintEvent(QPaintEvent* e) {
  const TImage& holder = *this;  // reading leaves the picture's version alone
  const TBitmap* picture = holder.Picture();
  if (!picture || picture->Empty()) return;
  QPainter painter(this);
  // Masking needs both the control's flag and the picture's flag; either one alone draws every
  // pixel.
  const bool transparent = Transparent && picture->Transparent;
  if (!transparent && !Stretch) {
    // The rows are stored bottom-up: show them through a flip instead of
    // copying the picture at every repaint.
    const QImage rows(picture->Bits(), picture->Width(), picture->Height(), picture->Stride(),
                      QImage::Format_BGR888);
    // Limits the drawing to the part that needs repainting.
    painter.setClipRegion(e->region());
    // Maps y to Height - y. For a picture of height 100, stored row 0 lands at the bottom edge and
    // row 99 at the top.
    painter.setTransform(QTransform(1, 0, 0, -1, 0, picture->Height()));
    painter.drawImage(0, 0, rows);
    return;
  }
  if (Stretch) {
    // The cache is keyed on the widget size, so a resize makes the image again.
    painter.drawImage(0, 0, FStretched.For(*this, size(), transparent));
  } else {
    painter.drawImage(0, 0, ToQImage(*picture, transparent));
  }
}

void TImageControl::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // Keeps the holder's size equal to the widget's, as SetBounds does for a widget that gets no
  // resize event while hidden.
  SetWidth(width());
  SetHeight(height());
}

void TImageControl::mousePressEvent(QMouseEvent* e) {
  // Only the left button arms a click; the other buttons reach OnMouseDown alone.
  if (e->button() == Qt::LeftButton) FClicking = true;
  const QPoint p = e->position().toPoint();
  if (OnMouseDown) Protect([&] { OnMouseDown(this, ButtonOf(e->button()), ShiftOf(e), p.x(), p.y()); });
}

// The second press of a double click is handled as a plain press, so it arms a click of its own.
void TImageControl::mouseDoubleClickEvent(QMouseEvent* e) { mousePressEvent(e); }

void TImageControl::mouseMoveEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  if (OnMouseMove) Protect([&] { OnMouseMove(this, ShiftOf(e), p.x(), p.y()); });
}

void TImageControl::mouseReleaseEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  if (e->button() == Qt::LeftButton && FClicking) {
    FClicking = false;
    // A release outside the control ends the press without OnClick, but OnMouseUp still fires.
    if (rect().contains(p)) Fire(OnClick, this);
  }
  if (OnMouseUp) Protect([&] { OnMouseUp(this, ButtonOf(e->button()), ShiftOf(e), p.x(), p.y()); });
}

}  // namespace ui

/*
 * Draws text onto a bitmap by measuring it, clipping its box to the bitmap, and copying that box
 * into a QImage. The copy holds either the solid brush colour or the bitmap's own pixels. The text
 * is painted onto the copy with Qt, and the box is copied back pixel by pixel. QtFont maps the
 * canvas font onto a fixed family, and both measuring and drawing use it.
 */
#include "platform/ui/BitmapText.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <algorithm>

namespace ui {

namespace {

QFont QtFont(const TFont& font) {
  QFont f("DejaVu Sans");
  f.setPixelSize(font.PixelSize);
  f.setBold(font.Bold);
  return f;
}

}  // namespace

TTextSize TextExtent(const TCanvas& canvas, const std::string& text) {
  const QFontMetrics m(QtFont(canvas.Font));
  return {m.horizontalAdvance(QString::fromStdString(text)), m.height()};
}

void TextOut(TCanvas& canvas, int x, int y, const std::string& text) {
  TBitmap& bitmap = canvas.Bitmap();
  const TFont& font = canvas.Font;
  const TTextSize size = TextExtent(canvas, text);
  // The box is clipped to the bitmap; for example, x = -5 with a width of 40 gives left = 0 and
  // right = 35.
  const int left = std::max(x, 0), top = std::max(y, 0);
  const int right = std::min(x + size.Width, bitmap.Width()), bottom = std::min(y + size.Height, bitmap.Height());
  if (right <= left || bottom <= top || text.empty()) return;
  // Only the box the text covers goes through Qt and back.
  QImage image(right - left, bottom - top, QImage::Format_RGB32);
  const bool opaque = canvas.Brush.Style == TBrushStyle::bsSolid;
  const TColor ground = canvas.Brush.Color;
  for (int py = top; py < bottom; ++py)
    for (int px = left; px < right; ++px) {
      const TColor c = opaque ? ground : bitmap.Pixel(px, py);
      image.setPixel(px - left, py - top, qRgb(GetRValue(c), GetGValue(c), GetBValue(c)));
    }
  {
    QPainter painter(&image);
    painter.setFont(QtFont(font));
    painter.setPen(QColor(GetRValue(font.Color), GetGValue(font.Color), GetBValue(font.Color)));
    // The text rectangle is offset by the clipping, so for x = -5 it starts at -5 in the image and
    // only the visible part lands in it.
    painter.drawText(QRect(x - left, y - top, size.Width, size.Height), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     QString::fromStdString(text));
  }
  for (int py = top; py < bottom; ++py)
    for (int px = left; px < right; ++px) {
      const QRgb c = image.pixel(px - left, py - top);
      bitmap.SetPixel(px, py, RGB(std::uint8_t(qRed(c)), std::uint8_t(qGreen(c)), std::uint8_t(qBlue(c))));
    }
}

}  // namespace ui

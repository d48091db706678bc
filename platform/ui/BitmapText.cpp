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

TTextSize TextExtent(const std::string& text, const TFont& font) {
  const QFontMetrics m(QtFont(font));
  return {m.horizontalAdvance(QString::fromStdString(text)), m.height()};
}

void TextOut(TBitmap& bitmap, int x, int y, const std::string& text, const TFont& font) {
  const TTextSize size = TextExtent(text, font);
  const int left = std::max(x, 0), top = std::max(y, 0);
  const int right = std::min(x + size.Width, bitmap.Width()), bottom = std::min(y + size.Height, bitmap.Height());
  if (right <= left || bottom <= top || text.empty()) return;
  // Only the box the text covers goes through Qt and back.
  QImage image(right - left, bottom - top, QImage::Format_RGB32);
  for (int py = top; py < bottom; ++py)
    for (int px = left; px < right; ++px) {
      const TColor c = bitmap.Pixel(px, py);
      image.setPixel(px - left, py - top, qRgb(GetRValue(c), GetGValue(c), GetBValue(c)));
    }
  {
    QPainter painter(&image);
    painter.setFont(QtFont(font));
    painter.setPen(QColor(GetRValue(font.Color), GetGValue(font.Color), GetBValue(font.Color)));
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

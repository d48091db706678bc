#include "platform/ui/StretchedPicture.h"

#include <QPainter>

#include "platform/ui/ImageControl.h"

namespace ui {

QImage StretchPicture(const TBitmap& bitmap, QSize size, bool withTransparency) {
  if (bitmap.Empty() || size.isEmpty()) return {};
  // Scaled by the painter, as the control drew it before it kept the
  // result, so the screen shows the same pixels.
  QImage shown(size, withTransparency ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
  shown.fill(Qt::transparent);
  QPainter painter(&shown);
  painter.drawImage(QRect(QPoint(0, 0), size), ToQImage(bitmap, withTransparency));
  return shown;
}

const QImage& TStretchedPicture::For(const TImage& holder, QSize size, bool withTransparency) {
  const TBitmap* picture = holder.Picture();
  if (!picture) {
    FImage = QImage();
    return FImage;
  }
  if (FImage.isNull() || FImage.size() != size || FVersion != holder.PictureVersion() ||
      FTransparent != withTransparency) {
    FImage = StretchPicture(*picture, size, withTransparency);
    FVersion = holder.PictureVersion();
    FTransparent = withTransparency;
  }
  return FImage;
}

}  // namespace ui

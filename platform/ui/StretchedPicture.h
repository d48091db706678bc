#pragma once
// A picture stretched over a control as the screen shows it, its
// transparent colour left out when asked. A stamp that follows the pointer
// is repainted at every move; converting and scaling a sheet-sized picture
// each time took most of a tenth of a second, so the shown form is kept
// and made again only when the size, the masking or the picture changes.
#include <QImage>
#include <QSize>
#include <cstdint>

#include "platform/graphics/Image.h"

namespace ui {

// The bitmap drawn over a size x size area, as a painter stretches it:
// nearest pixels, and with withTransparency the transparent colour fully
// transparent (picked before scaling, so no blend of it shows).
QImage StretchPicture(const TBitmap& bitmap, QSize size, bool withTransparency);

class TStretchedPicture {
 public:
  // The holder's picture stretched to size; a null image when it has none.
  const QImage& For(const TImage& holder, QSize size, bool withTransparency);
  // What the last call gave.
  const QImage& Shown() const { return FImage; }

 private:
  QImage FImage;
  std::uint64_t FVersion = 0;
  bool FTransparent = false;
};

}  // namespace ui

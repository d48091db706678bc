// Calibration: a cross target in the middle of the writing panel; the pen's
// raw position when its centre is tapped, against the writing area's
// centre, gives the offset the packet procedures add from then on.
#include <QImage>
#include <QPainter>

#include "engine/Settings.h"
#include "mainwin/MainB.h"
#include "mainwin/MessageList.h"

namespace {

constexpr TColor kTargetRed = 255;

// Black text with its top-left corner at (x, y), on an opaque white ground.
void TextOut(TBitmap& bitmap, const QFont& font, int x, int y, const std::string& text) {
  QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setFont(font);
  const QString s = QString::fromStdString(text);
  const QRect box = painter.boundingRect(QRect(x, y, bitmap.Width(), bitmap.Height()),
                                         Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, s);
  painter.setPen(Qt::black);
  painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, s);
  painter.end();
  const QRect clipped = box.intersected(image.rect());
  for (int py = clipped.top(); py <= clipped.bottom(); ++py)
    for (int px = clipped.left(); px <= clipped.right(); ++px) {
      const QRgb c = image.pixel(px, py);
      bitmap.SetPixel(px, py, RGB(std::uint8_t(qRed(c)), std::uint8_t(qGreen(c)), std::uint8_t(qBlue(c))));
    }
}

}  // namespace

void TZumo3Win::DrawCalibrationTarget() {
  TCanvas& c = ImgTmp->Canvas();
  c.Pen = TPen{kTargetRed, 1, TPenMode::pmCopy};
  c.Brush = TBrush{clWhite, TBrushStyle::bsSolid};
  c.Rectangle(0, 0, 256, 256);
  c.MoveTo(0, 128);
  c.LineTo(256, 128);
  c.MoveTo(128, 0);
  c.LineTo(128, 256);
  TextOut(c.Bitmap(), font(), 100, 100, FMessages->Strings(0));
  ImgTmp->update();
}

void TZumo3Win::WriteCenterCheckExecute(TObject*) {
  ImgA->hide();
  ImgTmp->move(TabletPanel->width() / 2 - 128, TabletPanel->height() / 2 - 128);
  ImgTmp->show();
  UpdateWritingArea();
  for (QWidget* panel : {static_cast<QWidget*>(ControlPanel), static_cast<QWidget*>(ZoomPanel),
                         static_cast<QWidget*>(PanelBlack), static_cast<QWidget*>(PanelRed),
                         static_cast<QWidget*>(PanelYellow), static_cast<QWidget*>(PenWPanel),
                         static_cast<QWidget*>(GridPanel)})
    panel->hide();
  // Started again while running (the clear command), a position already
  // taken stays taken.
  if (!FCalibrating) FCalibrationPacket = false;
  // Packets must arrive: they now record the raw pen position.
  FWritingEnabled = true;
  FCalibrating = true;
}

void TZumo3Win::ImgTmpClick(TObject*) {
  if (!FCalibrating) return;
  FCalibrating = false;
  // A mouse click, or a pen that never came near: no position was taken, so
  // the old offsets stay, here and in the settings.
  if (FCalibrationPacket) {
    const std::int32_t cx = (FAreaLeft + FAreaRight) >> 1, cy = (FAreaTop + FAreaBottom) >> 1;
    // Until now the fields held the last raw position.
    FTabletOffsetX = cx - FTabletOffsetX;
    FTabletOffsetY = cy - FTabletOffsetY;
    WriteSetting(TIntSetting::TabletOffsetX, int(std::uint32_t(FTabletOffsetX) << 10));
    WriteSetting(TIntSetting::TabletOffsetY, int(std::uint32_t(FTabletOffsetY) << 10));
  }
  ImgTmp->hide();
  ImgA->show();
}

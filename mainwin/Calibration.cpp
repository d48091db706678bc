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

// Where the instruction goes: the target's upper-left quarter, clear of the
// frame and the cross by a few pixels.
const QRect kInstructionBox(4, 4, 120, 120);

// Black text on an opaque white ground, wrapped to the box and ending at its
// lower right, next to the centre; what does not fit is cut at the box.
void TextOut(TBitmap& bitmap, const QFont& font, const QRect& box, const std::string& text) {
  QImage image(box.size(), QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setFont(font);
  painter.setPen(Qt::black);
  const QString s = QString::fromStdString(text);
  const QRect area(QPoint(0, 0), box.size());
  int flags = Qt::AlignRight | Qt::AlignBottom | Qt::TextWordWrap;
  // A word wider than the box is broken where it reaches the edge.
  if (painter.boundingRect(area, flags, s).width() > area.width()) flags |= Qt::TextWrapAnywhere;
  painter.drawText(area, flags, s);
  painter.end();
  for (int y = 0; y < box.height(); ++y)
    for (int x = 0; x < box.width(); ++x) {
      const QRgb c = image.pixel(x, y);
      bitmap.SetPixel(box.left() + x, box.top() + y,
                      RGB(std::uint8_t(qRed(c)), std::uint8_t(qGreen(c)), std::uint8_t(qBlue(c))));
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
  TextOut(c.Bitmap(), font(), kInstructionBox, FMessages->Strings(0));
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

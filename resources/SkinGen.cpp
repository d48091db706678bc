// Draws the default skin of the main window: the 22 panel pictures, each
// command's label inside its hit area, and the English message list.
// Usage: zumo_skingen <skin folder>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include "mainwin/SkinLayout.h"
#include "platform/graphics/Bitmap.h"
#include "resources/StampGen.h"

namespace {

const char* const kMessages[20] = {
    "Tap the centre with the pen",  // fits beside the cross in the target's font
    "The stroke file could not be saved.",
    "The file cannot be opened.",
    "The file is damaged or could not be decoded.",
    "This is not a stroke file.",
    "Open a sample",
    "Open a stroke file",
    "Sample files",
    "Stroke files",
    "All files",
    "Save as",
    "This file belongs to another author and may not be opened.",
    "This file belongs to another author: it is shown for viewing only.",
    "Grid",
    "The file carries a grid layout. Use it?",
    "A document shown for viewing only can be changed only at its start.",
    "Drawing the strokes...",
    "Drawing the sample...",
    "The file could not be read (temporary file or unknown major version).",
    "The file was written by a newer version (%s).",
};

QColor Rgb(unsigned bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

const QColor kPanel(236, 229, 214), kFrame(120, 104, 84), kText(48, 36, 24), kAccent(168, 40, 32);

QFont LabelFont(int px, bool bold = false) {
  QFont f("DejaVu Sans");
  f.setPixelSize(px);
  f.setBold(bold);
  return f;
}

// A framed command area with its label; the label sits where the picture
// the panel draws over the area leaves room.
void DrawHit(QPainter& p, const skin::THit& h, int dy = 0, Qt::Alignment align = Qt::AlignCenter,
             int inset = 0, int fontPx = 11) {
  // Areas that run on to the panel's edge end at the picture's.
  const QRect area = QRect(h.Left, h.Top - dy, std::min(h.Right, skin::kOpen / 2) - h.Left + 1,
                           std::min(h.Bottom, skin::kOpen / 2) - h.Top + 1);
  const QRect r = area.intersected(QRect(0, 0, p.device()->width(), p.device()->height()));
  p.setPen(kFrame);
  p.setBrush(Qt::NoBrush);
  p.drawRect(r.adjusted(1, 1, -2, -2));
  p.setPen(kText);
  p.setFont(LabelFont(fontPx, true));
  p.drawText(r.adjusted(3 + inset, 2, -3, fontPx < 11 ? 0 : -2), int(align), h.Label);
}

QImage Blank(const skin::TPicture& pic, QColor fill) {
  QImage image(pic.Width, pic.Height, QImage::Format_RGB32);
  image.fill(fill);
  return image;
}

QImage ControlPanel(const skin::TPicture& pic) {
  QImage image = Blank(pic, kPanel);
  QPainter p(&image);
  for (const auto& h : skin::kControlLower) DrawHit(p, h);
  for (const auto& h : skin::kControlUpper) {
    const int height = h.Bottom - h.Top + 1;
    // Areas under the ink buttons, the pen preview and the check indicators
    // keep their label clear of the picture drawn over them: the pictures
    // of the first four end at 75, their labels go in the strip below.
    const bool underPicture = h.Command == skin::TCommand::PenSize || h.Command == skin::TCommand::Black ||
                              h.Command == skin::TCommand::Red || h.Command == skin::TCommand::Yellow;
    if (underPicture)
      DrawHit(p, h, 0, Qt::AlignHCenter | Qt::AlignBottom, 0, 8);
    else if (height > 40)
      DrawHit(p, h, 0, Qt::AlignHCenter | Qt::AlignBottom);
    else if (h.Left == 403 || h.Left == 521)
      DrawHit(p, h, 0, Qt::AlignVCenter | Qt::AlignLeft, 28);
    else
      DrawHit(p, h);
  }
  return image;
}

QImage PlayPanel(const skin::TPicture& pic) {
  QImage image = Blank(pic, kPanel);
  QPainter p(&image);
  for (const auto& h : skin::kPlayHits) {
    if (*h.Label) DrawHit(p, h);
  }
  p.setPen(kFrame);
  p.drawRect(skin::kPlayBarLeft - 1, skin::kPlayBarTop - 1, skin::kPlayBarWidth + 1,
             skin::kPlayBarBottom - skin::kPlayBarTop + 1);
  return image;
}

QImage ZoomBody(const skin::TPicture& pic) {
  QImage image = Blank(pic, kPanel);
  QPainter p(&image);
  // The body starts below the 13-pixel title bar; each zoom button's
  // indicator sits at its left, the label beside it.
  for (int i = 0; i < 4; ++i) {
    const skin::THit& h = skin::kZoomButtons[i];
    DrawHit(p, h, 13, Qt::AlignVCenter | Qt::AlignLeft, skin::kZoomButtonX[i] - h.Left + 18);
  }
  return image;
}

QImage ZoomTitle(const skin::TPicture& pic, bool open) {
  QImage image = Blank(pic, kFrame);
  QPainter p(&image);
  p.setPen(Qt::white);
  p.setFont(LabelFont(10, true));
  p.drawText(QRect(4, 0, pic.Width - 8, pic.Height), Qt::AlignVCenter | Qt::AlignLeft,
             open ? "Overview  [-]" : "Overview  [+]");
  return image;
}

QImage GridPanel(const skin::TPicture& pic) {
  QImage image = Blank(pic, kPanel);
  QPainter p(&image);
  for (const auto& h : skin::kGridHits) {
    const bool toggle = h.Left == 18 || h.Left == 69;
    DrawHit(p, h, 0, toggle ? Qt::AlignVCenter | Qt::AlignLeft : Qt::AlignCenter, toggle ? 18 : 0);
  }
  return image;
}

QImage Indicator(const skin::TPicture& pic, bool on, bool round) {
  QImage image = Blank(pic, kPanel);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(kFrame);
  p.setBrush(Qt::white);
  const QRectF r(1.5, 1.5, pic.Width - 3, pic.Height - 3);
  round ? p.drawEllipse(r) : p.drawRect(r);
  if (on) {
    p.setBrush(kAccent);
    p.setPen(Qt::NoPen);
    const QRectF in = r.adjusted(3, 3, -3, -3);
    round ? p.drawEllipse(in) : p.drawRect(in);
  }
  return image;
}

QImage InkButton(const skin::TPicture& pic, unsigned colour) {
  QImage image = Blank(pic, Qt::white);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(kFrame, 1));
  p.setBrush(Rgb(colour));
  p.drawEllipse(QRectF(8, 8, 29, 29));
  return image;
}

QImage Filled(const skin::TPicture& pic, QColor fill, QColor frame) {
  QImage image = Blank(pic, fill);
  QPainter p(&image);
  p.setPen(frame);
  p.drawRect(0, 0, pic.Width - 1, pic.Height - 1);
  return image;
}

QImage Picture(int i) {
  const skin::TPicture& pic = skin::kPictures[i];
  const std::string f = pic.File;
  if (f == "B_Gnd.bmp") return ControlPanel(pic);
  if (f == "P_Gnd.bmp") return PlayPanel(pic);
  if (f == "B_Zoom.bmp") return ZoomBody(pic);
  if (f == "B_ZoomTopA.bmp") return ZoomTitle(pic, false);
  if (f == "B_ZoomTopB.bmp") return ZoomTitle(pic, true);
  if (f == "GridPanel.bmp") return GridPanel(pic);
  if (f == "SelA.bmp" || f == "SelB.bmp") return Indicator(pic, f == "SelB.bmp", false);
  if (f == "Sel2A.bmp" || f == "Sel2B.bmp") return Indicator(pic, f == "Sel2B.bmp", false);
  if (f == "SelC.bmp" || f == "SelD.bmp") return Indicator(pic, f == "SelD.bmp", true);
  if (f == "black.bmp") return InkButton(pic, skin::kInkShades[0][0]);
  if (f == "red.bmp") return InkButton(pic, skin::kInkShades[1][0]);
  if (f == "yel.bmp") return InkButton(pic, skin::kInkShades[2][0]);
  if (f == "PB1.bmp") return Blank(pic, QColor(64, 72, 140));
  if (f == "PB2.bmp") return Blank(pic, QColor(210, 204, 192));
  if (f == "PB3.bmp") return Filled(pic, kAccent, kText);
  if (f == "GridSelectA.bmp") return Filled(pic, kPanel, kFrame);
  if (f == "GridSelectB.bmp") return Filled(pic, QColor(250, 214, 160), kAccent);
  if (f == "GridTrackA.bmp") return Filled(pic, QColor(210, 204, 192), kFrame);
  return Filled(pic, kFrame, kText);  // GridTrackB: the thumb
}

TBitmap ToBitmap(const QImage& image) {
  TBitmap b(image.width(), image.height());
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb c = image.pixel(x, y);
      b.SetPixel(x, y, TColor(qRed(c)) | (TColor(qGreen(c)) << 8) | (TColor(qBlue(c)) << 16));
    }
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (const int stampResult = RunStampGenerator(argc, argv); stampResult >= 0) return stampResult;
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <skin folder>\n", argv[0]);
    return 2;
  }
  QGuiApplication app(argc, argv);
  const std::string dir = std::string(argv[1]) + "/";
  try {
    for (int i = 0; i < skin::kPictureCount; ++i) ToBitmap(Picture(i)).SaveToFile(dir + skin::kPictures[i].File);
    WriteStampDialogFace(dir);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  std::ofstream out(dir + "Messages.txt", std::ios::binary);
  for (const char* line : kMessages) out << line << "\r\n";
  return out ? 0 : 1;
}

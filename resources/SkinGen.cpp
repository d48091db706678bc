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
#include "resources/SkinLabels.h"
#include "resources/StampGen.h"

namespace {

// Written in this order, one per line, to Messages.txt; the last entry's "%s" is a placeholder
// filled from the list of texts, so a percent sign meant literally would have to be written "%%".
const char* const kMessages[20] = {
    "Tap the centre with the pen",  // fits in a quarter of the target, in two lines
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

// Reads a colour packed with red in the low byte: 0x00C08040 gives red 0x40, green 0x80, blue
// 0xC0. ToBitmap below packs pixels the same way.
QColor Rgb(unsigned bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

// The panels' palette; kPanel and kFrame match the stamp dialog's face and frame colours.
const QColor kPanel(236, 229, 214), kFrame(120, 104, 84), kText(48, 36, 24), kAccent(168, 40, 32);

QFont TitleFont() {
  QFont f("DejaVu Sans");
  f.setPixelSize(10);
  f.setBold(true);
  return f;
}

// Format_RGB32 carries no alpha, so every picture is fully opaque and the fill covers every pixel.
QImage Blank(const skin::TPicture& pic, QColor fill) {
  QImage image(pic.Width, pic.Height, QImage::Format_RGB32);
  image.fill(fill);
  return image;
}

// A panel's face: each command area framed, with its label.
QImage Face(const skin::TPicture& pic, const skin_labels::TFace& face) {
  QImage image = Blank(pic, kPanel);
  QPainter p(&image);
  for (const skin_labels::TLabel& label : face.Labels) {
    p.setPen(kFrame);
    p.setBrush(Qt::NoBrush);
    // A one-pixel outline drawn for a QRect spans one pixel past its right and bottom edges, so
    // the rectangle is first shrunk by one to put the line on Frame's own edge pixels.
    p.drawRect(label.Frame.adjusted(0, 0, -1, -1));
    p.setPen(kText);
    skin_labels::DrawText(p, label);
  }
  return image;
}

QImage PlayPanel(const skin::TPicture& pic, const skin_labels::TFace& face) {
  QImage image = Face(pic, face);
  QPainter p(&image);
  p.setPen(kFrame);
  // The outline runs from one pixel left of and above the bar to kPlayBarLeft + kPlayBarWidth and
  // kPlayBarBottom, one pixel outside the area the bar covers on every side, so the bar laid over
  // it leaves the line showing.
  p.drawRect(skin::kPlayBarLeft - 1, skin::kPlayBarTop - 1, skin::kPlayBarWidth + 1,
             skin::kPlayBarBottom - skin::kPlayBarTop + 1);
  return image;
}

QImage ZoomTitle(const skin::TPicture& pic, bool open) {
  QImage image = Blank(pic, kFrame);
  QPainter p(&image);
  p.setPen(Qt::white);
  p.setFont(TitleFont());
  p.drawText(QRect(4, 0, pic.Width - 8, pic.Height), Qt::AlignVCenter | Qt::AlignLeft,
             open ? "Overview  [-]" : "Overview  [+]");
  return image;
}

QImage Indicator(const skin::TPicture& pic, bool on, bool round) {
  QImage image = Blank(pic, kPanel);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(kFrame);
  p.setBrush(Qt::white);
  // Inset by 1.5 so the antialiased one-pixel line falls on whole pixels inside the picture; the
  // "on" mark sits a further 3 pixels in.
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
  // A 29-pixel disc from 8 to 37 on a white ground; its colour is the first entry of the ink's row
  // in skin::kInkShades, unpacked by Rgb.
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
  // Checked before the general FaceOf lookup so the play panel also gets its bar outline;
  // P_Gnd.bmp is one of the faces, so the lookup is not null here.
  if (f == "P_Gnd.bmp") return PlayPanel(pic, *skin_labels::FaceOf(pic.File));
  if (const skin_labels::TFace* face = skin_labels::FaceOf(pic.File)) return Face(pic, *face);
  if (f == "B_ZoomTopA.bmp") return ZoomTitle(pic, false);
  if (f == "B_ZoomTopB.bmp") return ZoomTitle(pic, true);
  // In each indicator pair the second name is the checked state, passed as `on`.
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
  // Any name not matched above ends here.
  return Filled(pic, kFrame, kText);  // GridTrackB: the thumb
}

// Drops alpha and packs red into the low byte with green and blue above it, the layout Rgb reads.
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
  // RunStampGenerator returns -1 unless argv is exactly a known stamp option and its argument, so
  // a run given only the skin folder goes on below.
  if (const int stampResult = RunStampGenerator(argc, argv); stampResult >= 0) return stampResult;
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <skin folder>\n", argv[0]);
    return 2;
  }
  // Drawing text with QFont needs a QGuiApplication to exist.
  QGuiApplication app(argc, argv);
  const std::string dir = std::string(argv[1]) + "/";
  // Any exception from drawing or saving ends the run with 1 before Messages.txt is written.
  try {
    for (int i = 0; i < skin::kPictureCount; ++i) ToBitmap(Picture(i)).SaveToFile(dir + skin::kPictures[i].File);
    WriteStampDialogFace(dir);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  std::ofstream out(dir + "Messages.txt", std::ios::binary);
  // Lines end in CRLF; a failed stream gives exit code 1.
  for (const char* line : kMessages) out << line << "\r\n";
  return out ? 0 : 1;
}

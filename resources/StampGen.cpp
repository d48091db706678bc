// Pictures that belong to the stamp chooser and to the paper commands, drawn
// at build time so the repository holds no binary files.
#include "resources/StampGen.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "dialogs/StampLayout.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Jpeg.h"

namespace {

using namespace stamp_layout;

// kFace and kFrame match the skin panels' colours; kSeal is a red of its own.
const QColor kFace(236, 229, 214), kFrame(120, 104, 84), kText(48, 36, 24), kSeal(190, 30, 36);

// Bold unless `bold` is false, as for the face's hint line; the Turn and Size captions keep that
// plain font because it is still set when they are drawn.
QFont Font(int px, bool bold = true) {
  QFont f("DejaVu Sans");
  f.setPixelSize(px);
  f.setBold(bold);
  return f;
}

// Copies pixel by pixel, dropping alpha.
TBitmap ToBitmap(const QImage& image) {
  TBitmap b(image.width(), image.height());
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb c = image.pixel(x, y);
      b.SetPixel(x, y, RGB(std::uint8_t(qRed(c)), std::uint8_t(qGreen(c)), std::uint8_t(qBlue(c))));
    }
  return b;
}

QRect BoxRect(const TBox& b) { return QRect(b.Left, b.Top, b.Width, b.Height); }

// Two frame lines: the outer on the form's edge pixels, the inner two pixels in, spanning 2 to
// kFormWidth - 3.
QImage Face() {
  QImage image(kFormWidth, kFormHeight, QImage::Format_RGB32);
  image.fill(kFace);
  QPainter p(&image);
  p.setPen(kFrame);
  p.drawRect(0, 0, kFormWidth - 1, kFormHeight - 1);
  p.drawRect(2, 2, kFormWidth - 5, kFormHeight - 5);
  p.setPen(kText);
  p.setFont(Font(14));
  p.drawText(QRect(13, 8, 367, 28), Qt::AlignVCenter | Qt::AlignLeft, "Stamps");
  p.setFont(Font(11, false));
  p.drawText(QRect(120, 8, 260, 28), Qt::AlignVCenter | Qt::AlignRight, "click one to preview it");
  p.setPen(kFrame);
  p.setBrush(Qt::white);
  // Moving the top-left out by one puts the outline one pixel outside each box on every side, e.g.
  // a box at Left 10, Width 100 gets lines at x 9 and 110, so what is drawn into the box leaves it
  // visible.
  p.drawRect(BoxRect(kThumbnailBox).adjusted(-1, -1, 0, 0));
  p.drawRect(BoxRect(kPreviewBox).adjusted(-1, -1, 0, 0));
  p.setPen(kText);
  p.drawText(QRect(389, 126, 90, 18), Qt::AlignCenter, "Turn");
  p.drawText(QRect(389, 296, 90, 20), Qt::AlignCenter, "Size");
  for (const THotArea& a : kHotAreas) {
    // Hot areas give inclusive corners; the button face drawn from r.adjusted(2, 2, -3, -3) sits
    // two pixels in on all four sides, e.g. Left 0, Right 99 is framed from 2 to 97.
    const QRect r(a.Left, a.Top, a.Right - a.Left + 1, a.Bottom - a.Top + 1);
    p.setPen(kFrame);
    p.setBrush(QColor(246, 241, 230));
    p.drawRect(r.adjusted(2, 2, -3, -3));
    p.setPen(kText);
    p.setFont(Font(12));
    p.drawText(r, Qt::AlignCenter, a.Label);
  }
  return image;
}

// A seal with an arrow on it, turned like the stamp will be: turn 1 a
// quarter turn to the left. The picture's lower-left pixel keeps the face
// colour, which the button leaves out.
QImage TurnPicture(int turns) {
  QImage image(kTurnPictureSide, kTurnPictureSide, QImage::Format_RGB32);
  image.fill(kFace);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // The origin moves to the picture's centre so the seal turns in place; the angle is -90 * turns
  // because Qt's positive angle turns clockwise on screen.
  const double c = kTurnButton.Width / 2.0;
  p.translate(c, c);
  p.rotate(-90.0 * turns);
  p.setPen(QPen(kFrame, 1));
  p.setBrush(kSeal);
  p.drawRoundedRect(QRectF(-26, -26, 52, 52), 6, 6);
  QPainterPath arrow;
  arrow.moveTo(0, -20);
  arrow.lineTo(13, -4);
  arrow.lineTo(5, -4);
  arrow.lineTo(5, 18);
  arrow.lineTo(-5, 18);
  arrow.lineTo(-5, -4);
  arrow.lineTo(-13, -4);
  arrow.closeSubpath();
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  p.drawPath(arrow);
  // Drawn before the transform is reset, so the foot turns with the arrow.
  p.drawRect(QRectF(-20, 8, 8, 10));  // a foot on the left shows the turn
  // The caption below the seal stays upright for every turn; turns must be 0 to 3 to index
  // kLabels.
  p.resetTransform();
  p.setPen(kText);
  p.setFont(Font(9));
  static const char* const kLabels[4] = {"0", "90 left", "180", "90 right"};
  p.drawText(QRect(0, 62, kTurnButton.Width, 12), Qt::AlignCenter, kLabels[turns]);
  return image;
}

// A tall seal cut in relief: red ground, white strokes.
QImage TallSeal() {
  // A 96 by 144 picture, taller than wide, with a 6-pixel white margin round the red ground.
  QImage image(96, 144, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setPen(Qt::NoPen);
  p.setBrush(kSeal);
  p.drawRect(6, 6, 84, 132);
  p.setBrush(Qt::white);
  // Two stacked marks of plain strokes; the top one differs from the
  // bottom one so a turn shows.
  p.drawRect(20, 18, 56, 8);
  p.drawRect(44, 18, 8, 48);
  p.drawRect(20, 42, 56, 8);
  p.drawRect(20, 80, 8, 46);
  p.drawRect(20, 80, 56, 8);
  p.drawRect(68, 80, 8, 46);
  p.drawRect(20, 100, 56, 6);
  p.drawRect(20, 118, 56, 8);
  return image;
}

// A square seal cut in intaglio: red frame and strokes on white.
QImage SquareSeal() {
  // 120 pixels square; the red border is 8 pixels thick and spans 4 to 115 on each side.
  QImage image(120, 120, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setPen(Qt::NoPen);
  p.setBrush(kSeal);
  p.drawRect(4, 4, 112, 8);
  p.drawRect(4, 108, 112, 8);
  p.drawRect(4, 4, 8, 112);
  p.drawRect(108, 4, 8, 112);
  p.drawRect(56, 12, 8, 96);  // between the two columns of marks
  p.drawRect(22, 24, 24, 6);
  p.drawRect(31, 24, 6, 70);
  p.drawRect(20, 90, 28, 6);
  p.drawRect(74, 24, 24, 6);
  p.drawRect(74, 48, 24, 6);
  p.drawRect(74, 72, 24, 6);
  p.drawRect(74, 24, 6, 72);
  p.drawRect(92, 72, 6, 24);
  return image;
}

// A warm paper tile with fibres; the fibres wrap round so tiles join.
QImage PaperTile() {
  const int n = 128;
  QImage image(n, n, QImage::Format_RGB32);
  // A fixed seed and a linear congruential step make every run draw the same tile, so the written
  // bytes do not change between builds; `next` keeps the upper bits of the state.
  std::uint32_t seed = 12345;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // d runs from -6 to 6, so the ground's red is 220 to 232.
      const int d = int(next() % 13) - 6;
      image.setPixel(x, y, qRgb(226 + d, 212 + d, 184 + d));
    }
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  for (int i = 0; i < 14; ++i) {
    const double x = next() % n, y = next() % n, dx = double(next() % 60) - 30, dy = double(next() % 60) - 30;
    p.setPen(QPen(QColor(196, 178, 146, 150), 1.0));
    // Each fibre, dx and dy from -30 to 29, is drawn at nine offsets of -n, 0 and n in both
    // directions, so a part crossing one edge reappears at the opposite one.
    for (int ox = -n; ox <= n; ox += n)
      for (int oy = -n; oy <= n; oy += n) p.drawLine(QPointF(x + ox, y + oy), QPointF(x + dx + ox, y + dy + oy));
  }
  return image;
}

// Ink-wash hills under a pale sky with a red sun.
QImage Landscape() {
  QImage image(640, 448, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, 448);
  sky.setColorAt(0, QColor(214, 226, 234));
  sky.setColorAt(1, QColor(246, 242, 232));
  p.fillRect(image.rect(), sky);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(200, 48, 40));
  p.drawEllipse(QPointF(470, 110), 38, 38);
  const QColor hills[3] = {QColor(170, 176, 180), QColor(110, 116, 120), QColor(52, 56, 60)};
  for (int layer = 0; layer < 3; ++layer) {
    QPainterPath path;
    // Layers at base 230, 300 and 370 are painted back to front, lighter to darker; each ridge
    // point is base minus two sines of amplitude 60 and 30, so it stays within 90 pixels of its
    // base, e.g. layer 0 at x 0 sits at 230.
    const double base = 230 + 70 * layer;
    path.moveTo(0, 448);
    for (int x = 0; x <= 640; x += 16) {
      const double t = x / 640.0;
      path.lineTo(x, base - 60 * std::sin(t * 6.0 + layer * 1.7) - 30 * std::sin(t * 17.0 + layer));
    }
    path.lineTo(640, 448);
    path.closeSubpath();
    p.setBrush(hills[layer]);
    p.drawPath(path);
  }
  return image;
}

// Held as a string so its bytes can be written out as array literals.
std::string BmpBytes(const QImage& image) {
  std::ostringstream out;
  ToBitmap(image).SaveToStream(out);
  return out.str();
}

int WriteTurnPictures(const std::string& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << "// Drawn by the skin generator at build time.\n#include \"dialogs/StampTurnPictures.h\"\n\nnamespace {\n";
  for (int turns = 0; turns < 4; ++turns) {
    const std::string bytes = BmpBytes(TurnPicture(turns));
    out << "const unsigned char kTurn" << turns << "[] = {";
    for (std::size_t i = 0; i < bytes.size(); ++i)
      out << (i % 24 == 0 ? "\n" : "") << unsigned(std::uint8_t(bytes[i])) << ',';
    out << "\n};\n";
  }
  // The generated StampTurnPicture masks turns with 3, so 5 picks kTurn1 and -1 picks kTurn3; the
  // return after the switch only gives the function a return at its end.
  out << "}  // namespace\n\nTEmbeddedPicture StampTurnPicture(int turns) {\n  switch (turns & 3) {\n";
  for (int turns = 0; turns < 4; ++turns)
    out << "    case " << turns << ": return {kTurn" << turns << ", sizeof kTurn" << turns << "};\n";
  out << "  }\n  return {kTurn0, sizeof kTurn0};\n}\n";
  // A failed stream gives exit code 1.
  return out ? 0 : 1;
}

int WriteSamplePictures(const std::string& folder) {
  namespace fs = std::filesystem;
  // create_directories accepts folders that already exist and throws on failure, which
  // RunStampGenerator turns into exit code 1.
  for (const char* sub : {"Stamp", "Texture", "Background"}) fs::create_directories(fs::path(folder) / sub);
  ToBitmap(TallSeal()).SaveToFile(folder + "/Stamp/Seal01.bmp");
  ToBitmap(SquareSeal()).SaveToFile(folder + "/Stamp/Seal02.bmp");
  ToBitmap(PaperTile()).SaveToFile(folder + "/Texture/RicePaper.bmp");
  TJPEGImage jpeg;
  jpeg.Assign(ToBitmap(Landscape()));
  jpeg.SaveToFile(folder + "/Background/Hills.jpg");
  return 0;
}

}  // namespace

// skinDir must end with '/' since the file name is appended directly.
void WriteStampDialogFace(const std::string& skinDir) { ToBitmap(Face()).SaveToFile(skinDir + "S_Gnd.bmp"); }

int RunStampGenerator(int argc, char** argv) {
  // -1 tells the caller that argv holds no stamp command, so it handles argv itself.
  if (argc != 3) return -1;
  const std::string command = argv[1];
  if (command != "--turn-pictures" && command != "--sample-pictures") return -1;
  // Made only for the stamp commands; the skin run creates its own.
  QGuiApplication app(argc, argv);
  try {
    return command == "--turn-pictures" ? WriteTurnPictures(argv[2]) : WriteSamplePictures(argv[2]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}

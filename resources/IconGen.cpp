// Draws the two programs' icons: a brush stroke on a sheet for Zumo3B, the
// same sheet with slider knobs for Zumo3Config. Writes each as a PNG (for
// the desktop entries) and all of them as byte arrays in one C++ source
// that the programs link (their window icons).
// Usage: zumo_icongen <output folder>
#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

constexpr int kSize = 64;

void DrawSheet(QPainter& p) {
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(120, 104, 84), 2));
  p.setBrush(QColor(246, 240, 226));
  p.drawRoundedRect(QRectF(4, 6, 56, 52), 4, 4);
}

// One brush stroke, thick where the pen pressed, tapering at its end.
void DrawStroke(QPainter& p) {
  QPainterPath path;
  path.moveTo(14, 18);
  path.cubicTo(24, 14, 40, 16, 46, 20);
  path.cubicTo(38, 30, 28, 40, 22, 50);
  path.cubicTo(24, 38, 30, 30, 34, 24);
  path.cubicTo(28, 22, 20, 22, 14, 18);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(24, 20, 16));
  p.drawPath(path);
  p.setBrush(QColor(168, 40, 32));  // the seal
  p.drawRect(QRectF(44, 42, 10, 10));
}

void DrawSliders(QPainter& p) {
  p.setPen(QPen(QColor(64, 72, 140), 3, Qt::SolidLine, Qt::RoundCap));
  for (int i = 0; i < 3; ++i) p.drawLine(QPointF(12, 18 + 14 * i), QPointF(52, 18 + 14 * i));
  p.setPen(QPen(QColor(48, 36, 24), 1.5));
  p.setBrush(QColor(250, 214, 160));
  const double knobs[3] = {22, 42, 30};
  for (int i = 0; i < 3; ++i) p.drawEllipse(QPointF(knobs[i], 18 + 14 * i), 5, 5);
}

QImage Icon(bool settings) {
  QImage image(kSize, kSize, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  DrawSheet(p);
  if (settings)
    DrawSliders(p);
  else
    DrawStroke(p);
  return image;
}

QByteArray Png(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

void WriteArray(std::ofstream& out, const char* name, const QByteArray& bytes) {
  out << "extern const unsigned char " << name << "[] = {";
  for (int i = 0; i < bytes.size(); ++i) out << (i % 16 ? " " : "\n  ") << int(std::uint8_t(bytes[i])) << ",";
  out << "\n};\nextern const unsigned " << name << "Size = " << bytes.size() << ";\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  QGuiApplication app(argc, argv);
  const std::string dir = std::string(argv[1]) + "/";
  const QByteArray main = Png(Icon(false)), settings = Png(Icon(true));
  for (const auto& [file, bytes] : {std::pair{"Zumo3B.png", &main}, std::pair{"Zumo3Config.png", &settings}}) {
    std::ofstream png(dir + file, std::ios::binary);
    png.write(bytes->constData(), bytes->size());
    if (!png) return 1;
  }
  std::ofstream out(dir + "ProgramIconData.cpp", std::ios::binary);
  out << "// Drawn by zumo_icongen; do not edit.\n";
  WriteArray(out, "kZumo3BIcon", main);
  WriteArray(out, "kZumo3ConfigIcon", settings);
  return out ? 0 : 1;
}

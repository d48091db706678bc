#include "platform/ui/Cursors.h"

#include <QBitmap>
#include <QImage>
#include <cmath>
#include <map>

namespace ui {
namespace {

TCursorPicture Blank(int hotX, int hotY) {
  return {std::vector<std::string>(kCursorSize, std::string(kCursorSize, '.')), hotX, hotY};
}

// A 3 x 3 black dot with a white rim in the top-left corner; the hot spot
// is the dot's centre.
TCursorPicture DotPicture() {
  TCursorPicture p = Blank(3, 3);
  for (int y = 1; y <= 5; ++y)
    for (int x = 1; x <= 5; ++x) p.Rows[y][x] = (x == 1 || x == 5 || y == 1 || y == 5) ? 'o' : 'X';
  return p;
}

// A pen slanting from the upper right down to its tip on the left edge at
// the hot spot (0, 19): a white-rimmed black shaft narrowing to the tip.
TCursorPicture PenPicture() {
  TCursorPicture p = Blank(0, 19);
  const double x0 = 0.0, y0 = 19.0, x1 = 19.0, y1 = 0.0;
  const double len = std::hypot(x1 - x0, y1 - y0);
  auto paint = [&](double halfWidth, char c) {
    for (int y = 0; y < kCursorSize; ++y) {
      for (int x = 0; x < kCursorSize; ++x) {
        const double px = x, py = y;
        double t = ((px - x0) * (x1 - x0) + (py - y0) * (y1 - y0)) / (len * len);
        if (t < 0.0 || t > 1.0) continue;
        const double d = std::abs((px - x0) * (y1 - y0) - (py - y0) * (x1 - x0)) / len;
        // The shaft narrows over its first quarter to the tip.
        const double w = halfWidth * std::min(1.0, 0.25 + t * 3.0);
        if (d <= w) p.Rows[y][x] = c;
      }
    }
  };
  paint(2.6, 'o');
  paint(1.3, 'X');
  p.Rows[19][0] = 'X';
  return p;
}

const std::map<std::string, TCursorPicture>& Resources() {
  static const std::map<std::string, TCursorPicture> table = {
      {"VEXA_NONE", Blank(0, 0)},
      {"VEXA_POT", DotPicture()},
      {"VEXA_PEN", PenPicture()},
  };
  return table;
}

std::map<int, std::unique_ptr<QCursor>>& Table() {
  static std::map<int, std::unique_ptr<QCursor>> table;
  return table;
}

}  // namespace

const TCursorPicture* CursorResource(const std::string& name) {
  auto it = Resources().find(name);
  return it == Resources().end() ? nullptr : &it->second;
}

std::unique_ptr<QCursor> LoadCursorResource(const std::string& name) {
  const TCursorPicture* p = CursorResource(name);
  if (!p) return nullptr;
  QImage bits(kCursorSize, kCursorSize, QImage::Format_Mono);
  QImage mask(kCursorSize, kCursorSize, QImage::Format_Mono);
  for (QImage* image : {&bits, &mask}) {
    image->setColorCount(2);
    image->setColor(0, qRgb(255, 255, 255));  // clear bit
    image->setColor(1, qRgb(0, 0, 0));        // set bit
    image->fill(0);
  }
  for (int y = 0; y < kCursorSize; ++y) {
    for (int x = 0; x < kCursorSize; ++x) {
      const char c = p->Rows[y][x];
      // Qt's monochrome cursors: bitmap 1 + mask 1 black, 0 + 1 white.
      bits.setPixel(x, y, c == 'X' ? 1 : 0);
      mask.setPixel(x, y, c == '.' ? 0 : 1);
    }
  }
  return std::make_unique<QCursor>(QBitmap::fromImage(bits), QBitmap::fromImage(mask), p->HotX,
                                   p->HotY);
}

QCursor* SetScreenCursor(int index, std::unique_ptr<QCursor> cursor) {
  QCursor* raw = cursor.get();
  Table()[index] = std::move(cursor);
  return raw;
}

QCursor ScreenCursor(int index) {
  auto it = Table().find(index);
  if (it == Table().end() || !it->second) return QCursor(Qt::ArrowCursor);
  return *it->second;
}

void ClearScreenCursors() { Table().clear(); }

}  // namespace ui

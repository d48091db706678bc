/*
 * Wraps a high-resolution QPrinter and, between BeginDoc and EndDoc, a QPainter on it. Whether the
 * painter is present is the printing state that each drawing call checks. StretchDraw copies the
 * bitmap into 24-bit Qt images in bands of rows and scales each band to its share of the
 * destination. Printer() makes one shared TPrinter on first use and frees it through a Qt post
 * routine.
 */
#include "platform/ui/Printer.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <algorithm>
#include <cstring>

#include "platform/graphics/Graphics.h"

namespace ui {

TPrinter::TPrinter() : FPrinter(std::make_unique<QPrinter>(QPrinter::HighResolution)) {}

TPrinter::~TPrinter() {
  // Ends a job that is still open, so its pages are not left unfinished.
  if (FPainter) FPainter->end();
}

int TPrinter::PageWidth() const { return FPrinter->width(); }
int TPrinter::PageHeight() const { return FPrinter->height(); }

void TPrinter::BeginDoc() {
  if (FPainter) throw EPlatformError("Printing in progress");
  auto painter = std::make_unique<QPainter>();
  if (!painter->begin(FPrinter.get())) throw EPlatformError("The print job could not be started");
  // The sheet's pixels go to the page as they are, not recompressed lossily.
  painter->setRenderHint(QPainter::LosslessImageRendering);
  // Turning smoothing off keeps scaled pixels sharp, with no blending between them.
  painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
  // The painter is stored only after begin succeeds, so a failed start leaves Printing() false.
  FPainter = std::move(painter);
}

void TPrinter::StretchDraw(const TRect& dest, const TBitmap& picture) {
  if (!FPainter) throw EPlatformError("Printer is not printing");
  if (picture.Empty() || dest.Width() <= 0 || dest.Height() <= 0) return;
  const int w = picture.Width(), h = picture.Height();
  // For example, a 1000-row picture drawn over 3000 device pixels gives 3.0 per row.
  const double rowHeight = double(dest.Height()) / h;
  for (int top = 0; top < h; top += kBandRows) {
    // One row more than the band holds, which the next band paints over.
    const int rows = std::min(kBandRows + 1, h - top);
    QImage band(w, rows, QImage::Format_BGR888);
    for (int y = 0; y < rows; ++y)
      std::memcpy(band.scanLine(y), picture.ScanLine(top + y), std::size_t(w) * 3);
    const QRectF target(dest.Left, dest.Top + top * rowHeight, dest.Width(), rows * rowHeight);
    FPainter->drawImage(target, band);
  }
}

void TPrinter::EndDoc() {
  if (!FPainter) throw EPlatformError("Printer is not printing");
  const bool ended = FPainter->end();
  // The painter is dropped before the failure is raised, so a new BeginDoc can still start.
  FPainter.reset();
  if (!ended) throw EPlatformError("The print job could not be finished");
}

namespace {
// Print support must be gone before the application is.
std::unique_ptr<TPrinter>& PrinterSlot() {
  static std::unique_ptr<TPrinter> printer;
  return printer;
}
void FreePrinter() { PrinterSlot().reset(); }
}  // namespace

TPrinter& Printer() {
  std::unique_ptr<TPrinter>& printer = PrinterSlot();
  if (!printer) {
    printer = std::make_unique<TPrinter>();
    // Registered once only, because the slot is no longer empty on later calls.
    qAddPostRoutine(FreePrinter);
  }
  return *printer;
}

}  // namespace ui

#pragma once
// The printer object: the printer (or PDF file) chosen in the print dialog,
// its printable area in device pixels, and one print job of pages drawn on
// its canvas.
#include <memory>

#include "platform/graphics/Bitmap.h"

class QPainter;
class QPrinter;

namespace ui {

class TPrinter {
 public:
  TPrinter();
  ~TPrinter();
  TPrinter(const TPrinter&) = delete;
  TPrinter& operator=(const TPrinter&) = delete;

  // What the print dialog sets up.
  QPrinter& Device() { return *FPrinter; }

  // The printable area, device pixels.
  int PageWidth() const;
  int PageHeight() const;

  bool Printing() const { return FPainter != nullptr; }
  // Starts the job on the first page; raises EPlatformError when it cannot.
  void BeginDoc();
  // Stretches the whole picture over dest, in device pixels from the
  // printable area's top-left corner. Large pictures go in bands of rows,
  // each overlapping the next by one row so that no seam shows between them.
  void StretchDraw(const TRect& dest, const TBitmap& picture);
  // Ends the job; the pages go to the printer or file.
  void EndDoc();
  // Rows per band of StretchDraw.
  static constexpr int kBandRows = 256;

 private:
  std::unique_ptr<QPrinter> FPrinter;
  std::unique_ptr<QPainter> FPainter;
};

// The program's printer object, made on first use; it goes before the
// application does.
TPrinter& Printer();

}  // namespace ui

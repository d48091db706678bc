// The sheet on one printed page: the print dialog, then the layers drawn
// afresh onto a surface of the page's shape at the print scale, upright on
// landscape pages and turned a quarter turn to the left on portrait ones.
#include "engine/FuzzyLine.h"
#include "mainwin/ExportMath.h"
#include "mainwin/MainB.h"
#include "mainwin/MessageList.h"
#include "mainwin/SheetRender.h"
#include "platform/graphics/Canvas.h"
#include "platform/ui/Printer.h"

namespace {

using sheet::Trunc;

constexpr int kProgressLine = 16;
constexpr int kSampleProgressLine = 17;

// Paper pixels on the page's target: scaled on landscape pages; on portrait
// pages the paper's top edge runs up the page's left edge.
class TPageMapping : public sheet::TMapping {
 public:
  TPageMapping(const sheet::TPageShape& page, int paperW)
      : S(page.Scale), S4(page.Scale * 4.0f), Pw(float(paperW)), Landscape(page.Landscape) {}
  sheet::TPointF Map(float x, float y) const override {
    if (Landscape) return {x * S, y * S};
    // A quarter turn: (x, y) goes to (y, Pw - x) x S. With Pw 800, the paper's top-left corner (0,
    // 0) lands at (0, 800 S), the surface's bottom-left corner.
    return {y * S, (Pw - x) * S};
  }
  float Radius(float r) const override { return r * S; }
  TRect StampRect(const TStampData& s) const override {
    const int a = s.FPicture->Width(), b = s.FPicture->Height();
    if (Landscape)
      return {Trunc(float(s.FX) * S4), Trunc(float(s.FY) * S4), Trunc(float(s.FX + a) * S4),
              Trunc(float(s.FY + b) * S4)};
    const int pw = int(Pw);
    // The turn swaps width and height. The stamp's right edge, pw - FX - a, becomes the top, and
    // its left edge, pw - FX, becomes the bottom.
    return {Trunc(float(s.FY) * S4), Trunc(float(pw - s.FX - a) * S4), Trunc(float(s.FY + b) * S4),
            Trunc(float(pw - s.FX) * S4)};
  }
  TRect Stamp2Rect(const TStampData2& s) const override {
    if (Landscape)
      return {Trunc(s.FX * S4), Trunc(s.FY * S4), Trunc((s.FX + s.FWidth) * S4), Trunc((s.FY + s.FHeight) * S4)};
    return {Trunc(s.FY * S4), Trunc((Pw - s.FX - s.FWidth) * S4), Trunc((s.FY + s.FHeight) * S4),
            Trunc((Pw - s.FX) * S4)};
  }
  TPoint FillSeed(const TFillCmdData& f) const override {
    if (Landscape) return {Trunc(f.FX * S4), Trunc(f.FY * S4)};
    return {Trunc(f.FY * S4), Trunc((Pw - f.FX) * S4)};
  }
  // Tells DrawPicture to draw left-turned copies of stamps on portrait pages.
  bool Turned() const override { return !Landscape; }

 private:
  float S, S4, Pw;
  bool Landscape;
};

void CopyWhole(TBitmap& surface, const TRect& dest, const TBitmap& picture) {
  surface.Canvas().CopyRect(dest, picture, {0, 0, picture.Width(), picture.Height()});
}

}  // namespace

// Texture, fit and full relate to the whole surface, centre and left-top
// placement to the paper.
void TZumo3Win::DrawPageBackground(TBitmap& surface, bool landscape, float k, int paperW) {
  if (!FBackImage || FBackImage->Empty() || (FBackKind != 1 && FBackKind != 2)) return;
  const int sw = surface.Width(), sh = surface.Height();
  const int docW = FDocument->GetWidth(), docH = FDocument->GetHeight();
  const int bw = FBackImage->Width(), bh = FBackImage->Height();
  // The turned copy is made only on portrait pages. On landscape pages the empty bitmap is never
  // read.
  const TBitmap turned = landscape ? TBitmap() : sheet::TurnedLeft(*FBackImage);
  const TBitmap& image = landscape ? *FBackImage : turned;
  if (FBackKind == 1) {
    // On a portrait surface the image is turned, so the tile's width comes from the image's
    // height.
    const int tw = Trunc(float(landscape ? bw : bh) * k), th = Trunc(float(landscape ? bh : bw) * k);
    if (tw <= 0 || th <= 0) return;
    for (int y = 0; y < sh; y += th)
      for (int x = 0; x < sw; x += tw)
        CopyWhole(surface, landscape ? TRect{x, y, x + tw, y + th} : TRect{x, sh - y - th, x + tw, sh - y}, image);
    return;
  }
  const int paperBottom = 4 * paperW;  // the paper's left edge on a portrait surface
  TRect dest;
  if (FBackMode == 1) {
    dest = {0, 0, sw, sh};
  } else if (landscape) {
    if (FBackMode == 0) {
      // Fits the image to the whole surface while keeping its aspect, anchored at the top-left
      // corner.
      const double f = double(bw) / bh > double(sw) / sh ? double(sw) / bw : double(sh) / bh;
      dest = {0, 0, Trunc(bw * f), Trunc(bh * f)};
    } else if (FBackMode == 2) {
      const int cx = (docW - bw) >> 1, cy = (docH - bh) >> 1;
      dest = {Trunc(float(cx) * k), Trunc(float(cy) * k), Trunc(float(cx + bw) * k), Trunc(float(cy + bh) * k)};
    } else {
      dest = {0, 0, Trunc(float(bw) * k), Trunc(float(bh) * k)};
    }
  } else {
    if (FBackMode == 0) {
      // The image's aspect is compared with the turned surface (sh / sw). The fitted image is
      // pinned to the bottom-left corner, which is the paper's top-left corner after the turn.
      const double f = double(bw) / bh > double(sh) / sw ? double(sh) / bw : double(sw) / bh;
      dest = {0, Trunc(sh - bw * f), Trunc(bh * f), sh};
    } else if (FBackMode == 2) {
      // After the turn, the offset along the paper's height runs across the surface, and the
      // offset along its width runs down it.
      const int c1 = (docH - bh) >> 1, c2 = (docW - bw) >> 1;
      dest = {Trunc(float(c1) * k), Trunc(float(c2) * k), Trunc(float(c1 + bh) * k), Trunc(float(c2 + bw) * k)};
    } else {
      // Puts the image's top-left corner at the paper's top-left corner, which on a portrait
      // surface is paperBottom on its left edge.
      dest = {0, Trunc(double(paperBottom) - double(bw) * k), Trunc(float(bh) * k), paperBottom};
    }
  }
  CopyWhole(surface, dest, image);
}

void TZumo3Win::PrintPicExecute(TObject*) {
  const TSheetAsItStood sheet(*this);
  ui::TPrinter& printer = ui::Printer();
  if (!ui::Dialogs().PrintSetup(this, printer.Device())) return;
  PrintPicture(&printer);
}

void TZumo3Win::PrintPicture(ui::TPrinter* printer) {
  const int PW = printer->PageWidth(), PH = printer->PageHeight();
  // The job is refused before the document is begun.
  if (PW <= 0 || PH <= 0) throw EPlatformError("The printer has no printable area");
  const sheet::TPageShape page = sheet::PageShape(PW, PH, FPrintScale, ImgA->Width(), ImgA->Height());
  // An empty document is still begun and ended, so the job runs as a blank page.
  if (page.Blank) {  // nothing to draw at a scale of 0 or below
    printer->BeginDoc();
    printer->EndDoc();
    return;
  }
  // Too large a surface is refused before anything is printed.
  sheet::CheckRendererSize(page.TargetW, page.TargetH);
  TBitmap target(page.TargetW, page.TargetH);
  TFuzzyLine renderer(&target);
  TBitmap& surface = *renderer.FWork;
  const TPageMapping mapping(page, ImgA->Width());
  DrawPageBackground(surface, page.Landscape, page.K, page.PaperW);
  if (FGridShown) {
    const view::TGrid grid{FGridLeft, FGridTop, FGridCellW, FGridCellH, FGridCols, FGridRows};
    sheet::DrawLines(surface, sheet::kGridColor, Trunc(page.Scale * 4.0f),
                     sheet::PrintGridLines(grid, page, ImgA->Width()));
  }
  sheet::TProgressCalls progress;
  // OnStart reads line by reference when it is called, so setting it before each walk picks that
  // walk's progress line.
  int line = kSampleProgressLine;
  progress.OnStart = [this, &line](int count) { ProgressStart(count, line); };
  progress.OnStep = [this] { ProgressStep(); };
  progress.OnStop = [this] { ProgressStop(); };
  if (FSampleShown) sheet::DrawSample(renderer, *FSampleDocument, mapping, &progress);
  line = kProgressLine;
  sheet::DrawWorking(renderer, *FDocument, mapping, &progress);
  printer->BeginDoc();
  try {
    // A failing StretchDraw still ends the document before the error goes on, so the printer is
    // not left with a document open.
    printer->StretchDraw(page.Page, surface);
  } catch (...) {
    printer->EndDoc();
    throw;
  }
  printer->EndDoc();
}

// The sheet as a picture file: the save-picture command, the rendering at
// the output size, and what the window writes when it closes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "engine/FuzzyLine.h"
#include "mainwin/ExportMath.h"
#include "mainwin/MainB.h"
#include "mainwin/SheetRender.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Jpeg.h"
#include "platform/graphics/PictureFile.h"
#include "platform/ui/Application.h"

namespace {

using sheet::Trunc;

// Only the success of stat counts, so a directory or an unreadable entry also counts as taken when
// a free picture name is proposed.
bool FileExists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// Paper pixels on the exported picture: scaled by the letterbox and moved
// into its middle.
class TPictureMapping : public sheet::TMapping {
 public:
  // Map and Radius stay in picture pixels. The rectangles and fill seeds are in work-bitmap
  // pixels, four per picture pixel, matching the 4x size that CheckRendererSize checks.
  explicit TPictureMapping(const sheet::TLetterbox& box) : B(box) {}
  sheet::TPointF Map(float x, float y) const override { return {x * B.U + B.OX, y * B.U + B.OY}; }
  float Radius(float r) const override { return r * B.U; }
  TRect StampRect(const TStampData& s) const override {
    // Position and size are truncated to whole picture pixels before the x4, so a stamp's corners
    // fall on multiples of 4. Stamp2Rect truncates after the x4 and keeps quarter-pixel places.
    const int L = Trunc(float(s.FX) * B.U + B.OX), T = Trunc(float(s.FY) * B.U + B.OY);
    const int W = Trunc(float(s.FPicture->Width()) * B.U), H = Trunc(float(s.FPicture->Height()) * B.U);
    return {4 * L, 4 * T, 4 * (L + W), 4 * (T + H)};
  }
  TRect Stamp2Rect(const TStampData2& s) const override {
    const float X = s.FX * B.U + B.OX, Y = s.FY * B.U + B.OY, W = s.FWidth * B.U, H = s.FHeight * B.U;
    return {Trunc(4 * X), Trunc(4 * Y), Trunc(4 * (X + W)), Trunc(4 * (Y + H))};
  }
  TPoint FillSeed(const TFillCmdData& f) const override {
    return {Trunc((f.FX * B.U + B.OX) * 4), Trunc((f.FY * B.U + B.OY) * 4)};
  }

 private:
  sheet::TLetterbox B;
};

void CopyWhole(TBitmap& work, const TRect& dest, const TBitmap& picture) {
  work.Canvas().CopyRect(dest, picture, {0, 0, picture.Width(), picture.Height()});
}

}  // namespace

void TZumo3Win::DrawPictureBackground(TBitmap& work, float u, float ox, float oy) {
  if (!FBackImage || FBackImage->Empty()) return;
  const TBitmap& image = *FBackImage;
  const int w = ImgA->Width(), h = ImgA->Height(), bw = image.Width(), bh = image.Height();
  if (FBackKind == 1) {
    const int tw = Trunc(float(bw) * u), th = Trunc(float(bh) * u);
    // The first tile sits at the letterbox offset. The other tiles are copied from it on the work
    // bitmap rather than scaled again from the image.
    const TRect first{Trunc(ox * 4), Trunc(oy * 4), Trunc((float(tw) + ox) * 4), Trunc((float(th) + oy) * 4)};
    CopyWhole(work, first, image);
    // A tile of zero width or height would never advance the loops below. The check comes after
    // the first copy, so even a degenerate first tile is still drawn.
    if (tw <= 0 || th <= 0 || first.Width() <= 0 || first.Height() <= 0) return;
    // A texture as large as the paper is its own only tile.
    if (float(tw) >= float(w) * u && float(th) >= float(h) * u) return;
    // The loops start at 0 again, so the first tile is redrawn over itself from its own on-bitmap
    // copy.
    const sheet::TTileSource tile(work, first);
    for (int row = 0; float(row) < float(h) * u; row += th)
      for (int col = 0; float(col) < float(w) * u; col += tw)
        tile.CopyTo(work, {Trunc((float(col) + ox) * 4), Trunc((float(row) + oy) * 4),
                           Trunc((float(col + tw) + ox) * 4), Trunc((float(row + th) + oy) * 4)});
  } else if (FBackKind == 2) {
    TRect dest;
    switch (FBackMode) {
      case 0: {
        // Fits the image inside the paper while keeping its aspect. For example, with a 200 x 100
        // image on 400 x 400 paper, 2 > 1 gives f = 2, so it spans 400 x 200 before u.
        const double f = double(bw) / bh > double(w) / h ? double(w) / bw : double(h) / bh;
        dest = {Trunc(ox * 4), Trunc(oy * 4), Trunc((bw * f * u + ox) * 4), Trunc((bh * f * u + oy) * 4)};
        break;
      }
      case 1:
        dest = {Trunc(ox * 4), Trunc(oy * 4), Trunc((float(w) * u + ox) * 4), Trunc((float(h) * u + oy) * 4)};
        break;
      case 2: {
        // Centres the image at its natural size on the paper. The >> 1 floors, and the offset goes
        // negative when the image is larger than the paper.
        const int cx = (w - bw) >> 1, cy = (h - bh) >> 1;
        const int L = Trunc(float(cx) * u + ox), T = Trunc(float(cy) * u + oy);
        dest = {4 * L, 4 * T, 4 * Trunc(float(bw) * u + float(L)), 4 * Trunc(float(bh) * u + float(T))};
        break;
      }
      default:
        dest = {Trunc(ox * 4), Trunc(oy * 4), Trunc((float(bw) * u + ox) * 4), Trunc((float(bh) * u + oy) * 4)};
    }
    CopyWhole(work, dest, image);
  }
}

void TZumo3Win::WritePicture(const std::string& path, bool asJpeg) {
  const int outW = FOutWidth, outH = FOutHeight;
  try {
    // The check is made at the picture's size, but it tests the 4x work bitmap that TFuzzyLine
    // allocates, so it fails before any bitmap is made.
    sheet::CheckRendererSize(outW, outH);
  } catch (const EGraphicsError&) {
    // The work bitmap's size means nothing to the user; the picture's does.
    const std::string asked =
        path + ": a picture of " + std::to_string(outW) + " x " + std::to_string(outH) + " pixels";
    if (outW < 1 || outH < 1) throw EPictureError(asked + " cannot be made: its width and height must be at least 1");
    // atWidth is the tallest picture of the requested width that would still fit. It is left out
    // when the width alone is beyond the limit, which makes atWidth 0.
    const long long most = sheet::kLargestTargetPixels, atWidth = most / outW;
    throw EPictureError(asked + " is larger than the export makes, at most " + std::to_string(most) + " pixels" +
                        (atWidth > 0 ? " (" + std::to_string(outW) + " x " + std::to_string(atWidth) +
                                           " at that width)"
                                     : ""));
  }
  TBitmap picture(outW, outH);
  TFuzzyLine renderer(&picture);
  TBitmap& work = *renderer.FWork;
  // The paper, ImgA's size, is scaled and centred into the output, and every layer below shares
  // this box.
  const sheet::TLetterbox box = sheet::Letterbox(outW, outH, ImgA->Width(), ImgA->Height());
  const TPictureMapping mapping(box);
  DrawPictureBackground(work, box.U, box.OX, box.OY);
  if (FGridShown) {
    const view::TGrid grid{FGridLeft, FGridTop, FGridCellW, FGridCellH, FGridCols, FGridRows};
    sheet::DrawLines(work, sheet::kGridColor, 4, sheet::PictureGridLines(grid, box));
  }
  if (FSampleShown) sheet::DrawSample(renderer, *FSampleDocument, mapping);
  sheet::DrawWorking(renderer, *FDocument, mapping);
  renderer.UpdateAll();
  // The whole picture is in memory before the writer starts: a failure
  // part-way keeps the old file.
  WritePictureFile(path,
                   asJpeg ? TEncodedPicture::Jpeg(picture, TJPEGImage::kDefaultQuality, path)
                          : TEncodedPicture::Bmp(picture, path),
                   TPictureWrite::kReplace);
}

void TZumo3Win::SavePicExecute(TObject*) {
  // Holds the sheet at the replay's position while the dialog is open. The destructor restores
  // FCurrent and the timer even when the dialog is cancelled or the write throws.
  const TSheetAsItStood sheet(*this);
  SavePicDialog.InitialDir = FSavePath;
  SavePicDialog.FileName = sheet::ProposedPictureName(FSavePath, FileExists);
  if (!SavePicDialog.Execute()) return;
  const sheet::TPictureChoice choice = sheet::ChosenPicture(SavePicDialog.FileName);
  WritePicture(choice.Path, choice.Jpeg);
}

int TZumo3Win::SheetPosition() const {
  // During a replay the bar's position is not used. The start index is capped at the item count.
  return FReplaying ? std::min(FReplayStart, FDocument->GetCount()) : PlayerBar->Position();
}

TZumo3Win::TSheetAsItStood::TSheetAsItStood(TZumo3Win& window)
    : FWindow(window), FDocument(*window.FDocument), FReplayed(FDocument.FCurrent),
      FHeld(window.FReplaying), FTicking(window.Timer2->isActive()) {
  if (!FHeld) return;
  window.Timer2->stop();
  const int position = window.SheetPosition();
  // Position n shows items up to index n - 1, and position 0 shows none, hence null.
  FDocument.FCurrent = position > 0 ? FDocument.GotoIndex(position - 1, false) : nullptr;
}

TZumo3Win::TSheetAsItStood::~TSheetAsItStood() {
  if (!FHeld) return;
  FDocument.FCurrent = FReplayed;
  // The timer is restarted only if it was running and the replay is still on, so a replay stopped
  // meanwhile stays stopped.
  if (FTicking && FWindow.FReplaying) FWindow.Timer2->start();
}

bool TZumo3Win::FormCloseQuery() {
  // A close asked for while this one shows a message is this one.
  if (FInCloseQuery) return true;
  FInCloseQuery = true;
  // The run folder is removed before either output is written.
  FRunFolder.Remove();
  // Both outputs take the sheet as it stood before a running replay.
  const TSheetAsItStood sheet(*this);
  WriteCloseStrokeFile();
  if (!FOutPicturePath.empty()) {
    // A picture that cannot be written is told once; the window closes all
    // the same, so nobody is kept from closing it.
    try {
      WritePicture(FOutPicturePath, sheet::UpperExtension(FOutPicturePath) == ".JPG");
    } catch (const std::exception& e) {
      ui::HandleException(e);
    }
  }
  FInCloseQuery = false;
  return true;
}

// Stamps on the sheet: a stamp taken in the chooser follows the pointer
// until a click records and draws it, and the inked part of the paper view
// is cut out as a new stamp picture of the stamp folder.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "dialogs/StampDialog.h"
#include "engine/FuzzyLine.h"
#include "mainwin/MainB.h"
#include "mainwin/MessageList.h"
#include "mainwin/ViewMath.h"
#include "platform/graphics/PictureFile.h"

namespace {

constexpr int kViewOnlyLine = 15;

bool Ink(const std::uint8_t* pixel) { return pixel[0] != 255 || pixel[1] != 255 || pixel[2] != 255; }

// Writes the picture as the first "Stamp%02d.BMP" of the folder that names
// nothing yet (a link names something, followed or not), as a new file that
// appears whole or not at all: a stamp saved at the same time by another
// program is never overwritten, and the chooser never lists a cut-off one.
void WriteNewStamp(const std::string& folder, const TBitmap& picture) {
  const TEncodedPicture bytes = TEncodedPicture::Bmp(picture, folder);
  std::string base = folder;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  if (base != "/") base += '/';
  for (int n = 1; n < INT_MAX; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "Stamp%02d.BMP", n);
    if (WritePictureFile(base + name, bytes, TPictureWrite::kCreateNew)) return;
  }
  throw EPictureError(base + ": no free stamp name");
}

}  // namespace

TRect InkBounds(const TBitmap& sheet) {
  const int w = sheet.Width(), h = sheet.Height();
  // One pass over the rows gives the first and last inked row and, from each
  // inked row, its first and last inked pixel: the same edges as scanning
  // the columns, without walking the picture column by column.
  int top = -1, bottom = -1, left = w, right = -1;
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* row = sheet.ScanLine(y);
    int first = 0;
    while (first < w && !Ink(row + 3 * first)) ++first;
    if (first == w) continue;
    int last = w - 1;
    while (!Ink(row + 3 * last)) --last;
    if (top < 0) top = y;
    bottom = y;
    left = std::min(left, first);
    right = std::max(right, last);
  }
  if (top < 0) return {0, 0, w, h};  // no ink: the whole picture
  return {left, top, right + 1, bottom + 1};
}

void TZumo3Win::AddStampExecute(TObject*) {
  if (FViewOnly && PlayerBar->Position() != 0) {
    ui::ShowMessage(FMessages->Strings(kViewOnlyLine), this);
    return;
  }
  if (!StampDlg) return;
  StampDlg->FResult = nullptr;
  StampDlg->ShowModal();
  if (!StampDlg->FResult) {
    FPlacingStamp = false;
    ImgStamp->hide();
    return;
  }
  FPlacingStamp = true;
  ImgStamp->SetPicture(*StampDlg->FResult);
  // The moving stamp leaves out the colour of its lower-left pixel.
  ImgStamp->Picture()->Transparent = true;
  ImgStamp->Picture()->TransparentMode = TTransparentMode::tmAuto;
  ImgStamp->resize(view::Trunc(StampDlg->FResultWidth), view::Trunc(StampDlg->FResultHeight));
  FStampGrabX = ImgStamp->width() / 2;
  FStampGrabY = ImgStamp->height() / 2;
  ImgStamp->show();
  ImgStamp->raise();
  ControlPanel->hide();
  ZoomPanel->hide();
  GridPanel->hide();
}

void TZumo3Win::ImgStampMouseMove(TObject*, TShiftState, int X, int Y) {
  if (FMovingStamp) return;
  FMovingStamp = true;
  ImgStamp->move(ImgStamp->x() + X - FStampGrabX, ImgStamp->y() + Y - FStampGrabY);
  FMovingStamp = false;
}

void TZumo3Win::ImgStampClick(TObject*) {
  if (!FPlacingStamp || !ImgStamp->Picture()) return;
  using view::Trunc;
  const float L = float(ImgStamp->x()), T = float(ImgStamp->y());
  const float W = float(ImgStamp->width()), H = float(ImgStamp->height());
  const float z = FZoom;
  if (!FDocument->CanAddStamp2(*ImgStamp->Picture())) {
    EndPlacing();
    SayTheSheetIsFull();
    return;
  }
  FDocument->AddStamp2(*ImgStamp->Picture(), L / z + FOriginX, T / z + FOriginY, W / z, H / z);
  // The document's, shared with its earlier placements of the same picture.
  TBitmap* B = static_cast<TStampData2*>(FDocument->GetCurrent())->FPicture.get();
  B->Transparent = true;
  B->TransparentMode = TTransparentMode::tmFixed;
  B->TransparentColor = clWhite;
  FPaperRenderer->FWork->Canvas().StretchDraw({Trunc(4 * L), Trunc(4 * T), Trunc(4 * (L + W)), Trunc(4 * (T + H))},
                                             *B);
  FPaperRenderer->UpdateRect(Trunc(L), Trunc(T), Trunc(L + W + 1), Trunc(T + H + 1));
  const float x = L / z + FOriginX, y = T / z + FOriginY, w = W / z, h = H / z;
  FOverviewRenderer->FWork->Canvas().StretchDraw({Trunc(x), Trunc(y), Trunc(x + w), Trunc(y + h)}, *B);
  FOverviewRenderer->UpdateRect(Trunc(x * 0.25f), Trunc(y * 0.25f), Trunc((x + w + 1) * 0.25f),
                                Trunc((y + h + 1) * 0.25f));
  FRepaintNeeded = true;
  const int n = FDocument->GetCount();
  PlayerBar->SetMax(n);
  PlayerBar->SetPosition(n);
  PlayerBar->SetSelEnd(n);
  PaintPlayBar();
  EndPlacing();
  FViewOnly = 0;
}

// A click on the paper ends the placing, placed or refused: the stamp
// leaves the pointer and the pen writes again.
void TZumo3Win::EndPlacing() {
  FPlacingStamp = false;
  ImgStamp->hide();
  FWritingEnabled = true;
}

void TZumo3Win::SaveStampExecute(TObject*) {
  const TBitmap& sheet = *FPaperRenderer->FWork;
  const TRect ink = InkBounds(sheet);
  TBitmap stamp(ink.Width(), ink.Height());
  const std::size_t rowBytes = std::size_t(ink.Width()) * 3;
  for (int y = 0; y < ink.Height(); ++y)
    std::memcpy(stamp.ScanLine(y), sheet.ScanLine(ink.Top + y) + 3 * ink.Left, rowBytes);
  WriteNewStamp(FStampPath, stamp);
}

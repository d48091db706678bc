#include "mainwin/SheetRender.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/FuzzyLine.h"
#include "engine/RotateBitmap.h"
#include "platform/graphics/Canvas.h"

namespace sheet {

namespace {

// The item as its own kind, or null; a type changed from outside never makes
// one kind read as another.
template <class T>
T* As(TVEXAPenData* item, TVEXAPenData::TKind kind) {
  return item->FType == kind && item->Kind() == kind ? static_cast<T*>(item) : nullptr;
}

// Walks the points on its own: the stroke's cursor is the replay's place in
// it, which a picture or a page taken meanwhile must leave alone.
void DrawStroke(TFuzzyLine& r, const TStrokeData& stroke, TColor color, const TMapping& m) {
  const TPenReplayPoint* p = stroke.FFirstPoint;
  if (!p) return;
  r.SetColor(color);
  TPointF at = m.Map(p->FX, p->FY);
  r.StartAt(at.x, at.y, m.Radius(p->FRadius));
  // One average at the end serves every segment.
  while ((p = p->FNext)) {
    at = m.Map(p->FX, p->FY);
    r.AddSegment(at.x, at.y, m.Radius(p->FRadius));
  }
}

void DrawFill(TFuzzyLine& r, const TFillCmdData& fill, TColor color, const TMapping& m) {
  r.SetColor(color);
  TBitmap& work = *r.FWork;
  const TPoint seed = m.FillSeed(fill);
  if (seed.x >= 0 && seed.y >= 0 && seed.x < work.Width() && seed.y < work.Height())
    work.Canvas().FloodFill(seed.x, seed.y, work.Pixel(seed.x, seed.y), TFillStyle::fsSurface);
}

// A stamp picture stretched with one transparent colour: the picture's own
// flags are left as the paper view set them.
void DrawPicture(TBitmap& work, const TRect& rect, TBitmap& picture, TColor key, bool turned) {
  if (turned) {
    TBitmap copy = TurnedLeft(picture);
    copy.Transparent = true;
    copy.TransparentMode = TTransparentMode::tmFixed;
    copy.TransparentColor = key;
    work.Canvas().StretchDraw(rect, copy);
    return;
  }
  const bool transparent = picture.Transparent;
  const TTransparentMode mode = picture.TransparentMode;
  const TColor color = picture.TransparentColor;
  picture.Transparent = true;
  picture.TransparentMode = TTransparentMode::tmFixed;
  picture.TransparentColor = key;
  work.Canvas().StretchDraw(rect, picture);
  picture.Transparent = transparent;
  picture.TransparentMode = mode;
  picture.TransparentColor = color;
}

// The colour a stamp of the first kind leaves out: its bottom-left pixel, of
// the picture as stored, so a turned copy leaves out the same colour.
TColor AutoKey(const TBitmap& picture) { return picture.Pixel(0, picture.Height() - 1); }

void DrawItem(TFuzzyLine& r, TVEXAPenData* item, const TMapping& m, bool sample) {
  const TColor color = sample ? kSampleColor : item->FColor;
  if (auto* stroke = As<TStrokeData>(item, TVEXAPenData::kStroke)) {
    DrawStroke(r, *stroke, color, m);
  } else if (auto* fill = As<TFillCmdData>(item, TVEXAPenData::kFill)) {
    DrawFill(r, *fill, color, m);
  } else if (sample) {
    return;  // the copybook page never shows its stamps
  } else if (auto* stamp = As<TStampData>(item, TVEXAPenData::kStamp)) {
    if (stamp->FPicture && !stamp->FPicture->Empty())
      DrawPicture(*r.FWork, m.StampRect(*stamp), *stamp->FPicture, AutoKey(*stamp->FPicture), m.Turned());
  } else if (auto* stamp2 = As<TStampData2>(item, TVEXAPenData::kStamp2)) {
    if (TBitmap* picture = stamp2->FPicture.get(); picture && !picture->Empty())
      DrawPicture(*r.FWork, m.Stamp2Rect(*stamp2), *picture, clWhite, m.Turned());
    else if (!picture && stamp2->FMask)
      r.FWork->Canvas().StretchDrawBits(m.Stamp2Rect(*stamp2), stamp2->FMask->Bits(), TStampMask::kInk, m.Turned());
  }
}

}  // namespace

void CheckRendererSize(long long width, long long height) {
  const long long w = 4 * width, h = 4 * height;
  const std::string size = std::to_string(w) + " x " + std::to_string(h);
  if (width < 1 || height < 1) throw EGraphicsError("Invalid bitmap size " + size);
  const auto stride = std::uint64_t((w * 3 + 3) & ~3LL);
  if (w > (1LL << 30) || h > (1LL << 30) || stride * std::uint64_t(h) > TBitmap::kMaxPixelBytes)
    throw EGraphicsError("Out of memory for a bitmap of " + size + " pixels");
}

void DrawSample(TFuzzyLine& renderer, TPenReplay& doc, const TMapping& m, TWalkProgress* progress) {
  if (progress) progress->Start(doc.GetCount());
  for (TVEXAPenData* item = doc.FFirst; item; item = item->FNext) {
    if (progress) progress->Step();
    DrawItem(renderer, item, m, true);
  }
  if (progress) progress->Stop();
}

void DrawWorking(TFuzzyLine& renderer, TPenReplay& doc, const TMapping& m, TWalkProgress* progress) {
  TVEXAPenData* last = doc.GetCurrent();
  if (!last) return;
  if (progress) progress->Start(doc.GetCount());
  for (TVEXAPenData* item = doc.FFirst; item; item = item->FNext) {
    if (progress) progress->Step();
    DrawItem(renderer, item, m, false);
    if (item == last) break;
  }
  if (progress) progress->Stop();
}

void DrawLines(TBitmap& work, TColor color, int width, const std::vector<view::TLine>& lines) {
  TCanvas& c = work.Canvas();
  c.Pen.Color = color;
  c.Pen.Width = width;
  for (const view::TLine& line : lines) {
    c.MoveTo(line.From.x, line.From.y);
    c.LineTo(line.To.x, line.To.y);
  }
  c.Pen.Color = clBlack;
  c.Pen.Width = 1;
}

namespace {

TRect OnBitmap(const TBitmap& b, const TRect& r) {
  const TRect shown{std::max(r.Left, 0), std::max(r.Top, 0), std::min(r.Right, b.Width()),
                    std::min(r.Bottom, b.Height())};
  return shown.Right > shown.Left && shown.Bottom > shown.Top ? shown : TRect{};
}

}  // namespace

TTileSource::TTileSource(const TBitmap& work, const TRect& first) {
  const TRect shown = OnBitmap(work, first);
  FShown.SetSize(shown.Width(), shown.Height());
  FShown.Canvas().CopyRect({0, 0, shown.Width(), shown.Height()}, work, shown);
  // What the whole tile holds off the bitmap could only land off it again:
  // every other tile lies right of or below the first one.
  FTile = {first.Left - shown.Left, first.Top - shown.Top, first.Right - shown.Left, first.Bottom - shown.Top};
}

void TTileSource::CopyTo(TBitmap& work, const TRect& dest) const {
  if (!FShown.Empty()) work.Canvas().CopyRect(dest, FShown, FTile);
}

TBitmap TurnedLeft(const TBitmap& picture) {
  TBitmap turned(picture.Height(), picture.Width());
  if (!picture.Empty()) RotateBitmap24(picture.Bits(), picture.Width(), picture.Height(), turned.Bits(), 1);
  return turned;
}

}  // namespace sheet

/*
 * Implements the stroke document declared in the header: each adder builds one item and hands it
 * to LinkItem, which frees every item after the current one, appends the new one and keeps
 * FItemsCost in step, either by adding the new item's charge or by recounting the whole list when
 * items were dropped. The Can* queries price a command through Fits with the same Charge the
 * running count uses, so a command asks first and then adds. Pictures count once per distinct
 * picture through a set of pointers, which is why a placed picture equal to a held one is swapped
 * for that one. Points come from per-thread free lists unless address checking is on.
 */
#include "engine/PenReplay.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/shell/ShellFolders.h"

// Address checking keeps the general heap, so a point used after it was
// freed is still caught there.
#if defined(__SANITIZE_ADDRESS__)
#define ZUMO_POINT_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Under address checking the pool is off, so each point goes through the general heap.
#define ZUMO_POINT_POOL 0
#endif
#endif
#ifndef ZUMO_POINT_POOL
#define ZUMO_POINT_POOL 1
#endif

namespace {

#if ZUMO_POINT_POOL
// A free slot stores the next free slot in the same bytes that a live point would occupy.
union TPointSlot {
  TPointSlot* next;
  alignas(TPenReplayPoint) unsigned char bytes[sizeof(TPenReplayPoint)];
};

// Free slots of this thread; a point freed on another thread joins that
// thread's list. Blocks are never given back, so the pool stays as large as
// the most points alive at once.
thread_local TPointSlot* tFreePoints = nullptr;

// Called only when the list is empty, so the new block's last slot links to null; the 4096 slots
// are threaded in address order.
void GrowPointPool() {
  constexpr std::size_t kSlots = 4096;
  auto* block = static_cast<TPointSlot*>(::operator new(sizeof(TPointSlot) * kSlots));
  for (std::size_t i = 0; i + 1 < kSlots; ++i) block[i].next = &block[i + 1];
  block[kSlots - 1].next = tFreePoints;
  tFreePoints = block;
}
#endif

// Serials are unique across threads, so Picture's per-thread cache keys on the serial rather than
// the address, which a freed mask could hand on to a new one.
std::atomic<std::uint64_t> gMaskSerial{0};

// Counted for every point a hand writes.
const stroke_image::TItemsCost kPointCost = stroke_image::cost::Point();

// Compares only width * 3 bytes of each row, so any padding past the last pixel never decides.
bool SamePixels(const TBitmap& a, const TBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  const std::size_t rowBytes = std::size_t(a.Width()) * 3;
  for (int y = 0; y < a.Height(); ++y)
    if (std::memcmp(a.ScanLine(y), b.ScanLine(y), rowBytes) != 0) return false;
  return true;
}

// The width of the mask a picture of width pixels is saved as.
std::uint64_t MaskWidth(int width) { return (std::uint64_t(width) + 7) / 8 * 8; }

// Deleting iteratively keeps a chain of a million points off the stack; the next link is read
// before the owner frees the point at the end of each pass.
void DeletePointChain(TPenReplayPoint* point) {
  while (point) {
    std::unique_ptr<TPenReplayPoint> owned(point);
    point = point->FNext;
  }
}

// Frees one item as the kind it was built as; the base has no virtual
// destructor on purpose (plain classes).
void DeleteItem(TVEXAPenData* item) {
  // A kind outside the four cases is not freed.
  switch (item->Kind()) {
    case TVEXAPenData::kStroke:
      std::unique_ptr<TStrokeData>(static_cast<TStrokeData*>(item)).reset();
      break;
    case TVEXAPenData::kStamp:
      std::unique_ptr<TStampData>(static_cast<TStampData*>(item)).reset();
      break;
    case TVEXAPenData::kStamp2:
      std::unique_ptr<TStampData2>(static_cast<TStampData2*>(item)).reset();
      break;
    case TVEXAPenData::kFill:
      std::unique_ptr<TFillCmdData>(static_cast<TFillCmdData*>(item)).reset();
      break;
  }
}

}  // namespace

// Only blocks of exactly a point's size use the pool; any other size falls through to the global
// heap.
void* TPenReplayPoint::operator new(std::size_t size) {
#if ZUMO_POINT_POOL
  if (size == sizeof(TPenReplayPoint)) {
    if (!tFreePoints) GrowPointPool();
    TPointSlot* slot = tFreePoints;
    tFreePoints = slot->next;
    return slot;
  }
#endif
  return ::operator new(size);
}

// The slot joins the list of the thread that frees it, whichever thread made it.
void TPenReplayPoint::operator delete(void* p, std::size_t size) noexcept {
  if (!p) return;
#if ZUMO_POINT_POOL
  if (size == sizeof(TPenReplayPoint)) {
    auto* slot = static_cast<TPointSlot*>(p);
    slot->next = tFreePoints;
    tFreePoints = slot;
    return;
  }
#endif
  ::operator delete(p);
}

TStampMask::TStampMask(int width, int height, std::vector<std::uint8_t> bits)
    : FWidth(width), FHeight(height), FBits(std::move(bits)), FSerial(++gMaskSerial) {}

// A thread holds at most one drawn picture at a time. A mask drawn again right after itself reuses
// it, but alternating between two masks redraws each one every time.
TBitmap* TStampMask::Picture() const {
  struct TDrawn {
    std::uint64_t serial = 0;
    std::unique_ptr<TBitmap> picture;
  };
  thread_local TDrawn drawn;
  if (drawn.serial == FSerial && drawn.picture) return drawn.picture.get();
  drawn.picture.reset();  // gone before the next is made
  auto picture = std::make_unique<TBitmap>(FWidth, FHeight);
  const std::size_t rowBytes = RowBytes();
  // Each set bit in a row gives a pixel with its first two bytes 0 and its third byte 255; each
  // clear bit gives all three bytes 255. A mask narrower than 8 pixels has no row bytes, and
  // nothing is drawn.
  for (int y = 0; rowBytes && y < FHeight; ++y) {
    std::uint8_t* px = picture->ScanLine(y);
    const std::uint8_t* bits = Row(y);
    for (std::size_t col = 0; col < rowBytes * 8; ++col, px += 3) {
      const bool ink = (bits[col / 8] >> (col % 8)) & 1;
      px[0] = ink ? 0 : 255;
      px[1] = ink ? 0 : 255;
      px[2] = 255;
    }
  }
  drawn.picture = std::move(picture);
  drawn.serial = FSerial;
  return drawn.picture.get();
}

TStrokeData::~TStrokeData() { DeletePointChain(FFirstPoint); }

// The first point also sets the cursor, so a walk can start without calling FirstPoint.
void TStrokeData::AppendPoint(TPenReplayPoint* point) {
  ++FPointCount;
  if (!FFirstPoint) {
    FFirstPoint = FCursor = FLastPoint = point;
  } else {
    FLastPoint->FNext = point;
    FLastPoint = point;
  }
}

TPenReplayPoint* TStrokeData::FirstPoint() {
  FCursor = FFirstPoint;
  return FCursor;
}

// Once the cursor is past the last point, it stays null.
TPenReplayPoint* TStrokeData::NextPoint() {
  if (FCursor) FCursor = FCursor->FNext;
  return FCursor;
}

void DeleteItemChain(TVEXAPenData* item) {
  while (item) {
    TVEXAPenData* next = item->FNext;
    DeleteItem(item);
    item = next;
  }
}

TPenReplay::TPenReplay(int width, int height)
    : FWidth(width), FHeight(height), FItemsCost(stroke_image::cost::Header()) {}

TPenReplay::~TPenReplay() { DeleteItemChain(FFirst); }

// The cost falls back to the header alone, and the set of charged pictures is emptied with the
// items, so nothing dropped is still counted.
void TPenReplay::Clear() {
  DeleteItemChain(FFirst);
  FBackground.reset();
  FBackKind = FBackMode = 0;
  FFileSize = 0;
  FCount = 0;
  FFirst = FCurrent = FLast = nullptr;
  FInStroke = false;
  FItemsCost = stroke_image::cost::Header();
  FCharged.clear();
}

void TPenReplay::Reset(int width, int height) {
  Clear();
  FWidth = width;
  FHeight = height;
}

void TPenReplay::LinkItem(TVEXAPenData* item) {
  // Whether anything will be dropped is read before the list changes. A cut is then recounted in
  // full, because a dropped item may have been the only one charging a shared picture.
  const bool cut = FCurrent ? FCurrent->FNext != nullptr : FFirst != nullptr;
  ++FCount;
  if (FCurrent) {
    int tail = 0;
    // The tail is counted before it is freed so that FCount loses exactly the items dropped.
    for (TVEXAPenData* p = FCurrent->FNext; p; p = p->FNext) ++tail;
    FCount -= tail;
    DeleteItemChain(FCurrent->FNext);
    FCurrent->FNext = item;
    FCurrent = FLast = item;
  } else {
    // Stepped back before the first item: the whole history is the tail.
    DeleteItemChain(FFirst);
    FFirst = FCurrent = FLast = item;
    FCount = 1;
  }
  if (cut)
    Recount();
  else
    FItemsCost += Charge(item, FCharged);
}

// Example: a stroke of 3 points costs Stroke + Spread + 3 Points. A second placement of an already
// charged picture adds only its stamp record, because the insert into charged fails.
stroke_image::TItemsCost TPenReplay::Charge(const TVEXAPenData* item, TCharged& charged) {
  namespace cost = stroke_image::cost;
  switch (item->Kind()) {
    case TVEXAPenData::kStroke: {
      stroke_image::TItemsCost c = cost::Stroke() + cost::Spread();
      const auto points = std::uint64_t(std::max(0, static_cast<const TStrokeData*>(item)->FPointCount));
      c.Memory += points * cost::Point().Memory;
      c.Image += points * cost::Point().Image;
      return c;
    }
    case TVEXAPenData::kStamp: {
      const TBitmap* p = static_cast<const TStampData*>(item)->FPicture.get();
      const TBitmap bare;
      stroke_image::TItemsCost c = cost::Stamp((p ? *p : bare).StreamSize());
      if (p && charged.insert(p).second)
        c += cost::BmpPicture(std::uint64_t(p->Width()), std::uint64_t(p->Height()));
      return c;
    }
    case TVEXAPenData::kStamp2: {
      const auto* s = static_cast<const TStampData2*>(item);
      // A picture 10 pixels wide and 5 high is saved as a 16-wide mask, so its stamp carries 16 /
      // 8 * 5 = 10 image bytes.
      const std::uint64_t w8 = MaskWidth(s->PictureWidth()), h = std::uint64_t(s->PictureHeight());
      stroke_image::TItemsCost c = cost::Stamp(w8 / 8 * h);
      // The picture is keyed by whichever object the stamp holds, so placements of one mask are
      // charged once, like placements of one picture.
      const void* picture = s->FPicture ? static_cast<const void*>(s->FPicture.get()) : s->FMask.get();
      if (picture && charged.insert(picture).second) c += cost::Mask(w8, h);
      return c;
    }
    case TVEXAPenData::kFill:
      return cost::Fill();
  }
  return {};
}

void TPenReplay::Recount() {
  FItemsCost = stroke_image::cost::Header();
  FCharged.clear();
  for (const TVEXAPenData* item = FFirst; item; item = item->FNext) FItemsCost += Charge(item, FCharged);
}

template <class F>
bool TPenReplay::Fits(bool cuts, F&& more) const {
  namespace cost = stroke_image::cost;
  stroke_image::TItemsCost total;
  // With nothing after the current item, or no cut, the running count is reused as it stands.
  if (!cuts || FCurrent == FLast) {
    total = FItemsCost + more(FCharged);
  } else {
    // Stepped back: the new item cuts every one after the current one.
    TCharged charged;
    total = cost::Header();
    // When stepped back before the first item, FCurrent is null and nothing is kept, so the total
    // starts from the header alone.
    for (const TVEXAPenData* item = FCurrent ? FFirst : nullptr; item; item = item->FNext) {
      total += Charge(item, charged);
      if (item == FCurrent) break;
    }
    total += more(charged);
  }
  if (FBackground) total += cost::Background(FBackground->StreamSize());
  return stroke_image::WithinBudget(total);
}

bool TPenReplay::CanAddPoint() const {
  namespace cost = stroke_image::cost;
  // A point of the stroke in progress never cuts; a new stroke may.
  const bool begins = !FInStroke || !StrokeInProgress();
  return Fits(begins, [begins](const TCharged&) {
    // Two points are asked for: this one and the end that closes the stroke, so a stroke once
    // begun can always be finished within the budget.
    stroke_image::TItemsCost more = cost::Point() + cost::Point();
    if (begins) more += cost::Stroke() + cost::Spread();
    return more;
  });
}

bool TPenReplay::CanAddStamp2(const TBitmap& picture) const {
  namespace cost = stroke_image::cost;
  const std::shared_ptr<TBitmap> same = SamePicture(picture);
  return Fits(true, [&](const TCharged& charged) {
    const std::uint64_t w8 = MaskWidth(picture.Width()), h = std::uint64_t(picture.Height());
    stroke_image::TItemsCost more = cost::Stamp(w8 / 8 * h);
    // The mask memory is added unless this very picture is already charged in the count in use. In
    // a cut, that count covers only the kept items.
    if (!same || !charged.count(same.get())) more += cost::Mask(w8, h);
    return more;
  });
}

bool TPenReplay::CanAddFillCmd() const {
  return Fits(true, [](const TCharged&) { return stroke_image::cost::Fill(); });
}

// Every item counts, those after the current one too: stepping on again
// brings them back without a command.
bool TPenReplay::CanSetBackground(const TBitmap* picture) const {
  const TBitmap bare;
  return stroke_image::WithinBudget(FItemsCost + stroke_image::cost::Background((picture ? *picture : bare).StreamSize()));
}

// One picture may stand behind a hundred placements: its pixels are
// compared once, not once a placement.
std::shared_ptr<TBitmap> TPenReplay::SamePicture(const TBitmap& picture) const {
  // Each check looks at pointer identity first. A picture held by several placements is compared
  // pixel by pixel once, thanks to the compared set. Stamps drawn from masks never match.
  std::unordered_set<const TBitmap*> compared;
  for (const TVEXAPenData* item = FFirst; item; item = item->FNext) {
    if (item->Kind() != TVEXAPenData::kStamp2) continue;
    const auto& held = static_cast<const TStampData2*>(item)->FPicture;
    if (!held) continue;
    if (held.get() == &picture) return held;
    if (!compared.insert(held.get()).second) continue;
    ++FPicturesCompared;
    if (SamePixels(*held, picture)) return held;
  }
  return nullptr;
}

// Only the last item can be the stroke still taking points.
TStrokeData* TPenReplay::StrokeInProgress() const {
  if (!FLast || FLast->Kind() != TVEXAPenData::kStroke) return nullptr;
  return static_cast<TStrokeData*>(FLast);
}

void TPenReplay::AddPoint(float x, float y, float radius) {
  if (FInStroke) {
    // A point with radius 0 ends the stroke only once the stroke has its first point. A point with
    // no stroke open, or with a last item that is no longer a stroke, begins a new stroke.
    if (TStrokeData* stroke = StrokeInProgress()) {
      stroke->AppendPoint(std::make_unique<TPenReplayPoint>(x, y, radius).release());
      // The new point is added to the count directly; no cut is possible here.
      FItemsCost += kPointCost;
      if (radius == 0.0f) FInStroke = false;
      return;
    }
  }
  FInStroke = true;
  auto stroke = std::make_unique<TStrokeData>();
  stroke->FType = TVEXAPenData::kStroke;
  stroke->FColor = FPenColor;
  stroke->AppendPoint(std::make_unique<TPenReplayPoint>(x, y, radius).release());
  LinkItem(stroke.release());
}

void TPenReplay::AddStamp(int x, int y, std::shared_ptr<TBitmap> picture) {
  auto stamp = std::make_unique<TStampData>(x, y, std::move(picture));
  stamp->FColor = FStampColor;
  LinkItem(stamp.release());
  FInStroke = false;
}

void TPenReplay::AddStamp2(std::shared_ptr<TBitmap> picture, float x, float y, float width,
                           float height) {
  // Swapping in the held picture lets Charge see one pointer, so the pixels are charged once.
  if (picture)
    if (std::shared_ptr<TBitmap> same = SamePicture(*picture)) picture = std::move(same);
  LinkStamp2(std::move(picture), x, y, width, height);
}

void TPenReplay::AddStamp2(const TBitmap& picture, float x, float y, float width, float height) {
  std::shared_ptr<TBitmap> same = SamePicture(picture);
  // A copy is made only when no held picture has the same pixels.
  LinkStamp2(same ? std::move(same) : std::make_shared<TBitmap>(picture), x, y, width, height);
}

void TPenReplay::LinkStamp2(std::shared_ptr<TBitmap> picture, float x, float y, float width, float height) {
  auto stamp = std::make_unique<TStampData2>(x, y, width, height, std::move(picture));
  stamp->FColor = FStampColor;
  LinkItem(stamp.release());
  FInStroke = false;
}

void TPenReplay::AddStamp2Mask(std::shared_ptr<const TStampMask> mask, float x, float y, float width,
                               float height) {
  auto stamp = std::make_unique<TStampData2>(x, y, width, height, std::move(mask));
  stamp->FColor = FStampColor;
  LinkItem(stamp.release());
  FInStroke = false;
}

void TPenReplay::AddFillCmd(TColor color, float x, float y) {
  auto fill = std::make_unique<TFillCmdData>(x, y);
  fill->FColor = color;
  LinkItem(fill.release());
  FInStroke = false;
}

void TPenReplay::SetBackground(const TBitmap* picture, int kind, int placement) {
  // The old background is freed before the copy is made, so both never take memory at once.
  FBackground.reset();
  FBackground = picture ? std::make_unique<TBitmap>(*picture) : std::make_unique<TBitmap>();
  FBackKind = kind;
  FBackMode = placement;
}

TVEXAPenData* TPenReplay::GotoFirst() {
  FCurrent = FFirst;
  return FCurrent;
}

TVEXAPenData* TPenReplay::GotoPrev() {
  if (!FCurrent) return nullptr;
  if (FCurrent == FFirst) {
    FCurrent = nullptr;
    return nullptr;
  }
  // The list is singly linked, so the previous item is found by walking from the first one.
  TVEXAPenData* p = FFirst;
  while (p && p->FNext != FCurrent) p = p->FNext;
  FCurrent = p;
  return FCurrent;
}

TVEXAPenData* TPenReplay::GotoNext() {
  if (!FCurrent) {
    FCurrent = FFirst;
    return FCurrent;
  }
  // At the last item the position stays put, and null is returned.
  if (!FCurrent->FNext) return nullptr;
  FCurrent = FCurrent->FNext;
  return FCurrent;
}

TVEXAPenData* TPenReplay::GotoIndex(int index, bool makeCurrent) {
  if (index > FCount) return nullptr;
  // An index equal to a nonzero count gives no item; with makeCurrent it clears the current
  // position.
  if (index == FCount && index > 0) {
    if (makeCurrent) FCurrent = nullptr;
    return nullptr;
  }
  TVEXAPenData* p = FFirst;
  for (int i = 0; i < index && p; ++i) p = p->FNext;
  if (makeCurrent) FCurrent = p;
  return p;
}

TPenReplay2::TPenReplay2(int width, int height) : TPenReplay(width, height) {
  const std::string docs = shell::DocumentsFolder();
  std::string path = docs.empty() ? std::string() : docs;
  if (!path.empty() && path.back() != '/') path += '/';
  path += kStrokeTempName;
  // A folder too long for the fixed field falls back to the current folder
  // rather than to a cut-off path that names some other place.
  if (path.size() >= sizeof(FTempPath)) path = kStrokeTempName;
  // The size check above leaves room for the terminator that is copied with the path.
  std::memcpy(FTempPath, path.c_str(), path.size() + 1);
}

void TPenReplay2::ClearFileFields() {
  // Author and password are zeroed in full, not just cut at the first byte.
  std::memset(FAuthor, 0, sizeof(FAuthor));
  std::memset(FPassword, 0, sizeof(FPassword));
  FPermissions = kAllPermissions;
  FGridCell = 0;
}

void TPenReplay2::Clear() {
  TPenReplay::Clear();
  ClearFileFields();
}

void TPenReplay2::Reset(int width, int height) {
  TPenReplay::Reset(width, height);
  ClearFileFields();
}

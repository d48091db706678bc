/*
 * Keeps snapshots of renderer pixels along a chain of items, so that a redraw from the first item
 * can restart at the last snapshot whose chain still hashes the same. Resume checks the view, the
 * canvas modes and the restored pictures, matches item hashes against the stored snapshots, puts
 * back the best match and arms Drawn. Each Drawn call folds one item into the running chain hash
 * and cost, and takes a snapshot once the cost reaches the spacing. Take codes every target and
 * work row as runs against the baseline and compresses them with zstd, and Thin halves the
 * snapshots past the budget. Calls go Resume first, then Drawn for the items in order.
 */
#include "engine/PlaybackIndex.h"

#include <zstd.h>

#include <algorithm>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/BlockAverage.h"
#include "engine/FuzzyLine.h"
#include "platform/graphics/Canvas.h"

namespace {

constexpr int kLevel = 1;  // zstd: the run-length stream is small already

// Order matters, so a chain hash built with this depends on the order of its items, not just on
// which items it holds.
std::uint64_t Mix(std::uint64_t h, std::uint64_t v) {
  h = (h ^ v) * 0x9E3779B97F4A7C15ull;
  return h ^ (h >> 29);
}

// Takes the bit patterns rather than the values, so 0.0 and -0.0 give different words and no
// rounding enters the hash.
std::uint64_t FloatBits(float a, float b) {
  std::uint32_t x, y;
  std::memcpy(&x, &a, 4);
  std::memcpy(&y, &b, 4);
  return std::uint64_t(x) << 32 | y;
}

// n bytes at p, a word at a time.
std::uint64_t MixBytes(std::uint64_t h, const std::uint8_t* p, std::size_t n) {
  // Whole words first, then the tail byte by byte: for n = 11 that is one word and three single
  // bytes.
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t v;
    std::memcpy(&v, p + i, 8);
    h = Mix(h, v);
  }
  for (; i < n; ++i) h = Mix(h, p[i]);
  return h;
}

std::uint64_t PictureHash(const TBitmap& b) {
  // The seed holds width, height and size, so the same bytes in a differently shaped picture hash
  // differently.
  const std::uint64_t h = Mix(std::uint64_t(b.Width()) << 32 | std::uint32_t(b.Height()), b.ImageSize());
  return MixBytes(h, b.Bits(), b.ImageSize());
}

// The rows of a mask follow each other without padding.
std::uint64_t MaskHash(const TStampMask& mask) {
  const std::size_t n = mask.RowBytes() * std::size_t(mask.Height());
  const std::uint64_t h = Mix(std::uint64_t(mask.Width()) << 32 | std::uint32_t(mask.Height()), n);
  return MixBytes(h, mask.Row(0), n);
}

}  // namespace

// A picture's hash, worked out once a walk however many placements share
// the picture: within one walk nothing changes a picture.
template <class TPicture>
std::uint64_t TPlaybackIndex::Hashed(const TPicture* picture) {
  // A missing picture gives the fixed hash 1 and is not counted as hashed.
  if (!picture) return 1;
  // Keyed by address; the 0 is inserted only on the first meeting, and only then are the pixels
  // read and the counter raised.
  const auto [at, fresh] = FPictureHashes.try_emplace(picture, 0);
  if (fresh) {
    ++FPicturesHashed;
    if constexpr (std::is_same_v<TPicture, TBitmap>)
      at->second = PictureHash(*picture);
    else
      at->second = MaskHash(*picture);
  }
  return at->second;
}

// Everything of an item that its drawing reads.
std::uint64_t TPlaybackIndex::ItemHash(const TVEXAPenData* item) {
  // The open type field and the kind both enter the seed, so an item whose type disagrees with its
  // kind, which draws nothing, hashes apart from one that draws.
  std::uint64_t h = Mix(std::uint64_t(std::uint32_t(item->FType)) << 32 | std::uint32_t(item->Kind()), item->FColor);
  switch (item->Kind()) {
    case TVEXAPenData::kStroke: {
      const auto* s = static_cast<const TStrokeData*>(item);
      for (const TPenReplayPoint* p = s->FFirstPoint; p; p = p->FNext)
        h = Mix(Mix(h, FloatBits(p->FX, p->FY)), FloatBits(p->FRadius, 0));
      break;
    }
    case TVEXAPenData::kStamp: {
      const auto* s = static_cast<const TStampData*>(item);
      h = Mix(Mix(h, std::uint64_t(std::uint32_t(s->FX)) << 32 | std::uint32_t(s->FY)), Hashed(s->FPicture.get()));
      break;
    }
    case TVEXAPenData::kStamp2: {
      const auto* s = static_cast<const TStampData2*>(item);
      h = Mix(Mix(Mix(h, FloatBits(s->FX, s->FY)), FloatBits(s->FWidth, s->FHeight)),
              s->FPicture || !s->FMask ? Hashed(s->FPicture.get()) : Hashed(s->FMask.get()));
      break;
    }
    case TVEXAPenData::kFill: {
      const auto* f = static_cast<const TFillCmdData*>(item);
      // A fill adds only its seed point; its colour is already in the seed.
      h = Mix(h, FloatBits(f->FX, f->FY));
      break;
    }
  }
  return h;
}

namespace {

// Strokes and fills set the renderers' colour before they draw; an item
// whose open type field disagrees with its kind draws nothing at all.
bool SetsColour(const TVEXAPenData* item) {
  // Feeds FColoured, which decides whether Restore sets the snapshot's colours back.
  return item->FType == item->Kind() && (item->Kind() == TVEXAPenData::kStroke || item->Kind() == TVEXAPenData::kFill);
}

// Pen mode from bit 40 up, pen width in bits 8 to 39, brush style in the low bits.
std::uint64_t CanvasModes(TFuzzyLine& r) {
  const TCanvas& c = r.FWork->Canvas();
  return std::uint64_t(c.Pen.Mode) << 40 | std::uint64_t(std::uint32_t(c.Pen.Width)) << 8 |
         std::uint64_t(c.Brush.Style);
}

// What drawing an item roughly costs, in pen points.
std::size_t ItemCost(const TVEXAPenData* item, std::size_t spacing) {
  switch (item->Kind()) {
    // At least 1, so a stroke with no points still moves the cost.
    case TVEXAPenData::kStroke: return std::size_t(std::max(1, static_cast<const TStrokeData*>(item)->FPointCount));
    // Half the spacing, so with the default 4000 two fills in a row reach a snapshot; it grows as
    // Thin doubles the spacing.
    case TVEXAPenData::kFill: return spacing / 2;  // a flood fill and a whole update
    case TVEXAPenData::kStamp: {
      const TBitmap* b = static_cast<const TStampData*>(item)->FPicture.get();
      // For example, a 65536-byte picture costs 1 + 256 = 257.
      return 1 + (b ? b->ImageSize() / 256 : 0);
    }
    case TVEXAPenData::kStamp2: {
      const auto* s = static_cast<const TStampData2*>(item);
      const std::size_t pixels = std::size_t(TBitmap::StrideFor(s->PictureWidth())) * std::size_t(s->PictureHeight());
      return 1 + pixels / 256;
    }
  }
  return 1;
}

// Seven bits a byte, lowest first, with the top bit set on every byte but the last: 300 becomes
// 0xAC 0x02.
void PutNumber(std::vector<std::uint8_t>& out, std::size_t v) {
  while (v >= 0x80) {
    out.push_back(std::uint8_t(v | 0x80));
    v >>= 7;
  }
  out.push_back(std::uint8_t(v));
}

// Reads a number; false when the bytes run out (never for our own data).
bool GetNumber(const std::uint8_t*& p, const std::uint8_t* end, std::size_t& v) {
  v = 0;
  // At most ten bytes are read; a number that has not ended by then also gives false.
  for (int shift = 0; p < end && shift < 64; shift += 7) {
    const std::uint8_t b = *p++;
    v |= std::size_t(b & 0x7F) << shift;
    if (!(b & 0x80)) return true;
  }
  return false;
}

// First pixel from `x` on where the rows differ; n when none. Sixty-four
// bytes a step: most of a sheet is as it was restored.
std::size_t FirstDifferent(const std::uint8_t* a, const std::uint8_t* b, std::size_t x, std::size_t n) {
  // Positions here are in bytes, three per pixel.
  std::size_t i = 3 * x;
  const std::size_t bytes = 3 * n;
#if defined(__SSE2__)
  auto load = [](const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
  for (; i + 64 <= bytes; i += 64) {
    const __m128i e0 = _mm_cmpeq_epi8(load(a + i), load(b + i));
    const __m128i e1 = _mm_cmpeq_epi8(load(a + i + 16), load(b + i + 16));
    const __m128i e2 = _mm_cmpeq_epi8(load(a + i + 32), load(b + i + 32));
    const __m128i e3 = _mm_cmpeq_epi8(load(a + i + 48), load(b + i + 48));
    // On any unequal byte the block loop stops at the block's start, and the word loop below finds
    // the exact byte.
    if (_mm_movemask_epi8(_mm_and_si128(_mm_and_si128(e0, e1), _mm_and_si128(e2, e3))) != 0xFFFF) break;
  }
#endif
  for (; i + 8 <= bytes; i += 8) {
    std::uint64_t u, v;
    std::memcpy(&u, a + i, 8);
    std::memcpy(&v, b + i, 8);
    // On a little-endian machine the lowest set bit of u ^ v lies in the lowest-addressed
    // differing byte; that byte divided by 3 is its pixel, so a change in byte i + 5 reports pixel
    // (i + 5) / 3.
    if (u != v) return (i + std::size_t(__builtin_ctzll(u ^ v) / 8)) / 3;
  }
  for (; i < bytes; ++i)
    if (a[i] != b[i]) return i / 3;
  return n;
}

bool SamePixel(const std::uint8_t* a, const std::uint8_t* b) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

// A row as runs of one colour over the pixels that differ from `ref`: pairs
// of (pixels left alone, pixels of one colour, the colour), ended by a pair
// of length 0.
void EncodeRow(const std::uint8_t* cur, const std::uint8_t* ref, std::size_t n, std::vector<std::uint8_t>& out) {
  // `done` is the first pixel not yet covered by an emitted pair, so each skip counts from the end
  // of the previous run.
  std::size_t done = 0;
  for (std::size_t x = FirstDifferent(cur, ref, 0, n); x < n; x = FirstDifferent(cur, ref, x, n)) {
    const std::uint8_t* c = cur + 3 * x;
    // Sixteen copies of the run's colour let a long run grow sixteen pixels per memcmp before the
    // pixel-by-pixel tail.
    std::uint8_t pattern[48];
    for (int k = 0; k < 16; ++k) std::memcpy(pattern + 3 * k, c, 3);
    // The run takes every following pixel of the same colour, even ones that already match `ref`,
    // which is harmless since it writes the same value.
    std::size_t e = x + 1;
    while (e + 16 <= n && std::memcmp(cur + 3 * e, pattern, 48) == 0) e += 16;
    while (e < n && SamePixel(cur + 3 * e, c)) ++e;
    // For n = 10 with pixels 2 to 4 red and pixel 7 blue, the output is (2, 3, red), (2, 1, blue),
    // (0, 0).
    PutNumber(out, x - done);
    PutNumber(out, e - x);
    out.insert(out.end(), c, c + 3);
    done = x = e;
  }
  // A run always covers at least one pixel, so a length of 0 can only mean the end of the row.
  PutNumber(out, 0);
  PutNumber(out, 0);
}

// Writes only the runs; skipped pixels keep what `row` holds, so the row must equal the reference
// it was coded against before decoding.
bool DecodeRow(const std::uint8_t*& p, const std::uint8_t* end, std::uint8_t* row, std::size_t n) {
  std::size_t x = 0;
  for (;;) {
    std::size_t skip, len;
    if (!GetNumber(p, end, skip) || !GetNumber(p, end, len)) return false;
    if (len == 0) return true;
    // Written as subtractions from n - x so that large skips or lengths cannot overflow; it also
    // requires the three colour bytes to be there.
    if (end - p < 3 || skip > n - x || len > n - x - skip) return false;
    x += skip;
    std::uint8_t pattern[48];
    for (int k = 0; k < 16; ++k) std::memcpy(pattern + 3 * k, p, 3);
    p += 3;
    std::uint8_t* out = row + 3 * x;
    std::size_t bytes = 3 * len;
    // Whole 48-byte blocks first, then the remaining bytes of the run.
    for (; bytes >= 48; bytes -= 48, out += 48) std::memcpy(out, pattern, 48);
    std::memcpy(out, pattern, bytes);
    x += len;
  }
}

}  // namespace

TPlaybackIndex::TPlaybackIndex(std::vector<TFuzzyLine*> renderers) : FRenderers(std::move(renderers)) {}

TPlaybackIndex::~TPlaybackIndex() = default;

// FView, FSpacing and FPicturesHashed keep their values, so a spacing doubled by Thin stays
// doubled.
void TPlaybackIndex::Clear() {
  FResumed = 0;
  FSnapshots.clear();
  FPictureHashes.clear();
  FBaseline.clear();
  FCanvasModes.clear();
  FActive = false;
  FChain = 0;
  FCost = 0;
}

std::size_t TPlaybackIndex::SnapshotBytes() const {
  std::size_t n = 0;
  // Counts capacities rather than sizes, plus each snapshot's own struct and its renderer states.
  for (const TSnapshot& s : FSnapshots) n += s.Data.capacity() + sizeof s + s.States.capacity() * sizeof(TRendererState);
  return n;
}

std::size_t TPlaybackIndex::MemoryUsed() const {
  std::size_t n = SnapshotBytes();
  for (const auto& b : FBaseline) n += b->ImageSize();
  return n;
}

bool TPlaybackIndex::SameBaseline() const {
  // With no baseline taken, or a different number of renderers, the sizes differ and the baseline
  // is retaken.
  if (FBaseline.size() != FRenderers.size() || FCanvasModes.size() != FRenderers.size()) return false;
  for (std::size_t i = 0; i < FRenderers.size(); ++i) {
    if (CanvasModes(*FRenderers[i]) != FCanvasModes[i]) return false;
    const TBitmap& now = *FRenderers[i]->FTarget;
    const TBitmap& then = *FBaseline[i];
    // The memcmp runs only after widths and heights match, so both images are the same size.
    if (now.Width() != then.Width() || now.Height() != then.Height() ||
        std::memcmp(now.Bits(), then.Bits(), now.ImageSize()) != 0)
      return false;
  }
  return true;
}

void TPlaybackIndex::TakeBaseline() {
  FBaseline.clear();
  FCanvasModes.clear();
  for (TFuzzyLine* r : FRenderers) {
    // A full copy of each target as it is now, the reference every later snapshot is coded
    // against.
    FBaseline.push_back(std::make_unique<TBitmap>(*r->FTarget));
    FCanvasModes.push_back(CanvasModes(*r));
  }
}

int TPlaybackIndex::Resume(const TPlaybackView& view, TVEXAPenData* first, TVEXAPenData* last) {
  FActive = false;
  for (TFuzzyLine* r : FRenderers)
    if (r->FWork->Width() != 4 * r->FTarget->Width() || r->FWork->Height() != 4 * r->FTarget->Height()) {
      Clear();
      return 0;
    }
  // A new view or changed restored pictures make every snapshot stale: all of them go and a fresh
  // baseline is kept.
  if (!(view == FView) || !SameBaseline()) {
    Clear();
    FView = view;
    TakeBaseline();
  }
  FActive = true;
  FChain = 0;
  FCost = 0;
  FColoured = false;
  // A new walk: pictures may have changed since the last one.
  FPictureHashes.clear();
  // Walk the chain as far as a snapshot could reach; the first snapshot whose
  // chain differs ends the walk, and it and all after it are stale.
  const TSnapshot* best = nullptr;
  std::size_t next = 0;
  int number = 0;
  std::uint64_t h = 0;
  // Items are numbered from 1; the walk ends at `last`, at the chain's end, or once every snapshot
  // has been checked.
  for (TVEXAPenData* item = first; item && next < FSnapshots.size(); item = item->FNext) {
    h = Mix(h, ItemHash(item));
    ++number;
    // Snapshots are sorted by number, so only the next unchecked one can stand at the current
    // item.
    if (FSnapshots[next].Number == number) {
      if (FSnapshots[next].Chain != h) {
        FSnapshots.erase(FSnapshots.begin() + std::ptrdiff_t(next), FSnapshots.end());
        break;
      }
      best = &FSnapshots[next++];
    }
    if (item == last) break;
  }
  // With no snapshot usable the caller draws from item 1, and Drawn expects that number first.
  FExpected = 1;
  FResumed = 0;
  if (!best) return 0;
  // The skipped strokes' point cursors end as a whole drawing leaves them.
  int k = 0;
  // Only the first best->Number items are touched; the strokes after them keep their cursors for
  // drawing.
  for (TVEXAPenData* item = first; item && k < best->Number; item = item->FNext, ++k)
    if (item->Kind() == TVEXAPenData::kStroke) static_cast<TStrokeData*>(item)->FCursor = nullptr;
  Restore(*best);
  FChain = best->Chain;
  FColoured = best->Coloured;
  FExpected = best->Number + 1;
  FResumed = best->Number;
  return best->Number;
}

void TPlaybackIndex::Drawn(int number, TVEXAPenData* item) {
  // A report out of order, or without an item, disarms the index until the next Resume.
  if (!FActive || !item || number != FExpected) {
    FActive = false;
    return;
  }
  ++FExpected;
  FChain = Mix(FChain, ItemHash(item));
  FColoured |= SetsColour(item);
  FCost += ItemCost(item, FSpacing);
  auto at = std::lower_bound(FSnapshots.begin(), FSnapshots.end(), number,
                             [](const TSnapshot& s, int n) { return s.Number < n; });
  if (at != FSnapshots.end() && at->Number == number) {
    // A snapshot already here with the same chain stands in for a new one, and the cost counts
    // again from it.
    if (at->Chain == FChain) {
      FCost = 0;
      return;
    }
    // A different chain at this number makes this snapshot and every later one stale.
    FSnapshots.erase(at, FSnapshots.end());
  }
  // For example, strokes of 1500 points with a spacing of 4000 give a snapshot after the third, at
  // a cost of 4500.
  if (FCost < FSpacing) return;
  Take(number);
  FCost = 0;
}

std::size_t TPlaybackIndex::CostAfter(TVEXAPenData* first, int held, TVEXAPenData* last) const {
  std::size_t cost = 0;
  int number = 1;
  for (TVEXAPenData* item = first; item; item = item->FNext, ++number) {
    // Numbers count from 1 at `first`, so only items after the first `held` add their cost.
    if (number > held) cost += ItemCost(item, FSpacing);
    if (item == last) break;
  }
  return cost;
}

void TPlaybackIndex::Take(int number) {
  TSnapshot s;
  s.Number = number;
  s.Chain = FChain;
  s.Coloured = FColoured;
  std::vector<std::uint8_t> raw;
  std::vector<std::uint8_t> spread;
  for (std::size_t i = 0; i < FRenderers.size(); ++i) {
    TFuzzyLine& r = *FRenderers[i];
    const TBitmap& base = *FBaseline[i];
    // Pen position, radius and colour, which Restore puts back along with the pixels.
    s.States.push_back({r.FX, r.FY, r.FRadius, r.FColor});
    const std::size_t w = std::size_t(base.Width());
    // Room for one work row: 4 * w pixels of 3 bytes.
    spread.resize(w * 12);
    for (int y = 0; y < base.Height(); ++y) {
      // Per target row: that row, then its four work rows; Restore decodes them in the same order
      // from one stream.
      EncodeRow(r.FTarget->ScanLine(y), base.ScanLine(y), w, raw);
      // The work row a restored renderer holds.
      blockavg::Spread(base.ScanLine(y), spread.data(), w);
      // A work row is coded against the baseline row spread, which is what a restored work row
      // holds.
      for (int k = 0; k < 4; ++k) EncodeRow(r.FWork->ScanLine(4 * y + k), spread.data(), 4 * w, raw);
    }
  }
  s.RawSize = raw.size();
  s.Data.resize(ZSTD_compressBound(raw.size()));
  const std::size_t n = ZSTD_compress(s.Data.data(), s.Data.size(), raw.data(), raw.size(), kLevel);
  // When compression fails no snapshot is stored, and Drawn still resets the cost.
  if (ZSTD_isError(n)) return;
  s.Data.resize(n);
  s.Data.shrink_to_fit();
  auto at = std::lower_bound(FSnapshots.begin(), FSnapshots.end(), number,
                             [](const TSnapshot& t, int k) { return t.Number < k; });
  // Drawn has already removed any snapshot at this number, so the order stays strict.
  FSnapshots.insert(at, std::move(s));
  // Thinning may remove the snapshot just added.
  Thin();
}

void TPlaybackIndex::Restore(const TSnapshot& s) {
  std::vector<std::uint8_t> raw(s.RawSize);
  const std::size_t n = ZSTD_decompress(raw.data(), raw.size(), s.Data.data(), s.Data.size());
  if (ZSTD_isError(n) || n != raw.size()) return;
  const std::uint8_t* p = raw.data();
  const std::uint8_t* end = p + raw.size();
  for (std::size_t i = 0; i < FRenderers.size(); ++i) {
    TFuzzyLine& r = *FRenderers[i];
    const std::size_t w = std::size_t(r.FTarget->Width());
    for (int y = 0; y < r.FTarget->Height(); ++y) {
      // The renderers were just restored to the baseline, so the pixels the runs skip already hold
      // their coded values.
      DecodeRow(p, end, r.FTarget->ScanLine(y), w);
      for (int k = 0; k < 4; ++k) DecodeRow(p, end, r.FWork->ScanLine(4 * y + k), 4 * w);
    }
    r.FX = s.States[i].X, r.FY = s.States[i].Y, r.FRadius = s.States[i].Radius;
    // Without a colour set in items 1 to Number, the renderers keep the colours they had before
    // the redraw.
    if (s.Coloured) r.SetColor(s.States[i].Color);
  }
}

// Over the budget: every other snapshot goes and the spacing doubles, so the
// index keeps covering the whole document more coarsely.
void TPlaybackIndex::Thin() {
  // Keeps the second, fourth and so on: snapshots at 10, 20, 30, 40 and 50 leave 20 and 40, and
  // new ones then come half as often.
  while (SnapshotBytes() > FBudget && !FSnapshots.empty()) {
    if (FSnapshots.size() == 1) {
      FSnapshots.clear();
      break;
    }
    std::vector<TSnapshot> kept;
    for (std::size_t i = 1; i < FSnapshots.size(); i += 2) kept.push_back(std::move(FSnapshots[i]));
    FSnapshots = std::move(kept);
    FSpacing *= 2;
  }
}

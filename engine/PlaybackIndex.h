#pragma once
// Snapshots of renderers taken while a document is drawn from its first item,
// so that a later redraw from the first item can start at the nearest
// snapshot instead. Every snapshot stores what the drawing changed against
// the pictures the renderers were restored to, run-length coded and then
// compressed.
//
// A snapshot is used only when everything that made it is unchanged, which
// the index checks itself on every use: the view (zoom and origin), the
// restored pictures byte for byte, and the chain of items up to the snapshot
// (kind, colour, places, points and stamp pictures of each). Code that
// changes layers, documents or the view need not tell the index anything.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/PenReplay.h"

class TFuzzyLine;

struct TPlaybackView {
  float Zoom = 1, OriginX = 0, OriginY = 0;
  bool operator==(const TPlaybackView& o) const {
    return Zoom == o.Zoom && OriginX == o.OriginX && OriginY == o.OriginY;
  }
};

class TPlaybackIndex {
 public:
  // The renderers drawn together, in a fixed order; not owned.
  explicit TPlaybackIndex(std::vector<TFuzzyLine*> renderers);
  ~TPlaybackIndex();
  TPlaybackIndex(const TPlaybackIndex&) = delete;
  TPlaybackIndex& operator=(const TPlaybackIndex&) = delete;

  // Right after the renderers were restored from their layers, before items
  // are drawn from `first` on up to `last` (or to the end of the chain when
  // `last` is not in it). Puts back the nearest usable snapshot at or before
  // `last` and returns how many leading items it holds (0 when none); those
  // items' point cursors are left as drawing them would. The caller draws
  // the items after them and reports each through Drawn.
  int Resume(const TPlaybackView& view, TVEXAPenData* first, TVEXAPenData* last);
  // Item number `number` (1-based) has just been drawn whole after Resume.
  void Drawn(int number, TVEXAPenData* item);
  // What drawing the items after the first `held` from `first` on through
  // `last` roughly costs, in pen points, as the spacing counts them.
  std::size_t CostAfter(TVEXAPenData* first, int held, TVEXAPenData* last) const;

  // Drops every snapshot and the restored pictures kept for comparing.
  void Clear();
  std::size_t Count() const { return FSnapshots.size(); }
  // Bytes held by snapshots, and with the kept pictures.
  std::size_t SnapshotBytes() const;
  std::size_t MemoryUsed() const;
  // How many times the pixels of a stamp picture or mask were hashed, and
  // how many items the last Resume put back.
  std::size_t PicturesHashed() const { return FPicturesHashed; }
  int Resumed() const { return FResumed; }

  // Drawing cost between snapshots, in pen points (fills and stamps count
  // by the pixels they touch), and the bytes all snapshots may take.
  std::size_t FSpacing = 4000;
  std::size_t FBudget = std::size_t(48) << 20;

 private:
  struct TRendererState {
    float X, Y, Radius;
    TColor Color;
  };
  struct TSnapshot {
    int Number = 0;
    std::uint64_t Chain = 0;  // hash of the items 1 to Number
    // Whether items 1 to Number set a colour; when none does, the renderers
    // keep the colours they had before the redraw.
    bool Coloured = false;
    std::vector<TRendererState> States;
    std::size_t RawSize = 0;
    std::vector<std::uint8_t> Data;  // zstd frame of the rows' runs
  };
  template <class TPicture>
  std::uint64_t Hashed(const TPicture* picture);
  std::uint64_t ItemHash(const TVEXAPenData* item);
  bool SameBaseline() const;
  void TakeBaseline();
  void Take(int number);
  void Restore(const TSnapshot& s);
  void Thin();

  std::vector<TFuzzyLine*> FRenderers;
  TPlaybackView FView;
  // The renderers' targets as restored; their work bitmaps are these
  // pictures spread 4 x 4, which the restoring guarantees.
  std::vector<std::unique_ptr<TBitmap>> FBaseline;
  // The work canvases' pen mode, pen width and brush style then: drawing
  // keeps them, and other ones would draw other pixels.
  std::vector<std::uint64_t> FCanvasModes;
  std::vector<TSnapshot> FSnapshots;  // by item number, ascending
  // Hash of the chain up to the item drawn last, and the drawing cost since
  // the last snapshot.
  std::uint64_t FChain = 0;
  std::size_t FCost = 0;
  bool FColoured = false;
  // Drawn reports count on from Resume; any other number ends them.
  int FExpected = 0;
  bool FActive = false;
  // The hashes of the pictures met since Resume, by picture.
  std::unordered_map<const void*, std::uint64_t> FPictureHashes;
  std::size_t FPicturesHashed = 0;
  int FResumed = 0;
};

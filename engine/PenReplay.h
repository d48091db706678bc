#pragma once
// The stroke document: a singly linked list of recorded items (strokes,
// stamps, fills) with a current position that makes it an undo history.
// Links are plain pointers so the window can walk them; every chain is owned
// by whoever holds its first link and is deleted iteratively.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/ItemsBudget.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Graphics.h"

// One pen sample in paper pixels; radius 0 after the first point ends a stroke.
class TPenReplayPoint {
 public:
  TPenReplayPoint(float x, float y, float radius) : FX(x), FY(y), FRadius(radius) {}

  float FX;
  float FY;
  float FRadius;
  TPenReplayPoint* FNext = nullptr;

  // A sheet holds points by the hundred thousand, made and freed one by one:
  // they come from blocks kept by each thread instead of the general heap.
  static void* operator new(std::size_t size);
  static void operator delete(void* p, std::size_t size) noexcept;
};

// Base of every item. The kind that built an item is kept apart from FType,
// which the window may read and write, so freeing never trusts an open field.
class TVEXAPenData {
 public:
  enum TKind { kStroke = 0, kStamp = 1, kStamp2 = 2, kFill = 3 };

  TVEXAPenData(const TVEXAPenData&) = delete;
  TVEXAPenData& operator=(const TVEXAPenData&) = delete;

  int FType = 0;
  TColor FColor = 0;
  TVEXAPenData* FNext = nullptr;

  TKind Kind() const { return FKind; }

 protected:
  explicit TVEXAPenData(TKind kind) : FKind(kind) {}
  ~TVEXAPenData() = default;

 private:
  TKind FKind;
};

class TStrokeData : public TVEXAPenData {
 public:
  TStrokeData() : TVEXAPenData(kStroke) {}
  ~TStrokeData();

  // Takes ownership of the point.
  void AppendPoint(TPenReplayPoint* point);
  TPenReplayPoint* FirstPoint();
  TPenReplayPoint* NextPoint();

  TPenReplayPoint* FFirstPoint = nullptr;
  TPenReplayPoint* FCursor = nullptr;
  TPenReplayPoint* FLastPoint = nullptr;
  int FPointCount = 0;
};

// A picture drawn at its natural size; made only by the file reader.
// Placements of one picture share it.
class TStampData : public TVEXAPenData {
 public:
  TStampData(int x, int y, std::shared_ptr<TBitmap> picture)
      : TVEXAPenData(kStamp), FX(x), FY(y), FPicture(std::move(picture)) {
    FType = kStamp;
  }

  int FX;
  int FY;
  std::shared_ptr<TBitmap> FPicture;
};

// The picture of a masked stamp read from a stroke file: ink red on white,
// kept as its mask, one bit a pixel (bit k of byte j of a row stands for
// column 8j + k; the columns past the row's bytes are white).
class TStampMask {
 public:
  TStampMask(int width, int height, std::vector<std::uint8_t> bits);

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  std::size_t RowBytes() const { return std::size_t(FWidth / 8); }
  const std::uint8_t* Row(int y) const { return FBits.data() + std::size_t(y) * RowBytes(); }
  // The colour of its ink.
  static constexpr TColor kInk = RGB(255, 0, 0);
  // The mask as the canvas draws it, ink where a bit is set; drawn so, a
  // mask as large as a picture may be never takes 24 bits a pixel.
  TBitRows Bits() const { return {FWidth, FHeight, RowBytes(), FBits.data()}; }
  // The picture in 24-bit pixels, kept until another mask's is made on this
  // thread, so that a mask's placements in a row make it once.
  TBitmap* Picture() const;

 private:
  int FWidth;
  int FHeight;
  std::vector<std::uint8_t> FBits;
  std::uint64_t FSerial;
};

// A picture stretched to a rectangle of the paper: the picture placed, or
// the mask read from a file. Placements of one picture share it.
class TStampData2 : public TVEXAPenData {
 public:
  TStampData2(float x, float y, float width, float height, std::shared_ptr<TBitmap> picture)
      : TVEXAPenData(kStamp2), FX(x), FY(y), FWidth(width), FHeight(height),
        FPicture(std::move(picture)) {
    FType = kStamp2;
  }
  TStampData2(float x, float y, float width, float height, std::shared_ptr<const TStampMask> mask)
      : TVEXAPenData(kStamp2), FX(x), FY(y), FWidth(width), FHeight(height), FMask(std::move(mask)) {
    FType = kStamp2;
  }

  // The picture: FPicture, or FMask's pixels; null when neither. A mask
  // alone is drawn from its bits.
  TBitmap* Picture() const { return FPicture ? FPicture.get() : FMask ? FMask->Picture() : nullptr; }
  int PictureWidth() const { return FPicture ? FPicture->Width() : FMask ? FMask->Width() : 0; }
  int PictureHeight() const { return FPicture ? FPicture->Height() : FMask ? FMask->Height() : 0; }

  float FX;
  float FY;
  float FWidth;
  float FHeight;
  std::shared_ptr<TBitmap> FPicture;
  std::shared_ptr<const TStampMask> FMask;
};

// A flood fill seeded at a point.
class TFillCmdData : public TVEXAPenData {
 public:
  TFillCmdData(float x, float y) : TVEXAPenData(kFill), FX(x), FY(y) { FType = kFill; }

  float FX;
  float FY;
};

// Frees item and every item after it, each with what its kind owns.
void DeleteItemChain(TVEXAPenData* item);

class TPenReplay {
 public:
  TPenReplay(int width, int height);
  ~TPenReplay();
  TPenReplay(const TPenReplay&) = delete;
  TPenReplay& operator=(const TPenReplay&) = delete;

  void Clear();
  void Reset(int width, int height);
  void SetPenColor(TColor color) { FPenColor = color; }
  void SetStampColor(TColor color) { FStampColor = color; }
  void AddPoint(float x, float y, float radius);
  // The adders take the picture; a placed picture the same as one the sheet
  // holds already shares that one.
  void AddStamp(int x, int y, std::shared_ptr<TBitmap> picture);
  void AddStamp2(std::shared_ptr<TBitmap> picture, float x, float y, float width, float height);
  // Places a copy of picture, or the sheet's own picture of the same pixels.
  void AddStamp2(const TBitmap& picture, float x, float y, float width, float height);
  void AddStamp2Mask(std::shared_ptr<const TStampMask> mask, float x, float y, float width, float height);
  void AddFillCmd(TColor color, float x, float y);
  // Whether the sheet could take a point (the stroke's end kept in
  // reserve, so that a stroke begun can always end), a placement of
  // picture, or a fill, and still be saved and read back whole: commands
  // ask before they change anything. Counted as the sheet will stand with
  // the new item, which drops every item after the current one. The adders
  // themselves never refuse.
  bool CanAddPoint() const;
  bool CanAddStamp2(const TBitmap& picture) const;
  bool CanAddFillCmd() const;
  // Whether picture (null: an empty one) may become the background of the
  // sheet as it stands, with every item it holds.
  bool CanSetBackground(const TBitmap* picture) const;
  // What the items take, as the stroke-file reader counts it (with every
  // item after the current one until a new item drops them).
  const stroke_image::TItemsCost& ItemsCost() const { return FItemsCost; }
  // How many held pictures a placement has compared pixel by pixel so far.
  std::size_t PicturesCompared() const { return FPicturesCompared; }
  // Keeps a copy; the caller keeps its picture. Null gives an empty picture.
  void SetBackground(const TBitmap* picture, int kind, int placement);

  int GetCount() const { return FCount; }
  TVEXAPenData* GotoFirst();
  TVEXAPenData* GetCurrent() const { return FCurrent; }
  TVEXAPenData* GotoPrev();
  TVEXAPenData* GotoNext();
  TVEXAPenData* GotoIndex(int index, bool makeCurrent);
  int GetWidth() const { return FWidth; }
  int GetHeight() const { return FHeight; }

  char FMagic[4] = {'Z', 'U', 'm', 'o'};
  int FFileSize = 0;
  int FCount = 0;
  int FWidth;
  int FHeight;
  TVEXAPenData* FFirst = nullptr;
  TVEXAPenData* FCurrent = nullptr;
  TVEXAPenData* FLast = nullptr;
  TColor FPenColor = 0;
  TColor FStampColor = 255;
  bool FInStroke = false;
  int FBackKind = 0;
  int FBackMode = 0;
  std::unique_ptr<TBitmap> FBackground;

 private:
  void LinkItem(TVEXAPenData* item);
  TStrokeData* StrokeInProgress() const;
  std::shared_ptr<TBitmap> SamePicture(const TBitmap& picture) const;
  mutable std::size_t FPicturesCompared = 0;
  void LinkStamp2(std::shared_ptr<TBitmap> picture, float x, float y, float width, float height);
  // The pictures whose memory a count holds, each once.
  using TCharged = std::unordered_set<const void*>;
  // Whether the items the sheet keeps (through the current one where the
  // new item cuts the rest), the background, and more(the pictures those
  // items hold) fit the budget.
  template <class F>
  bool Fits(bool cuts, F&& more) const;
  static stroke_image::TItemsCost Charge(const TVEXAPenData* item, TCharged& charged);
  void Recount();

  stroke_image::TItemsCost FItemsCost;
  TCharged FCharged;
};

class TPenReplay2 : public TPenReplay {
 public:
  static constexpr std::uint32_t kVersion3 = 0x00010003;
  static constexpr std::uint32_t kAllPermissions = 0xFFFFFFFF;

  TPenReplay2(int width, int height);

  void Clear();
  void Reset(int width, int height);

  // Stroke file operations (StrokeFile.cpp).
  int EstimateFileSize(int step);
  // 0 saved; 1 failed, with errno saying why; kSaveRefused when the file
  // it would write could not be read back whole, before anything is
  // written.
  static constexpr int kSaveRefused = 2;
  int SaveToFile(const std::string& path, int step, const char* author, const char* password);
  int SaveToFileDefault(const std::string& path);
  int LoadFromFile(const std::string& path);

  char FTempPath[1024] = {};
  char FAuthor[256] = {};
  char FPassword[256] = {};
  std::uint32_t FVersion = kVersion3;
  std::uint32_t FPermissions = kAllPermissions;
  std::uint32_t FGridCell = 0;
  std::uint32_t FGridOrigin = 0;
  std::uint32_t FGridCount = 0;

 private:
  void ClearFileFields();
};

// The name FTempPath gives in the documents folder. Reading decodes in
// memory and writes nothing there.
inline constexpr const char* kStrokeTempName = "zUmo%%temp";

#pragma once
// The stroke document: a singly linked list of recorded items (strokes,
// stamps, fills) with a current position that makes it an undo history.
// Links are plain pointers so the window can walk them; every chain is owned
// by whoever holds its first link and is deleted iteratively.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/graphics/Bitmap.h"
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
class TStampData : public TVEXAPenData {
 public:
  TStampData(int x, int y, std::unique_ptr<TBitmap> picture)
      : TVEXAPenData(kStamp), FX(x), FY(y), FPicture(std::move(picture)) {
    FType = kStamp;
  }

  int FX;
  int FY;
  std::unique_ptr<TBitmap> FPicture;
};

// A picture stretched to a rectangle of the paper.
class TStampData2 : public TVEXAPenData {
 public:
  TStampData2(float x, float y, float width, float height, std::unique_ptr<TBitmap> picture)
      : TVEXAPenData(kStamp2), FX(x), FY(y), FWidth(width), FHeight(height),
        FPicture(std::move(picture)) {
    FType = kStamp2;
  }

  float FX;
  float FY;
  float FWidth;
  float FHeight;
  std::unique_ptr<TBitmap> FPicture;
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
  // The adders take ownership of the picture.
  void AddStamp(int x, int y, std::unique_ptr<TBitmap> picture);
  void AddStamp2(std::unique_ptr<TBitmap> picture, float x, float y, float width, float height);
  void AddFillCmd(TColor color, float x, float y);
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

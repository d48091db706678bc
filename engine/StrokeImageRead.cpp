// The reading half of the stroke-file image: a first pass that builds
// nothing and refuses what the budgets do not allow, then a second that
// builds the document through its adders.
#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <istream>
#include <new>
#include <streambuf>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/PenReplay.h"
#include "engine/StrokeImage.h"

namespace stroke_image {
namespace {

// Reads never run past the end; a failed read leaves its target untouched
// and ends the bytes, so no later field is taken from the wrong offset.
class TByteReader {
 public:
  TByteReader(const std::uint8_t* data, std::size_t size) : FData(data), FSize(size) {}
  std::size_t Left() const { return FSize - FPos; }
  bool U32(std::uint32_t& v) {
    if (Short(4)) return false;
    v = 0;
    for (int i = 0; i < 4; ++i) v |= std::uint32_t(FData[FPos + i]) << (8 * i);
    FPos += 4;
    return true;
  }
  bool I32(std::int32_t& v) {
    std::uint32_t u;
    if (!U32(u)) return false;
    v = std::int32_t(u);
    return true;
  }
  bool F32(float& v) {
    std::uint32_t u;
    if (!U32(u)) return false;
    v = std::bit_cast<float>(u);
    return true;
  }
  bool Bytes(void* p, std::size_t n) {
    if (Short(n)) return false;
    std::memcpy(p, FData + FPos, n);
    FPos += n;
    return true;
  }
  // A view of the next n bytes, or null when fewer are left.
  const std::uint8_t* Take(std::size_t n) {
    if (Short(n)) return nullptr;
    const std::uint8_t* p = FData + FPos;
    FPos += n;
    return p;
  }

 private:
  bool Short(std::size_t n) {
    if (Left() >= n) return false;
    FPos = FSize;
    return true;
  }

  const std::uint8_t* FData;
  std::size_t FSize;
  std::size_t FPos = 0;
};

std::uint32_t U32At(const std::uint8_t* p) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= std::uint32_t(p[i]) << (8 * i);
  return v;
}

float FloatAt(const std::uint8_t* p) { return std::bit_cast<float>(U32At(p)); }

// Lets the bitmap class read a BMP straight out of the image bytes.
class TMemoryBuf : public std::streambuf {
 public:
  TMemoryBuf(const std::uint8_t* p, std::size_t n) {
    char* b = const_cast<char*>(reinterpret_cast<const char*>(p));
    setg(b, b, b + n);
  }

 protected:
  pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode) override {
    off_type base = dir == std::ios_base::beg ? 0 : dir == std::ios_base::cur ? gptr() - eback()
                                                                              : egptr() - eback();
    off_type to = base + off;
    if (to < 0 || to > egptr() - eback()) return pos_type(off_type(-1));
    setg(eback(), eback() + to, egptr());
    return pos_type(to);
  }
  pos_type seekpos(pos_type pos, std::ios_base::openmode mode) override {
    return seekoff(off_type(pos), std::ios_base::beg, mode);
  }
};


std::string MiB(std::uint64_t bytes) {
  constexpr std::uint64_t kMiB = std::uint64_t(1) << 20;
  return std::to_string((bytes + kMiB - 1) / kMiB) + " MiB";
}

// The bitmap class names a stream "stream"; the stroke file's own name says
// more to whoever reads the message.
std::string Renamed(const std::string& name, const std::exception& error) {
  std::string what = error.what();
  static const std::string kStream = "stream: ";
  if (what.rfind(kStream, 0) == 0) what.erase(0, kStream.size());
  return name + ": " + what;
}

// What one image's pictures may take together. Each picture stays within
// the picture budget; together they take at most 24 times the image's
// bytes (a mask bit becomes three bytes of pixels), since beyond that a
// picture is one the bytes cannot honestly hold.
class TPictureBudget {
 public:
  static constexpr std::uint64_t kBytesPerImageByte = 24;
  static constexpr std::uint64_t kFloor = std::uint64_t(16) << 20;
  TPictureBudget(const std::string& name, std::size_t imageSize)
      : FName(name), FImageSize(imageSize), FLeft(kBytesPerImageByte * imageSize + kFloor) {}
  std::size_t Left() const { return std::size_t(std::min<std::uint64_t>(FLeft, SIZE_MAX)); }
  // Takes the pixel bytes of a picture of width x height (at most 32 bits
  // each, so the product fits) and returns them.
  std::uint64_t Take(std::uint64_t width, std::uint64_t height) {
    CheckPictureSize(FName, width, height);
    const std::uint64_t bytes = ((width * 3 + 3) & ~std::uint64_t(3)) * height;
    if (bytes > FLeft)
      throw EPictureTooLarge(FName + ": its pictures need " + MiB(FTaken + bytes) + ", more than its image of " +
                             std::to_string(FImageSize) + " bytes can hold");
    FLeft -= bytes;
    FTaken += bytes;
    return bytes;
  }

 private:
  const std::string& FName;
  std::size_t FImageSize;
  std::uint64_t FLeft;
  std::uint64_t FTaken = 0;
};

// The size a BMP's headers claim, read as the bitmap class reads them;
// false when they are too short or malformed to say, and the bitmap class
// then refuses the picture itself.
bool ClaimedSize(const std::uint8_t* p, std::size_t n, std::uint64_t& width, std::uint64_t& height) {
  if (n < 26 || p[0] != 'B' || p[1] != 'M') return false;
  std::int64_t w, h;
  if (U32At(p + 14) == 12) {
    w = p[18] | (p[19] << 8);
    h = p[20] | (p[21] << 8);
  } else {
    w = std::int32_t(U32At(p + 18));
    h = std::int32_t(U32At(p + 22));
  }
  if (w < 0) return false;
  width = std::uint64_t(w);
  height = std::uint64_t(h < 0 ? -h : h);
  return true;
}

// Pictures of one image that are the same bytes are one picture in the
// document. Both readings number them alike: a picture's bytes get the next
// number the first time they come, and later placements find that one.
class TSamePictures {
 public:
  // The number of the picture of these bytes and shape; fresh when new.
  std::size_t Find(std::uint64_t shape, const std::uint8_t* bytes, std::size_t n, bool& fresh) {
    // Placements of one picture mostly follow each other: the picture met
    // last is tried first, by its bytes alone.
    if (FLast < FSeen.size() && Same(FSeen[FLast], shape, bytes, n)) {
      fresh = false;
      return FLast;
    }
    const std::size_t key =
        std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(bytes), n)) ^ shape;
    const auto [first, last] = FByKey.equal_range(key);
    for (auto it = first; it != last; ++it) {
      if (Same(FSeen[it->second], shape, bytes, n)) {
        fresh = false;
        return FLast = it->second;
      }
    }
    FByKey.emplace(key, FSeen.size());
    FSeen.push_back({shape, bytes, n});
    fresh = true;
    return FLast = FSeen.size() - 1;
  }

 private:
  struct TSeen {
    std::uint64_t Shape;
    const std::uint8_t* Bytes;
    std::size_t Size;
  };
  static bool Same(const TSeen& seen, std::uint64_t shape, const std::uint8_t* bytes, std::size_t n) {
    return seen.Shape == shape && seen.Size == n && std::memcmp(seen.Bytes, bytes, n) == 0;
  }
  std::size_t FLast = SIZE_MAX;
  std::unordered_multimap<std::size_t, std::size_t> FByKey;
  std::vector<TSeen> FSeen;
};

std::uint64_t MaskShape(std::uint32_t w8, std::uint32_t h) { return std::uint64_t(w8) << 32 | h; }

// A BMP's bytes say its shape themselves.
constexpr std::uint64_t kBmpShape = 0;

// The first reading of the records: builds nothing, counts what the second
// would build with the costs the document counts, and refuses before any
// of it exists what the budgets do not allow. A stroke item begins where
// the document's AddPoint begins one.
class TTally {
 public:
  TTally(const std::string& name, std::size_t imageSize) : FName(name), FPictures(name, imageSize) {}
  void SetPenColor(TColor) {}
  void SetStampColor(TColor) {}
  void AddPoint(float, float, float radius) {
    if (!FInStroke) {
      FInStroke = true;
      Take(cost::Stroke());
    } else if (radius == 0.0f) {
      FInStroke = false;
    }
    Take(FPoint);
  }
  void AddStamp(int, int, const std::uint8_t* bmp, std::size_t length) {
    Item(cost::Stamp(length));
    bool fresh;
    FSameBmps.Find(kBmpShape, bmp, length, fresh);
    std::uint64_t width, height;
    if (fresh && ClaimedSize(bmp, length, width, height)) {
      FPictures.Take(width, height);
      Take(cost::BmpPicture(width, height));
    }
  }
  void AddStamp2(float, float, float, float, std::uint32_t w8, std::uint32_t h, const std::uint8_t* mask) {
    Item(cost::Stamp(std::uint64_t(w8 / 8) * h));
    bool fresh;
    FSameMasks.Find(MaskShape(w8, h), mask, std::size_t(w8 / 8) * h, fresh);
    if (fresh) {
      FPictures.Take(w8, h);
      Take(cost::Mask(w8, h));
    }
  }
  void AddFillCmd(TColor, float, float) { Item(cost::Fill()); }
  void SetPlacement(std::int32_t, std::int32_t) {}
  void SetBackground(const std::uint8_t* bmp, std::size_t length) {
    std::uint64_t width, height;
    if (ClaimedSize(bmp, length, width, height)) FPictures.Take(width, height);
  }

 private:
  void Item(const TItemsCost& cost) {
    FInStroke = false;
    Take(cost);
  }
  // The image is the reader's to bound, by its size: only memory counts.
  void Take(const TItemsCost& cost) {
    FItems.Memory += cost.Memory;
    if (!WithinBudget(FItems))
      throw EStrokeFileTooLarge(FName + ": its strokes and stamps need more than the " + MiB(kStrokeItemsBudget) +
                                " of memory that the items of a stroke file may take");
  }

  const std::string& FName;
  const TItemsCost FPoint = cost::Point();
  TPictureBudget FPictures;
  TSamePictures FSameBmps, FSameMasks;
  TItemsCost FItems;
  bool FInStroke = false;
};

// The second reading: the document through its adders, each picture made
// once for all its placements.
class TBuilder {
 public:
  TBuilder(TPenReplay2& doc, const std::string& name, std::size_t imageSize)
      : FDoc(doc), FName(name), FPictures(name, imageSize) {}
  void SetPenColor(TColor color) { FDoc.SetPenColor(color); }
  void SetStampColor(TColor color) { FDoc.SetStampColor(color); }
  void AddPoint(float x, float y, float radius) { FDoc.AddPoint(x, y, radius); }
  void AddStamp(int x, int y, const std::uint8_t* bmp, std::size_t length) {
    bool fresh;
    const std::size_t n = FSameBmps.Find(kBmpShape, bmp, length, fresh);
    if (fresh) FBmps.push_back(LoadBmp(bmp, length));
    FDoc.AddStamp(x, y, FBmps.at(n));
  }
  void AddStamp2(float x, float y, float width, float height, std::uint32_t w8, std::uint32_t h,
                 const std::uint8_t* mask) {
    const std::size_t bytes = std::size_t(w8 / 8) * h;
    bool fresh;
    const std::size_t n = FSameMasks.Find(MaskShape(w8, h), mask, bytes, fresh);
    if (fresh) {
      FPictures.Take(w8, h);
      FMasks.push_back(std::make_shared<const TStampMask>(int(w8), int(h), std::vector<std::uint8_t>(mask, mask + bytes)));
    }
    FDoc.AddStamp2Mask(FMasks.at(n), x, y, width, height);
  }
  void AddFillCmd(TColor color, float x, float y) { FDoc.AddFillCmd(color, x, y); }
  void SetPlacement(std::int32_t kind, std::int32_t placement) {
    FDoc.FBackKind = kind;
    FDoc.FBackMode = placement;
  }
  void SetBackground(const std::uint8_t* bmp, std::size_t length) {
    FDoc.FBackground.reset();
    FDoc.FBackground = LoadBmp(bmp, length);
  }

 private:
  std::unique_ptr<TBitmap> LoadBmp(const std::uint8_t* p, std::size_t n);

  TPenReplay2& FDoc;
  const std::string& FName;
  TPictureBudget FPictures;
  // Pictures and masks by the numbers these give.
  TSamePictures FSameBmps, FSameMasks;
  std::vector<std::shared_ptr<TBitmap>> FBmps;
  std::vector<std::shared_ptr<const TStampMask>> FMasks;
};

std::unique_ptr<TBitmap> TBuilder::LoadBmp(const std::uint8_t* p, std::size_t n) {
  TMemoryBuf buf(p, n);
  std::istream in(&buf);
  auto picture = std::make_unique<TBitmap>();
  try {
    picture->LoadFromStream(in, FPictures.Left());
  } catch (const EPictureTooLarge& e) {
    throw EPictureTooLarge(Renamed(FName, e));
  } catch (const EPictureError& e) {
    throw EPictureError(Renamed(FName, e));
  }
  FPictures.Take(std::uint64_t(picture->Width()), std::uint64_t(picture->Height()));
  return picture;
}

// The header fields a reading sets, taken over by the document only once
// its records are known to fit.
struct THeader {
  std::int32_t width, height;
  char author[256], password[256];
  std::uint32_t permissions, gridCell, gridOrigin, gridCount;
  std::int32_t step = 1;

  THeader() = default;
  explicit THeader(const TPenReplay2& doc)
      : width(doc.FWidth), height(doc.FHeight), permissions(doc.FPermissions), gridCell(doc.FGridCell),
        gridOrigin(doc.FGridOrigin), gridCount(doc.FGridCount) {
    std::memcpy(author, doc.FAuthor, sizeof author);
    std::memcpy(password, doc.FPassword, sizeof password);
  }
  void ApplyTo(TPenReplay2& doc) const {
    doc.FWidth = width;
    doc.FHeight = height;
    std::memcpy(doc.FAuthor, author, sizeof author);
    std::memcpy(doc.FPassword, password, sizeof password);
    doc.FPermissions = permissions;
    doc.FGridCell = gridCell;
    doc.FGridOrigin = gridOrigin;
    doc.FGridCount = gridCount;
  }
};

// 1, 2 or 3 for the magic of each version, 0 for none.
int MajorOf(const std::uint8_t* magic) {
  if (std::memcmp(magic, "ZUmo", 4) == 0) return 1;
  if (std::memcmp(magic, "ZUm2", 4) == 0) return 2;
  if (std::memcmp(magic, "ZUm3", 4) == 0) return 3;
  return 0;
}

// Offset of the field after the size field.
std::size_t FieldsAt(int major) { return major == 3 ? 12 : 8; }

// Reads the header fields after the size field. Fields cut off by the end
// of a short image keep their values.
void ReadHeader(TByteReader& r, int major, THeader& h) {
  std::int32_t count = 0;
  r.I32(count);
  r.I32(h.width);
  r.I32(h.height);
  if (major == 1) {
    std::memset(h.author, 0, sizeof(h.author));
    std::memset(h.password, 0, sizeof(h.password));
    h.permissions = TPenReplay2::kAllPermissions;
    h.gridCell = h.gridOrigin = h.gridCount = 0;
    return;
  }
  r.Bytes(h.author, sizeof(h.author));
  r.Bytes(h.password, sizeof(h.password));
  r.U32(h.permissions);
  r.I32(h.step);
  r.U32(h.gridCell);
  if (major == 3) {
    r.U32(h.gridOrigin);
    r.U32(h.gridCount);
  } else {
    h.gridOrigin = h.gridCount = 0;
  }
}

// Each Read* returns false when its record is cut short: reading ends there,
// keeping what the record held before the cut.
template <class Sink>
bool ReadStroke(TByteReader& r, Sink& sink, TColor color, int step) {
  sink.SetPenColor(color);
  std::uint32_t n;
  if (!r.U32(n)) return false;
  // The complete point records there are, all at once (the spare words
  // unread); points before a cut stay like any item before it.
  const bool whole = r.Left() / 16 >= n;
  if (!whole) n = std::uint32_t(r.Left() / 16);
  const std::uint8_t* record = r.Take(std::size_t(n) * 16);
  float qx = 0, qy = 0, qr = 0;
  for (std::uint32_t i = 0; i < n; ++i, record += 16) {
    const float x = FloatAt(record), y = FloatAt(record + 4), radius = FloatAt(record + 8);
    if (step >= 2 && i > 0) {
      const float dx = (x - qx) / float(step), dy = (y - qy) / float(step),
                  dr = (radius - qr) / float(step);
      for (int j = 1; j < step; ++j) sink.AddPoint(qx + j * dx, qy + j * dy, qr + j * dr);
    }
    sink.AddPoint(x, y, radius);
    qx = x, qy = y, qr = radius;
  }
  return whole;
}

template <class Sink>
bool ReadStamp(TByteReader& r, Sink& sink, TColor color) {
  sink.SetStampColor(color);
  std::int32_t x, y;
  std::uint32_t length;
  if (!r.I32(x) || !r.I32(y) || !r.U32(length)) return false;
  const std::uint8_t* bmp = r.Take(length);
  if (!bmp) return false;
  sink.AddStamp(x, y, bmp, length);
  return true;
}

// The mask decides the picture's size: a W8 or H that the bytes left cannot
// back is a cut-short record, never a huge allocation, while a mask that is
// all there for a picture beyond the picture budget is that budget's
// refusal. A W8 that is no multiple of 8 has W8 / 8 mask bytes a row; the
// columns past them stay white.
template <class Sink>
bool ReadStamp2(TByteReader& r, Sink& sink, TColor color) {
  sink.SetStampColor(color);
  float x, y, width, height;
  std::uint32_t w8, h;
  if (!r.F32(x) || !r.F32(y) || !r.F32(width) || !r.F32(height) || !r.U32(w8) || !r.U32(h))
    return false;
  const std::uint64_t rowBytes = w8 / 8;
  if (w8 > INT_MAX || h > INT_MAX) return false;
  if (rowBytes && r.Left() / rowBytes < h) return false;
  // No pixels, but a row no bitmap within the budget can have.
  const std::uint64_t stride = (std::uint64_t(w8) * 3 + 3) & ~std::uint64_t(3);
  if (h == 0 && stride > kPictureBudget) return false;
  sink.AddStamp2(x, y, width, height, w8, h, r.Take(rowBytes * h));
  return true;
}

template <class Sink>
bool ReadFill(TByteReader& r, Sink& sink, TColor color) {
  float x, y;
  if (!r.F32(x) || !r.F32(y)) return false;
  sink.AddFillCmd(color, x, y);
  return true;
}

template <class Sink>
bool ReadBackground(TByteReader& r, Sink& sink) {
  std::int32_t kind, placement;
  if (!r.I32(kind) || !r.I32(placement)) return false;
  sink.SetPlacement(kind, placement);
  std::uint32_t length;
  if (!r.U32(length)) return false;
  const std::uint8_t* bmp = r.Take(length);
  if (!bmp) return false;
  sink.SetBackground(bmp, length);
  return true;
}

template <class Sink>
bool ReadRecord(TByteReader& r, Sink& sink, int step) {
  std::uint32_t type, color;
  if (!r.U32(type) || !r.U32(color)) return false;
  switch (type) {
    case kRecordStroke: return ReadStroke(r, sink, color, step);
    case kRecordStamp: return ReadStamp(r, sink, color);
    case kRecordStamp2: return ReadStamp2(r, sink, color);
    case kRecordFill: return ReadFill(r, sink, color);
    case kRecordBackground: return ReadBackground(r, sink);
    default: return false;
  }
}

template <class Sink>
void ReadRecords(TByteReader r, Sink& sink, int step) {
  while (r.Left() > 0 && ReadRecord(r, sink, step)) {
  }
}

// The first reading of an image of that major version.
void Tally(const std::uint8_t* data, std::size_t size, int major, const std::string& name) {
  TByteReader r(data + FieldsAt(major), size - FieldsAt(major));
  THeader h{};
  ReadHeader(r, major, h);
  TTally tally(name, size);
  ReadRecords(r, tally, std::min(h.step, kMaxStep));
}

}  // namespace

int ReadPrefix(TPenReplay2& doc, const std::uint8_t* data, std::size_t available, std::uint64_t size) {
  if (size < kHeaderSize1 || available < kHeaderSize1) return 3;
  std::memcpy(doc.FMagic, data, 4);
  TByteReader r(data + 4, available - 4);
  const int major = MajorOf(data);
  if (major == 0) return 3;
  if (major == 3) r.U32(doc.FVersion);
  else doc.FVersion = 0x00010000u + std::uint32_t(major);
  if ((doc.FVersion >> 16) != 1) return 5;
  if ((doc.FVersion & 0xFFFF) > 3) return 6;
  std::uint32_t fileSize = std::uint32_t(doc.FFileSize);
  r.U32(fileSize);
  doc.FFileSize = int(fileSize);
  return fileSize == size ? 0 : 2;
}

void CheckImage(const std::uint8_t* data, std::size_t size, const std::string& name) {
  if (size > kStrokeImageBudget)
    throw EStrokeFileTooLarge(name + ": a stroke image of " + std::to_string(size) + " bytes, more than the " +
                              std::to_string(kStrokeImageBudget) + " bytes (" + MiB(kStrokeImageBudget) +
                              ") a stroke image may take");
  const int major = size >= kHeaderSize1 ? MajorOf(data) : 0;
  if (major == 0) return;  // nothing of it is read
  Tally(data, size, major, name);
}

int ReadImage(TPenReplay2& doc, const std::uint8_t* data, std::size_t size, const std::string& name) {
  if (int result = ReadPrefix(doc, data, size, size)) return result;
  const int major = MajorOf(data);
  TByteReader r(data + FieldsAt(major), size - FieldsAt(major));
  THeader h(doc);
  ReadHeader(r, major, h);
  const int step = std::min(h.step, kMaxStep);
  try {
    // Refused here, the document stays as a failed reading leaves it.
    Tally(data, size, major, name);
    h.ApplyTo(doc);
    TBuilder builder(doc, name, size);
    ReadRecords(r, builder, step);
  } catch (const std::bad_alloc&) {
    // Memory for points or pictures ran out: a picture error like any other.
    throw EPictureError(name + ": out of memory for the stroke file's items");
  }
  return 0;
}

}  // namespace stroke_image

#include "engine/StrokeImage.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <new>
#include <cstring>
#include <exception>
#include <istream>
#include <ostream>
#include <streambuf>
#include <string>

#include "engine/PenReplay.h"

namespace stroke_image {
namespace {

class ByteWriter {
 public:
  explicit ByteWriter(std::vector<std::uint8_t>& out) : FOut(out) {}
  void U32(std::uint32_t v) {
    std::uint8_t b[4];
    Put(b, v);
    Bytes(b, 4);
  }
  void I32(std::int32_t v) { U32(std::uint32_t(v)); }
  void F32(float v) { U32(std::bit_cast<std::uint32_t>(v)); }
  void Bytes(const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    FOut.insert(FOut.end(), b, b + n);
  }
  void PatchU32(std::size_t at, std::uint32_t v) { Put(&FOut[at], v); }
  std::size_t Size() const { return FOut.size(); }
  static void Put(std::uint8_t* b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[i] = std::uint8_t(v >> (8 * i));
  }

 private:
  std::vector<std::uint8_t>& FOut;
};

// Lets the bitmap class write a BMP straight onto the end of the image.
class AppendBuf : public std::streambuf {
 public:
  explicit AppendBuf(std::vector<std::uint8_t>& out) : FOut(out) {}

 protected:
  // The BMP comes in whole rows; copied as bytes of the vector's own type
  // they go in one move instead of one converted byte at a time.
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    const auto* b = reinterpret_cast<const std::uint8_t*>(s);
    FOut.insert(FOut.end(), b, b + n);
    return n;
  }
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) FOut.push_back(std::uint8_t(c));
    return traits_type::not_eof(c);
  }

 private:
  std::vector<std::uint8_t>& FOut;
};

// Reads never run past the end; a failed read leaves its target untouched
// and ends the bytes, so no later field is taken from the wrong offset.
class ByteReader {
 public:
  ByteReader(const std::uint8_t* data, std::size_t size) : FData(data), FSize(size) {}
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
class MemoryBuf : public std::streambuf {
 public:
  MemoryBuf(const std::uint8_t* p, std::size_t n) {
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

// ---- writing ----

void WriteBmp(std::vector<std::uint8_t>& image, const TBitmap* picture) {
  TBitmap empty;
  const TBitmap& bmp = picture ? *picture : empty;
  ByteWriter(image).U32(std::uint32_t(bmp.StreamSize()));
  AppendBuf buf(image);
  std::ostream out(&buf);
  bmp.SaveToStream(out);
}

void WriteStroke(ByteWriter& w, const TStrokeData& stroke, int step) {
  const std::size_t countAt = w.Size();
  w.U32(std::uint32_t(stroke.FPointCount));
  std::uint32_t kept = 0;
  int i = 0;
  std::uint8_t record[16] = {};  // the spare word stays 0
  for (const TPenReplayPoint* p = stroke.FFirstPoint; p; p = p->FNext, ++i) {
    if (i % step != 0 && p->FNext) continue;
    ByteWriter::Put(record, std::bit_cast<std::uint32_t>(p->FX));
    ByteWriter::Put(record + 4, std::bit_cast<std::uint32_t>(p->FY));
    ByteWriter::Put(record + 8, std::bit_cast<std::uint32_t>(p->FRadius));
    w.Bytes(record, sizeof record);
    ++kept;
  }
  w.PatchU32(countAt, kept);
}

// Bit k of byte j of a row stands for column 8j + k; 1 = not pure white.
void WriteMask(ByteWriter& w, const TBitmap* picture) {
  const int width = picture ? picture->Width() : 0;
  const int height = picture ? picture->Height() : 0;
  const int w8 = (width + 7) / 8 * 8;
  w.U32(std::uint32_t(w8));
  w.U32(std::uint32_t(height));
  std::vector<std::uint8_t> row(std::size_t(w8 / 8));
  for (int y = 0; !row.empty() && y < height; ++y) {
    std::fill(row.begin(), row.end(), 0);
    const std::uint8_t* px = picture->ScanLine(y);
    for (int x = 0; x < width; ++x, px += 3) {
      if (px[0] != 255 || px[1] != 255 || px[2] != 255) row[x / 8] |= std::uint8_t(1u << (x % 8));
    }
    w.Bytes(row.data(), row.size());
  }
}

void WriteItem(std::vector<std::uint8_t>& image, const TVEXAPenData* item, int step) {
  ByteWriter w(image);
  // The kind that built the item, so the record always matches its fields.
  w.U32(std::uint32_t(item->Kind()));
  w.U32(item->FColor);
  switch (item->Kind()) {
    case TVEXAPenData::kStroke:
      WriteStroke(w, *static_cast<const TStrokeData*>(item), step);
      break;
    case TVEXAPenData::kStamp: {
      const auto& stamp = *static_cast<const TStampData*>(item);
      w.I32(stamp.FX);
      w.I32(stamp.FY);
      WriteBmp(image, stamp.FPicture.get());
      break;
    }
    case TVEXAPenData::kStamp2: {
      const auto& stamp = *static_cast<const TStampData2*>(item);
      w.F32(stamp.FX);
      w.F32(stamp.FY);
      w.F32(stamp.FWidth);
      w.F32(stamp.FHeight);
      WriteMask(w, stamp.FPicture.get());
      break;
    }
    case TVEXAPenData::kFill: {
      const auto& fill = *static_cast<const TFillCmdData*>(item);
      w.F32(fill.FX);
      w.F32(fill.FY);
      break;
    }
  }
}

void WriteHeader(ByteWriter& w, const TPenReplay2& doc, int step) {
  w.Bytes(doc.FMagic, 4);
  w.U32(doc.FVersion);
  w.I32(doc.FFileSize);
  w.I32(doc.FCount);
  w.I32(doc.FWidth);
  w.I32(doc.FHeight);
  w.Bytes(doc.FAuthor, sizeof(doc.FAuthor));
  w.Bytes(doc.FPassword, sizeof(doc.FPassword));
  w.U32(doc.FPermissions);
  w.I32(step);
  w.U32(doc.FGridCell);
  w.U32(doc.FGridOrigin);
  w.U32(doc.FGridCount);
}

// ---- reading ----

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
class PictureBudget {
 public:
  static constexpr std::uint64_t kBytesPerImageByte = 24;
  static constexpr std::uint64_t kFloor = std::uint64_t(16) << 20;
  PictureBudget(const std::string& name, std::size_t imageSize)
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

// Bytes each item takes in the document, as its adders allocate it: points
// from the point pool, items and a stamp's bitmap object from the heap with
// its bookkeeping. A stamp's pixels count as well: each stays within the
// picture budget, but a small sealed file can hold many of them.
constexpr std::size_t kHeapOverhead = 16;
constexpr std::size_t kPointBytes = sizeof(TPenReplayPoint);
constexpr std::size_t kStrokeBytes = sizeof(TStrokeData) + kHeapOverhead;
constexpr std::size_t kStampBytes =
    std::max(sizeof(TStampData), sizeof(TStampData2)) + sizeof(TBitmap) + 2 * kHeapOverhead;
constexpr std::size_t kFillBytes = sizeof(TFillCmdData) + kHeapOverhead;

// The first reading of the records: builds nothing, counts what the second
// would build, and refuses before any of it exists what the budgets do not
// allow. A stroke item begins where the document's AddPoint begins one.
class TTally {
 public:
  TTally(const std::string& name, std::size_t imageSize) : FName(name), FPictures(name, imageSize) {}
  void SetPenColor(TColor) {}
  void SetStampColor(TColor) {}
  void AddPoint(float, float, float radius) {
    if (!FInStroke) {
      FInStroke = true;
      Take(kStrokeBytes);
    } else if (radius == 0.0f) {
      FInStroke = false;
    }
    Take(kPointBytes);
  }
  void AddStamp(int, int, const std::uint8_t* bmp, std::size_t length) {
    Item(kStampBytes);
    std::uint64_t width, height;
    if (ClaimedSize(bmp, length, width, height)) Take(FPictures.Take(width, height));
  }
  void AddStamp2(float, float, float, float, std::uint32_t w8, std::uint32_t h, const std::uint8_t*) {
    Item(kStampBytes);
    Take(FPictures.Take(w8, h));
  }
  void AddFillCmd(TColor, float, float) { Item(kFillBytes); }
  void SetPlacement(std::int32_t, std::int32_t) {}
  void SetBackground(const std::uint8_t* bmp, std::size_t length) {
    std::uint64_t width, height;
    if (ClaimedSize(bmp, length, width, height)) FPictures.Take(width, height);
  }

 private:
  void Item(std::size_t bytes) {
    FInStroke = false;
    Take(bytes);
  }
  void Take(std::uint64_t bytes) {
    FItems += bytes;
    if (FItems > kStrokeItemsBudget)
      throw EStrokeFileTooLarge(FName + ": its strokes and stamps need more than the " + MiB(kStrokeItemsBudget) +
                                " of memory that the items of a stroke file may take");
  }

  const std::string& FName;
  PictureBudget FPictures;
  std::uint64_t FItems = 0;
  bool FInStroke = false;
};

// The second reading: the document through its adders.
class TBuilder {
 public:
  TBuilder(TPenReplay2& doc, const std::string& name, std::size_t imageSize)
      : FDoc(doc), FName(name), FPictures(name, imageSize) {}
  void SetPenColor(TColor color) { FDoc.SetPenColor(color); }
  void SetStampColor(TColor color) { FDoc.SetStampColor(color); }
  void AddPoint(float x, float y, float radius) { FDoc.AddPoint(x, y, radius); }
  void AddStamp(int x, int y, const std::uint8_t* bmp, std::size_t length) {
    FDoc.AddStamp(x, y, LoadBmp(bmp, length));
  }
  void AddStamp2(float x, float y, float width, float height, std::uint32_t w8, std::uint32_t h,
                 const std::uint8_t* mask);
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
  PictureBudget FPictures;
};

std::unique_ptr<TBitmap> TBuilder::LoadBmp(const std::uint8_t* p, std::size_t n) {
  MemoryBuf buf(p, n);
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

// Bit k of byte j of a row stands for column 8j + k; 1 = ink, red on white.
void TBuilder::AddStamp2(float x, float y, float width, float height, std::uint32_t w8, std::uint32_t h,
                         const std::uint8_t* mask) {
  FPictures.Take(w8, h);
  auto picture = std::make_unique<TBitmap>(int(w8), int(h));
  const std::uint32_t rowBytes = w8 / 8, masked = rowBytes * 8;
  for (std::uint32_t row = 0; rowBytes && row < h; ++row) {
    std::uint8_t* px = picture->ScanLine(int(row));
    const std::uint8_t* bits = mask + std::size_t(row) * rowBytes;
    for (std::uint32_t col = 0; col < masked; ++col, px += 3) {
      const bool ink = (bits[col / 8] >> (col % 8)) & 1;
      px[0] = ink ? 0 : 255;
      px[1] = ink ? 0 : 255;
      px[2] = 255;
    }
  }
  FDoc.AddStamp2(std::move(picture), x, y, width, height);
}

// The header fields a reading sets, taken over by the document only once
// its records are known to fit.
struct Header {
  std::int32_t width, height;
  char author[256], password[256];
  std::uint32_t permissions, gridCell, gridOrigin, gridCount;
  std::int32_t step = 1;

  explicit Header(const TPenReplay2& doc)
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
void ReadHeader(ByteReader& r, int major, Header& h) {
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
bool ReadStroke(ByteReader& r, Sink& sink, TColor color, int step) {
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
bool ReadStamp(ByteReader& r, Sink& sink, TColor color) {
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
bool ReadStamp2(ByteReader& r, Sink& sink, TColor color) {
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
bool ReadFill(ByteReader& r, Sink& sink, TColor color) {
  float x, y;
  if (!r.F32(x) || !r.F32(y)) return false;
  sink.AddFillCmd(color, x, y);
  return true;
}

template <class Sink>
bool ReadBackground(ByteReader& r, Sink& sink) {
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
bool ReadRecord(ByteReader& r, Sink& sink, int step) {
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
void ReadRecords(ByteReader r, Sink& sink, int step) {
  while (r.Left() > 0 && ReadRecord(r, sink, step)) {
  }
}

std::int64_t BmpSize(const TBitmap* picture) {
  return std::int64_t(picture ? picture->StreamSize() : TBitmap().StreamSize());
}

}  // namespace

int KeptPointCount(int pointCount, int step) {
  if (pointCount <= 0) return 0;
  if (step < 1) step = 1;
  // Multiples of step below pointCount, plus the last point when it is none.
  const int multiples = (pointCount - 1) / step + 1;
  return multiples + ((pointCount - 1) % step != 0 ? 1 : 0);
}

std::int64_t ImageSize(const TPenReplay2& doc, int step, std::int64_t (*pictureSize)(const TBitmap*)) {
  std::int64_t size = kHeaderSize3;
  for (const TVEXAPenData* item = doc.FCurrent ? doc.FFirst : nullptr; item; item = item->FNext) {
    size += 8;
    switch (item->Kind()) {
      case TVEXAPenData::kStroke:
        size += 4 + 16 * std::int64_t(KeptPointCount(static_cast<const TStrokeData*>(item)->FPointCount, step));
        break;
      case TVEXAPenData::kStamp:
        size += 12 + pictureSize(static_cast<const TStampData*>(item)->FPicture.get());
        break;
      case TVEXAPenData::kStamp2: {
        const TBitmap* p = static_cast<const TStampData2*>(item)->FPicture.get();
        size += 24 + (p ? std::int64_t(p->Height()) * ((p->Width() + 7) / 8) : 0);
        break;
      }
      case TVEXAPenData::kFill:
        size += 8;
        break;
    }
    if (item == doc.FCurrent) break;
  }
  if (doc.FBackground) size += 20 + pictureSize(doc.FBackground.get());
  return size;
}

std::vector<std::uint8_t> BuildImage(TPenReplay2& doc, int step) {
  std::vector<std::uint8_t> image;
  BuildImage(doc, step, image);
  return image;
}

void BuildImage(TPenReplay2& doc, int step, std::vector<std::uint8_t>& image) {
  if (step < 1) step = 1;
  std::memcpy(doc.FMagic, "ZUm3", 4);
  doc.FVersion = TPenReplay2::kVersion3;
  image.clear();
  // Exact unless a stroke's count is off, so it is built in one allocation.
  image.reserve(std::size_t(ImageSize(doc, step, BmpSize)));
  ByteWriter w(image);
  WriteHeader(w, doc, step);
  if (doc.FCurrent) {
    for (const TVEXAPenData* item = doc.FFirst; item; item = item->FNext) {
      WriteItem(image, item, step);
      if (item == doc.FCurrent) break;
    }
  }
  if (doc.FBackground) {
    w.U32(kRecordBackground);
    w.U32(kRecordBackground);
    w.I32(doc.FBackKind);
    w.I32(doc.FBackMode);
    WriteBmp(image, doc.FBackground.get());
  }
  doc.FFileSize = int(image.size());
  w.PatchU32(8, std::uint32_t(image.size()));
}

int ReadPrefix(TPenReplay2& doc, const std::uint8_t* data, std::size_t available, std::uint64_t size) {
  if (size < kHeaderSize1 || available < kHeaderSize1) return 3;
  std::memcpy(doc.FMagic, data, 4);
  ByteReader r(data + 4, available - 4);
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

int ReadImage(TPenReplay2& doc, const std::uint8_t* data, std::size_t size, const std::string& name) {
  if (int result = ReadPrefix(doc, data, size, size)) return result;
  const int major = MajorOf(data);
  ByteReader r(data + FieldsAt(major), size - FieldsAt(major));
  Header h(doc);
  ReadHeader(r, major, h);
  const int step = std::min(h.step, kMaxStep);
  // Refused here, the document stays as a failed reading leaves it.
  TTally tally(name, size);
  ReadRecords(r, tally, step);
  h.ApplyTo(doc);
  TBuilder builder(doc, name, size);
  try {
    ReadRecords(r, builder, step);
  } catch (const std::bad_alloc&) {
    // Memory for points or pictures ran out: a picture error like any other.
    throw EPictureError(name + ": out of memory for the stroke file's items");
  }
  return 0;
}

}  // namespace stroke_image

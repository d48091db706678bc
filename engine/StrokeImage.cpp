// The writing half of the stroke-file image (StrokeImageRead.cpp reads).
#include "engine/StrokeImage.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <ostream>
#include <streambuf>

#include "engine/PenReplay.h"

namespace stroke_image {
namespace {

// Appends n bytes: a field or a point record as it comes, a picture's rows
// or mask in one copy, where the buffer's allocator would copy them one by
// one.
void Append(TImageBytes& out, const void* p, std::size_t n) {
  const auto* b = static_cast<const std::uint8_t*>(p);
  if (n < 256) {
    out.insert(out.end(), b, b + n);
    return;
  }
  const std::size_t at = out.size();
  out.resize(at + n);
  std::memcpy(out.data() + at, b, n);
}

class TByteWriter {
 public:
  explicit TByteWriter(TImageBytes& out) : FOut(out) {}
  void U32(std::uint32_t v) {
    std::uint8_t b[4];
    Put(b, v);
    Bytes(b, 4);
  }
  void I32(std::int32_t v) { U32(std::uint32_t(v)); }
  void F32(float v) { U32(std::bit_cast<std::uint32_t>(v)); }
  void Bytes(const void* p, std::size_t n) { Append(FOut, p, n); }
  void PatchU32(std::size_t at, std::uint32_t v) { Put(&FOut[at], v); }
  std::size_t Size() const { return FOut.size(); }
  static void Put(std::uint8_t* b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[i] = std::uint8_t(v >> (8 * i));
  }

 private:
  TImageBytes& FOut;
};

// Lets the bitmap class write a BMP straight onto the end of the image.
class TAppendBuf : public std::streambuf {
 public:
  explicit TAppendBuf(TImageBytes& out) : FOut(out) {}

 protected:
  // The BMP comes in whole rows, each in one copy.
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    Append(FOut, s, std::size_t(n));
    return n;
  }
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) FOut.push_back(std::uint8_t(c));
    return traits_type::not_eof(c);
  }

 private:
  TImageBytes& FOut;
};

// ---- writing ----

// The masks of the pictures written so far into one image, each made once
// for all the picture's placements.
using TPictureMasks = std::unordered_map<const TBitmap*, std::vector<std::uint8_t>>;

void WriteBmp(TImageBytes& image, const TBitmap* picture) {
  TBitmap empty;
  const TBitmap& bmp = picture ? *picture : empty;
  TByteWriter(image).U32(std::uint32_t(bmp.StreamSize()));
  TAppendBuf buf(image);
  std::ostream out(&buf);
  bmp.SaveToStream(out);
}

void WriteStroke(TByteWriter& w, const TStrokeData& stroke, int step) {
  const std::size_t countAt = w.Size();
  w.U32(std::uint32_t(stroke.FPointCount));
  std::uint32_t kept = 0;
  int i = 0;
  std::uint8_t record[16] = {};  // the spare word stays 0
  for (const TPenReplayPoint* p = stroke.FFirstPoint; p; p = p->FNext, ++i) {
    if (i % step != 0 && p->FNext) continue;
    TByteWriter::Put(record, std::bit_cast<std::uint32_t>(p->FX));
    TByteWriter::Put(record + 4, std::bit_cast<std::uint32_t>(p->FY));
    TByteWriter::Put(record + 8, std::bit_cast<std::uint32_t>(p->FRadius));
    w.Bytes(record, sizeof record);
    ++kept;
  }
  w.PatchU32(countAt, kept);
}

// One row of a picture's mask: bit k of byte j for column 8j + k, 1 where
// the pixel is not pure white. Eight white pixels are 24 bytes of 255,
// tested three words at a time: a stamp is mostly paper.
void MaskRow(const std::uint8_t* px, int width, std::uint8_t* row) {
  constexpr std::uint64_t kWhite = ~std::uint64_t(0);
  int x = 0;
  for (; x + 8 <= width; x += 8, px += 24) {
    std::uint64_t words[3];
    std::memcpy(words, px, sizeof words);
    if ((words[0] & words[1] & words[2]) == kWhite) continue;
    std::uint8_t bits = 0;
    for (int k = 0; k < 8; ++k)
      if (px[3 * k] != 255 || px[3 * k + 1] != 255 || px[3 * k + 2] != 255) bits |= std::uint8_t(1u << k);
    row[x / 8] = bits;
  }
  for (; x < width; ++x, px += 3)
    if (px[0] != 255 || px[1] != 255 || px[2] != 255) row[x / 8] |= std::uint8_t(1u << (x % 8));
}

// The mask of a picture w8 pixels wide (a whole number of bytes a row) and
// height high, its rows one after another.
std::vector<std::uint8_t> MaskOf(const TBitmap& picture, int w8, int height) {
  const std::size_t rowBytes = std::size_t(w8 / 8);
  std::vector<std::uint8_t> mask(rowBytes * std::size_t(height));  // zeros: white
  for (int y = 0; rowBytes && y < height; ++y) MaskRow(picture.ScanLine(y), picture.Width(), &mask[y * rowBytes]);
  return mask;
}

// A mask read from a file goes out as it came, its rows padded to whole
// bytes of its width.
void WriteMask(TByteWriter& w, const TStampData2& stamp, TPictureMasks& masks) {
  const TBitmap* picture = stamp.FPicture.get();
  const TStampMask* mask = picture ? nullptr : stamp.FMask.get();
  const int width = stamp.PictureWidth(), height = stamp.PictureHeight();
  const int w8 = (width + 7) / 8 * 8;
  w.U32(std::uint32_t(w8));
  w.U32(std::uint32_t(height));
  const std::size_t rowBytes = std::size_t(w8 / 8);
  if (mask && mask->RowBytes() == rowBytes) {
    // Its rows follow each other without padding.
    if (rowBytes) w.Bytes(mask->Row(0), rowBytes * std::size_t(height));
  } else if (mask) {
    const std::vector<std::uint8_t> white(rowBytes - mask->RowBytes());
    for (int y = 0; y < height; ++y) {
      w.Bytes(mask->Row(y), mask->RowBytes());
      w.Bytes(white.data(), white.size());
    }
  } else if (picture) {
    auto it = masks.find(picture);
    if (it == masks.end()) it = masks.emplace(picture, MaskOf(*picture, w8, height)).first;
    w.Bytes(it->second.data(), it->second.size());
  }
}

void WriteItem(TImageBytes& image, const TVEXAPenData* item, int step, TPictureMasks& masks) {
  TByteWriter w(image);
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
      WriteMask(w, stamp, masks);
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

void WriteHeader(TByteWriter& w, const TPenReplay2& doc, int step) {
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
        const auto* s = static_cast<const TStampData2*>(item);
        size += 24 + std::int64_t(s->PictureHeight()) * ((s->PictureWidth() + 7) / 8);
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
  TImageBytes image;
  BuildImage(doc, step, image);
  return std::vector<std::uint8_t>(image.begin(), image.end());
}

void BuildImage(TPenReplay2& doc, int step, TImageBytes& image) {
  if (step < 1) step = 1;
  std::memcpy(doc.FMagic, "ZUm3", 4);
  doc.FVersion = TPenReplay2::kVersion3;
  image.clear();
  // Exact unless a stroke's count is off, so it is built in one allocation.
  image.reserve(std::size_t(ImageSize(doc, step, BmpSize)));
  TByteWriter w(image);
  WriteHeader(w, doc, step);
  if (doc.FCurrent) {
    TPictureMasks masks;
    for (const TVEXAPenData* item = doc.FFirst; item; item = item->FNext) {
      WriteItem(image, item, step, masks);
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

}  // namespace stroke_image

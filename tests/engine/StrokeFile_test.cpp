#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "engine/CodecLibrary.h"
#include "engine/PenReplay.h"
#include "engine/StrokeFile.h"
#include "engine/StrokeImage.h"
#include "platform/graphics/Canvas.h"
#include "platform/shell/ProcessSignals.h"
#include "tests/support/HostileFiles.h"
#include "tests/support/OrdinaryUser.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestFolder.h"

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

namespace {

// ---- hand-built images ----

class Image {
 public:
  Image& Magic(const char* m) { return Raw(m, 4); }
  Image& U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) FBytes.push_back(std::uint8_t(v >> (8 * i)));
    return *this;
  }
  Image& F32(float v) { return U32(std::bit_cast<std::uint32_t>(v)); }
  Image& Raw(const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    FBytes.insert(FBytes.end(), b, b + n);
    return *this;
  }
  Image& Text256(const char* s) {
    char field[256] = {};
    std::strncpy(field, s, 255);
    return Raw(field, 256);
  }
  Image& Point(float x, float y, float r) { return F32(x).F32(y).F32(r).U32(0xDEADBEEF); }
  // Sets the size field (at 4 for versions 1 and 2, 8 for version 3).
  Bytes Done(std::size_t sizeAt, std::int64_t extra = 0) {
    Bytes b = FBytes;
    const auto size = std::uint32_t(std::int64_t(b.size()) - extra);
    for (int i = 0; i < 4; ++i) b[sizeAt + i] = std::uint8_t(size >> (8 * i));
    return b;
  }

 private:
  Bytes FBytes;
};

Image Header1(int w = 640, int h = 480) {
  Image i;
  i.Magic("ZUmo").U32(0).U32(77).U32(w).U32(h);
  return i;
}

Image Header2(int step = 1) {
  Image i;
  i.Magic("ZUm2").U32(0).U32(3).U32(800).U32(600).Text256("old author").Text256("old pw");
  i.U32(0xFFFFFFFD).U32(step).U32(0x00200010);
  return i;
}

Image Header3(std::uint32_t version = 0x00010003, int step = 1) {
  Image i;
  i.Magic("ZUm3").U32(version).U32(0).U32(9).U32(1024).U32(718).Text256("me").Text256("pw");
  i.U32(0xFFFFFFFE).U32(step).U32(0x00300020).U32(0x00050004).U32(0x00070006);
  return i;
}

constexpr std::size_t kSize12 = 4;
constexpr std::size_t kSize3 = 8;

int Read(TPenReplay2& doc, const Bytes& b) { return stroke_image::ReadImage(doc, b.data(), b.size()); }

std::uint32_t U32At(const Bytes& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= std::uint32_t(b[at + i]) << (8 * i);
  return v;
}
float F32At(const Bytes& b, std::size_t at) { return std::bit_cast<float>(U32At(b, at)); }

std::vector<TVEXAPenData*> Items(TPenReplay& doc) {
  std::vector<TVEXAPenData*> items;
  for (TVEXAPenData* p = doc.FFirst; p; p = p->FNext) items.push_back(p);
  return items;
}

std::vector<TPenReplayPoint> Points(TVEXAPenData* item) {
  std::vector<TPenReplayPoint> out;
  auto* stroke = static_cast<TStrokeData*>(item);
  for (TPenReplayPoint* p = stroke->FFirstPoint; p; p = p->FNext) out.push_back(*p);
  return out;
}

void AddStroke(TPenReplay& doc, int n, float x0 = 0) {
  for (int i = 0; i < n; ++i) doc.AddPoint(x0 + float(i), float(2 * i), i + 1 == n ? 0.0f : float(i + 1));
}

std::unique_ptr<TBitmap> Picture(int w, int h, std::uint32_t seed = 1) {
  auto p = std::make_unique<TBitmap>(w, h);
  std::mt19937 rng(seed);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p->SetPixel(x, y, rng() & 0xFFFFFF);
  return p;
}

Bytes BmpOf(const TBitmap& picture) {
  std::ostringstream out(std::ios::binary);
  picture.SaveToStream(out);
  const std::string s = out.str();
  return Bytes(s.begin(), s.end());
}

// ---- the written image ----

TEST(StrokeImageWrite, HeaderOfVersion3) {
  TPenReplay2 doc(1024, 718);
  doc.FPermissions = 0xFFFFFFFE;
  doc.FGridCell = 0x00400040;
  doc.FGridOrigin = 0x00100008;
  doc.FGridCount = 0x00060005;
  std::strcpy(doc.FAuthor, "author");
  std::strcpy(doc.FPassword, "p4ss");
  doc.FVersion = 0x00010001;
  const Bytes b = stroke_image::BuildImage(doc, 3);
  ASSERT_EQ(b.size(), 556u);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "ZUm3");
  EXPECT_EQ(std::string(doc.FMagic, 4), "ZUm3");
  EXPECT_EQ(doc.FVersion, 0x00010003u);
  EXPECT_EQ(doc.FFileSize, 556);
  const struct {
    std::size_t at;
    std::uint32_t value;
  } fields[] = {{4, 0x00010003}, {8, 556},         {12, 0},         {16, 1024},       {20, 718},
                {536, 0xFFFFFFFE}, {540, 3},       {544, 0x00400040}, {548, 0x00100008}, {552, 0x00060005}};
  for (const auto& f : fields) EXPECT_EQ(U32At(b, f.at), f.value) << "offset " << f.at;
  EXPECT_STREQ(reinterpret_cast<const char*>(&b[24]), "author");
  EXPECT_STREQ(reinterpret_cast<const char*>(&b[280]), "p4ss");
  EXPECT_EQ(b[24 + 255], 0);
}

TEST(StrokeImageWrite, ItemsAfterTheCurrentOneAreCountedButNotWritten) {
  TPenReplay2 doc(1024, 718);
  doc.AddFillCmd(0x112233, 1.5f, 2.5f);
  doc.AddFillCmd(0x445566, 3, 4);
  doc.AddFillCmd(0x778899, 5, 6);
  doc.GotoPrev();
  doc.GotoPrev();
  const Bytes b = stroke_image::BuildImage(doc, 1);
  ASSERT_EQ(b.size(), 556u + 16);
  EXPECT_EQ(U32At(b, 12), 3u);
  EXPECT_EQ(U32At(b, 556), 3u);
  EXPECT_EQ(U32At(b, 560), 0x112233u);
  EXPECT_EQ(F32At(b, 564), 1.5f);
  EXPECT_EQ(F32At(b, 568), 2.5f);

  doc.GotoPrev();  // no current item: only the header
  EXPECT_EQ(stroke_image::BuildImage(doc, 1).size(), 556u);
}

TEST(StrokeImageWrite, StrokeKeepsEveryStepthPointAndTheLast) {
  struct Case {
    int points, step;
    std::vector<int> kept;
  } cases[] = {
      {10, 4, {0, 4, 8, 9}}, {10, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}, {9, 4, {0, 4, 8}},
      {1, 3, {0}},           {2, 4, {0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.points << " points, step " << c.step);
    TPenReplay2 doc(1024, 718);
    doc.SetPenColor(0x00ABCDEF);
    AddStroke(doc, c.points);
    const Bytes b = stroke_image::BuildImage(doc, c.step);
    ASSERT_EQ(b.size(), 556 + 12 + 16 * c.kept.size());
    EXPECT_EQ(U32At(b, 556), 0u);
    EXPECT_EQ(U32At(b, 560), 0x00ABCDEFu);
    EXPECT_EQ(U32At(b, 564), c.kept.size());
    EXPECT_EQ(stroke_image::KeptPointCount(c.points, c.step), int(c.kept.size()));
    for (std::size_t k = 0; k < c.kept.size(); ++k) {
      const std::size_t at = 568 + 16 * k;
      const int i = c.kept[k];
      EXPECT_EQ(F32At(b, at), float(i));
      EXPECT_EQ(F32At(b, at + 4), float(2 * i));
      EXPECT_EQ(F32At(b, at + 8), i + 1 == c.points ? 0.0f : float(i + 1));
      EXPECT_EQ(U32At(b, at + 12), 0u) << "spare word";
    }
  }
}

TEST(StrokeImageWrite, MaskedStampIsAMaskRoundedUpToBytes) {
  TPenReplay2 doc(1024, 718);
  doc.SetStampColor(0x0000FF);
  auto picture = std::make_unique<TBitmap>(50, 3);  // white
  picture->SetPixel(0, 0, 0x000000);
  picture->SetPixel(9, 0, 0xFEFFFF);   // not pure white
  picture->SetPixel(49, 2, 0x00FF00);
  doc.AddStamp2(std::move(picture), 10.5f, 20.5f, 100, 6);
  const Bytes b = stroke_image::BuildImage(doc, 1);
  ASSERT_EQ(b.size(), 556 + 8 + 24 + 7u * 3);
  EXPECT_EQ(U32At(b, 556), 2u);
  EXPECT_EQ(U32At(b, 560), 0x0000FFu);
  EXPECT_EQ(F32At(b, 564), 10.5f);
  EXPECT_EQ(F32At(b, 568), 20.5f);
  EXPECT_EQ(F32At(b, 572), 100.0f);
  EXPECT_EQ(F32At(b, 576), 6.0f);
  EXPECT_EQ(U32At(b, 580), 56u);
  EXPECT_EQ(U32At(b, 584), 3u);
  const Bytes mask(b.begin() + 588, b.end());
  const Bytes expect = {0x01, 0x02, 0, 0, 0, 0, 0,  // row 0: columns 0 and 9
                        0,    0,    0, 0, 0, 0, 0,  // row 1
                        0,    0,    0, 0, 0, 0, 0x02};  // row 2: column 49
  EXPECT_EQ(mask, expect);
}

TEST(StrokeImageWrite, StampAndBackgroundCarryWholeBmpFiles) {
  TPenReplay2 doc(1024, 718);
  doc.SetStampColor(0x010203);
  auto stamp = Picture(5, 4, 7);
  const Bytes stampBmp = BmpOf(*stamp);
  doc.AddStamp(-7, 12, std::move(stamp));
  auto background = Picture(9, 3, 8);
  doc.SetBackground(background.get(), 2, 3);
  const Bytes backBmp = BmpOf(*background);
  const Bytes b = stroke_image::BuildImage(doc, 1);

  std::size_t at = 556;
  EXPECT_EQ(U32At(b, at), 1u);
  EXPECT_EQ(U32At(b, at + 4), 0x010203u);
  EXPECT_EQ(std::int32_t(U32At(b, at + 8)), -7);
  EXPECT_EQ(U32At(b, at + 12), 12u);
  ASSERT_EQ(U32At(b, at + 16), stampBmp.size());
  EXPECT_EQ(Bytes(b.begin() + at + 20, b.begin() + at + 20 + stampBmp.size()), stampBmp);
  at += 20 + stampBmp.size();
  EXPECT_EQ(U32At(b, at), 5u);
  EXPECT_EQ(U32At(b, at + 4), 5u);
  EXPECT_EQ(U32At(b, at + 8), 2u);
  EXPECT_EQ(U32At(b, at + 12), 3u);
  ASSERT_EQ(U32At(b, at + 16), backBmp.size());
  EXPECT_EQ(Bytes(b.begin() + at + 20, b.end()), backBmp);
  EXPECT_EQ(U32At(b, 8), b.size());
}

TEST(StrokeImageWrite, BackgroundRecordIsWrittenWithoutItemsAndWhenEmpty) {
  TPenReplay2 doc(1024, 718);
  doc.AddFillCmd(0, 1, 1);
  doc.GotoPrev();
  doc.SetBackground(nullptr, 0, 0);
  const Bytes b = stroke_image::BuildImage(doc, 1);
  ASSERT_GT(b.size(), 556u + 20);
  EXPECT_EQ(U32At(b, 556), 5u);
  EXPECT_EQ(U32At(b, 564), 0u);
  EXPECT_EQ(U32At(b, 572), b.size() - 576);
}

TEST(StrokeFileEstimate, CountsPicturesAtThreeBytesAPixel) {
  TPenReplay2 doc(1024, 718);
  EXPECT_EQ(doc.EstimateFileSize(1), 556);
  TBitmap background(1024, 718);
  doc.SetBackground(&background, 2, 0);
  EXPECT_EQ(doc.EstimateFileSize(1), 556 + 20 + 3 * 1024 * 718);
  EXPECT_EQ(doc.FFileSize, 556 + 20 + 3 * 1024 * 718);

  TPenReplay2 items(1024, 718);
  AddStroke(items, 10);
  items.AddStamp(0, 0, std::make_unique<TBitmap>(4, 5));
  items.AddStamp2(std::make_unique<TBitmap>(50, 3), 0, 0, 1, 1);
  items.AddFillCmd(0, 0, 0);
  items.AddFillCmd(0, 0, 0);
  items.GotoPrev();  // the last fill is not written
  const int fixed = 556 + (8 + 12 + 60) + (8 + 24 + 3 * 7) + (8 + 8);
  EXPECT_EQ(items.EstimateFileSize(1), fixed + 8 + 4 + 16 * 10);
  EXPECT_EQ(items.EstimateFileSize(4), fixed + 8 + 4 + 16 * 4);
}

// ---- reading plain images ----

TEST(StrokeImageRead, Version1TakesDefaults) {
  TPenReplay2 doc(10, 10);
  doc.FPermissions = 0;
  doc.FGridCell = doc.FGridOrigin = doc.FGridCount = 9;
  std::strcpy(doc.FAuthor, "x");
  Image i = Header1(640, 480);
  i.U32(0).U32(0x0000FF).U32(3).Point(1, 2, 3).Point(2, 3, 4).Point(3, 4, 0);
  ASSERT_EQ(Read(doc, i.Done(kSize12)), 0);
  EXPECT_EQ(std::string(doc.FMagic, 4), "ZUmo");
  EXPECT_EQ(doc.FVersion, 0x00010001u);
  EXPECT_EQ(doc.GetWidth(), 640);
  EXPECT_EQ(doc.GetHeight(), 480);
  EXPECT_EQ(doc.FAuthor[0], 0);
  EXPECT_EQ(doc.FPermissions, 0xFFFFFFFFu);
  EXPECT_EQ(doc.FGridCell | doc.FGridOrigin | doc.FGridCount, 0u);
  ASSERT_EQ(doc.GetCount(), 1);
  EXPECT_EQ(Points(doc.FFirst).size(), 3u) << "step 1: no points in between";
  EXPECT_EQ(doc.FFirst->FColor, 0x0000FFu);
}

TEST(StrokeImageRead, Version2HasNoGridOriginOrCount) {
  TPenReplay2 doc(10, 10);
  doc.FGridOrigin = doc.FGridCount = 9;
  Image i = Header2();
  i.U32(3).U32(0x00FF00).F32(7).F32(8);
  ASSERT_EQ(Read(doc, i.Done(kSize12)), 0);
  EXPECT_EQ(doc.FVersion, 0x00010002u);
  EXPECT_EQ(doc.GetWidth(), 800);
  EXPECT_STREQ(doc.FAuthor, "old author");
  EXPECT_STREQ(doc.FPassword, "old pw");
  EXPECT_EQ(doc.FPermissions, 0xFFFFFFFDu);
  EXPECT_EQ(doc.FGridCell, 0x00200010u);
  EXPECT_EQ(doc.FGridOrigin | doc.FGridCount, 0u);
  ASSERT_EQ(doc.GetCount(), 1);
  EXPECT_EQ(doc.FFirst->FType, 3);
  EXPECT_EQ(static_cast<TFillCmdData*>(doc.FFirst)->FY, 8.0f);
}

TEST(StrokeImageRead, Version3ReadsEveryHeaderField) {
  TPenReplay2 doc(10, 10);
  ASSERT_EQ(Read(doc, Header3().Done(kSize3)), 0);
  EXPECT_EQ(doc.FFileSize, 556);
  EXPECT_EQ(doc.GetWidth(), 1024);
  EXPECT_EQ(doc.GetHeight(), 718);
  EXPECT_STREQ(doc.FAuthor, "me");
  EXPECT_STREQ(doc.FPassword, "pw");
  EXPECT_EQ(doc.FPermissions, 0xFFFFFFFEu);
  EXPECT_EQ(doc.FGridCell, 0x00300020u);
  EXPECT_EQ(doc.FGridOrigin, 0x00050004u);
  EXPECT_EQ(doc.FGridCount, 0x00070006u);
  EXPECT_EQ(doc.GetCount(), 0);
}

TEST(StrokeImageRead, ResultCodes) {
  Bytes shortImage = Header1().Done(kSize12);
  shortImage.pop_back();
  Bytes badMagic = Header3().Done(kSize3);
  badMagic[3] = '4';
  Bytes longer = Header3().U32(0xFF).Done(kSize3, 1);
  const struct Case {
    const char* name;
    Bytes image;
    int result;
    std::uint32_t version;
  } cases[] = {
      {"version 1", Header1().Done(kSize12), 0, 0x00010001},
      {"version 2", Header2().Done(kSize12), 0, 0x00010002},
      {"version 3", Header3().Done(kSize3), 0, 0x00010003},
      {"ZUm3 minor 1 has the version 3 layout", Header3(0x00010001).Done(kSize3), 0, 0x00010001},
      {"ZUm3 minor 0", Header3(0x00010000).Done(kSize3), 0, 0x00010000},
      {"shorter than 20 bytes", shortImage, 3, 0x00010003},
      {"unknown magic", badMagic, 3, 0x00010003},
      {"major 2", Header3(0x00020003).Done(kSize3), 5, 0x00020003},
      {"major 0", Header3(0x00000003).Done(kSize3), 5, 0x00000003},
      {"minor 4", Header3(0x00010004).Done(kSize3), 6, 0x00010004},
      {"one byte longer than its size field", longer, 2, 0x00010003},
      {"shorter than its size field", Header1().Done(kSize12, -4), 2, 0x00010001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPenReplay2 doc(10, 10);
    EXPECT_EQ(Read(doc, c.image), c.result);
    EXPECT_EQ(doc.FVersion, c.version);
    EXPECT_EQ(doc.GetCount(), 0);
  }
}

TEST(StrokeImageRead, VersionThreeLayoutForMinorOne) {
  TPenReplay2 doc(10, 10);
  ASSERT_EQ(Read(doc, Header3(0x00010001).U32(3).U32(1).F32(5).F32(6).Done(kSize3)), 0);
  EXPECT_EQ(doc.FGridCount, 0x00070006u);
  ASSERT_EQ(doc.GetCount(), 1);
  EXPECT_EQ(static_cast<TFillCmdData*>(doc.FFirst)->FX, 5.0f);
}

TEST(StrokeImageRead, StepSpreadsPointsOnTheLineBetweenKeptOnes) {
  TPenReplay2 doc(10, 10);
  Image i = Header3(0x00010003, 4);
  i.U32(0).U32(5).U32(3).Point(0, 0, 4).Point(8, 4, 8).Point(12, 4, 0);
  ASSERT_EQ(Read(doc, i.Done(kSize3)), 0);
  ASSERT_EQ(doc.GetCount(), 1);
  const auto points = Points(doc.FFirst);
  ASSERT_EQ(points.size(), 9u);  // 1 + (3 - 1) x 4
  const float xs[] = {0, 2, 4, 6, 8, 9, 10, 11, 12};
  const float rs[] = {4, 5, 6, 7, 8, 6, 4, 2, 0};
  for (std::size_t k = 0; k < points.size(); ++k) {
    EXPECT_EQ(points[k].FX, xs[k]) << k;
    EXPECT_EQ(points[k].FRadius, rs[k]) << k;
  }
  EXPECT_FALSE(doc.FInStroke);
}

TEST(StrokeImageRead, StepAboveFourIsReadAsFour) {
  TPenReplay2 doc(10, 10);
  Image i = Header3(0x00010003, 0x7FFFFFFF);
  i.U32(0).U32(5).U32(2).Point(0, 0, 4).Point(8, 0, 0);
  ASSERT_EQ(Read(doc, i.Done(kSize3)), 0);
  EXPECT_EQ(Points(doc.FFirst).size(), 5u);
}

TEST(StrokeImageRead, OpenStrokeRecordJoinsTheNextOne) {
  TPenReplay2 doc(10, 10);
  Image i = Header3();
  i.U32(0).U32(1).U32(2).Point(0, 0, 1).Point(1, 1, 1);  // never lifted
  i.U32(0).U32(2).U32(2).Point(2, 2, 1).Point(3, 3, 0);
  ASSERT_EQ(Read(doc, i.Done(kSize3)), 0);
  ASSERT_EQ(doc.GetCount(), 1);
  EXPECT_EQ(Points(doc.FFirst).size(), 4u);
  EXPECT_EQ(doc.FFirst->FColor, 1u);
  EXPECT_EQ(doc.FPenColor, 2u);
}

TEST(StrokeImageRead, MaskedStampBecomesRedOnWhite) {
  TPenReplay2 doc(10, 10);
  Image i = Header3();
  i.U32(2).U32(0x00FF00).F32(1).F32(2).F32(30).F32(40).U32(16).U32(2);
  const std::uint8_t mask[] = {0x81, 0x00, 0x00, 0x80};
  i.Raw(mask, sizeof mask);
  ASSERT_EQ(Read(doc, i.Done(kSize3)), 0);
  ASSERT_EQ(doc.GetCount(), 1);
  auto* stamp = static_cast<TStampData2*>(doc.FFirst);
  EXPECT_EQ(stamp->FType, 2);
  EXPECT_EQ(stamp->FColor, 0x00FF00u);
  EXPECT_EQ(doc.FStampColor, 0x00FF00u);
  EXPECT_EQ(stamp->FWidth, 30.0f);
  EXPECT_EQ(stamp->FHeight, 40.0f);
  ASSERT_EQ(stamp->Picture()->Width(), 16);
  ASSERT_EQ(stamp->Picture()->Height(), 2);
  const TColor red = 0x0000FF;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 16; ++x) {
      const bool ink = (y == 0 && (x == 0 || x == 7)) || (y == 1 && x == 15);
      EXPECT_EQ(stamp->Picture()->Pixel(x, y), ink ? red : clWhite) << x << "," << y;
    }
}

TEST(StrokeImageRead, MaskedStampOfFiftyColumnsReadsBackFiftySixWide) {
  TPenReplay2 doc(1024, 718);
  auto picture = std::make_unique<TBitmap>(50, 2);
  for (int x = 0; x < 50; ++x) picture->SetPixel(x, 1, 0);
  doc.AddStamp2(std::move(picture), 5, 6, 70, 8);
  const Bytes b = stroke_image::BuildImage(doc, 1);
  TPenReplay2 back(10, 10);
  ASSERT_EQ(Read(back, b), 0);
  auto* stamp = static_cast<TStampData2*>(back.FFirst);
  ASSERT_EQ(stamp->Picture()->Width(), 56);
  EXPECT_EQ(stamp->FX, 5.0f);
  EXPECT_EQ(stamp->FWidth, 70.0f);
  EXPECT_EQ(stamp->FHeight, 8.0f);
  for (int x = 0; x < 56; ++x) {
    EXPECT_EQ(stamp->Picture()->Pixel(x, 0), clWhite);
    EXPECT_EQ(stamp->Picture()->Pixel(x, 1), x < 50 ? TColor(0x0000FF) : clWhite) << x;
  }
}

// A record cut short, or of an unknown type, ends the reading with success
// and keeps what came before; no count is trusted beyond the bytes left.
TEST(StrokeImageRead, DamagedRecordsEndTheReading) {
  const auto fill = [](Image i) { return i.U32(3).U32(1).F32(1).F32(1); };
  const struct Case {
    const char* name;
    Image image;
  } cases[] = {
      {"unknown type", fill(Header3()).U32(4).U32(0).F32(1).F32(1)},
      {"type and colour cut", fill(Header3()).U32(0).Raw("ab", 2)},
      {"point count beyond the end, no point whole", fill(Header3()).U32(0).U32(1).U32(0xFFFFFFFF).F32(1)},
      {"fill cut", fill(Header3()).U32(3).U32(1).F32(1)},
      {"stamp length beyond the end", fill(Header3()).U32(1).U32(1).U32(0).U32(0).U32(0x7FFFFFFF).Raw("BM", 2)},
      {"mask beyond the end", fill(Header3()).U32(2).U32(1).F32(0).F32(0).F32(1).F32(1).U32(0xFFFFFFF8).U32(0xFFFFFFFF)},
      {"mask width not whole bytes", fill(Header3()).U32(2).U32(1).F32(0).F32(0).F32(1).F32(1).U32(15).U32(0x7FFFFFFF)},
      {"mask stride beyond any bitmap", fill(Header3()).U32(2).U32(1).F32(0).F32(0).F32(1).F32(1).U32(0x18000100).U32(0)},
      {"background length beyond the end", fill(Header3()).U32(5).U32(5).U32(2).U32(1).U32(1000).Raw("BM", 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPenReplay2 doc(10, 10);
    Image image = c.image;
    EXPECT_EQ(Read(doc, image.Done(kSize3)), 0);
    ASSERT_EQ(doc.GetCount(), 1);
    EXPECT_EQ(doc.FFirst->FType, 3);
    EXPECT_EQ(doc.FBackground, nullptr);
  }
}

// The points of a stroke record read before the cut stay, as every item
// before it does; the reading ends there.
TEST(StrokeImageRead, StrokeCutShortKeepsItsCompletePoints) {
  const struct Case {
    const char* name;
    Image image;
    std::size_t points;
  } cases[] = {
      {"count beyond the end", Header3().U32(0).U32(1).U32(0xFFFFFFFF).Point(1, 1, 1).Point(2, 2, 0), 2},
      {"last point cut", Header3().U32(0).U32(1).U32(3).Point(1, 1, 1).Point(2, 2, 1).F32(3), 2},
      {"first point cut", Header3().U32(0).U32(1).U32(2).F32(1).F32(1), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPenReplay2 doc(10, 10);
    Image image = c.image;
    EXPECT_EQ(Read(doc, image.Done(kSize3)), 0);
    ASSERT_EQ(doc.GetCount(), c.points ? 1 : 0);
    if (c.points) {
      EXPECT_EQ(Points(doc.FFirst).size(), c.points);
    }
  }
}

// W8 / 8 mask bytes a row, whatever W8 is: the columns past them are white
// and the reading goes on.
TEST(StrokeImageRead, MaskedStampOfWidthNotAMultipleOfEightIsRead) {
  Image i = Header3();
  i.U32(2).U32(1).F32(1).F32(2).F32(12).F32(2).U32(12).U32(2).Raw("\x81\x01", 2);
  i.U32(3).U32(1).F32(5).F32(5);
  TPenReplay2 doc(10, 10);
  ASSERT_EQ(Read(doc, i.Done(kSize3)), 0);
  ASSERT_EQ(doc.GetCount(), 2);
  const TBitmap& p = *static_cast<const TStampData2*>(doc.FFirst)->Picture();
  ASSERT_EQ(p.Width(), 12);
  ASSERT_EQ(p.Height(), 2);
  const TColor red = RGB(255, 0, 0);
  for (int x = 0; x < 12; ++x) {
    SCOPED_TRACE(x);
    EXPECT_EQ(p.Pixel(x, 0), x == 0 || x == 7 ? red : clWhite);
    EXPECT_EQ(p.Pixel(x, 1), x == 0 ? red : clWhite);
  }
  EXPECT_EQ(doc.FFirst->FNext->FType, 3);
}

// No mask bytes back a zero-wide stamp, however high it claims to be: it
// reads and writes again without walking its rows.
TEST(StrokeImageRead, ZeroWideMaskedStampOfHugeHeight) {
  TPenReplay2 doc(10, 10);
  Image i = Header3();
  i.U32(2).U32(1).F32(0).F32(0).F32(0).F32(0).U32(0).U32(0x40A00000);
  ASSERT_EQ(Read(doc, i.Done(kSize3)), 0);
  ASSERT_EQ(doc.GetCount(), 1);
  auto* stamp = static_cast<TStampData2*>(doc.FFirst);
  EXPECT_EQ(stamp->PictureWidth(), 0);
  EXPECT_EQ(stamp->PictureHeight(), 0x40A00000);
  const Bytes again = stroke_image::BuildImage(doc, 1);
  EXPECT_EQ(again.size(), 556u + 8 + 24);
}

TEST(StrokeImageRead, ShortHeaderReadsWhatIsThere) {
  TPenReplay2 doc(10, 10);
  Image i;
  i.Magic("ZUm3").U32(0x00010003).U32(0).U32(1).U32(320).U32(200).Raw("ab", 2);
  EXPECT_EQ(Read(doc, i.Done(kSize3)), 0);
  EXPECT_EQ(doc.GetWidth(), 320);
  EXPECT_EQ(doc.GetHeight(), 200);
  EXPECT_EQ(doc.GetCount(), 0);
}

// An image that ends inside a text field of its header: the fields after
// the text keep their values instead of being taken from the text's bytes,
// and nothing in the text is read as records.
TEST(StrokeImageRead, HeaderCutInsideATextKeepsTheLaterFields) {
  const auto cutText = [](Image i) {
    i.U32(0x11).U32(2).U32(0x22).U32(0x33).U32(0x44);  // would-be field values
    for (int k = 0; k < 8; ++k) i.U32(3).U32(1).F32(1).F32(1);  // would-be fills
    return i;
  };
  Image v2;
  v2.Magic("ZUm2").U32(0).U32(1).U32(320).U32(200);
  Image v3;
  v3.Magic("ZUm3").U32(0x00010003).U32(0).U32(1).U32(320).U32(200).Text256("me");
  const struct Case {
    const char* name;
    Bytes image;
    const char* author;
  } cases[] = {
      {"version 2, cut inside the author", cutText(v2).Done(kSize12), ""},
      {"version 3, cut inside the password", cutText(v3).Done(kSize3), "me"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPenReplay2 doc(10, 10);
    doc.FGridOrigin = doc.FGridCount = 9;
    ASSERT_EQ(Read(doc, c.image), 0);
    EXPECT_EQ(doc.GetWidth(), 320);
    EXPECT_STREQ(doc.FAuthor, c.author);
    EXPECT_EQ(doc.FPassword[0], 0);
    EXPECT_EQ(doc.FPermissions, 0xFFFFFFFFu);
    EXPECT_EQ(doc.FGridCell, 0u);
    if (c.author[0]) {
      EXPECT_EQ(doc.FGridOrigin, 9u);
      EXPECT_EQ(doc.FGridCount, 9u);
    }
    EXPECT_EQ(doc.GetCount(), 0);
  }
}

TEST(StrokeImageRead, StampAndBackgroundPicturesRoundTrip) {
  TPenReplay2 doc(1024, 718);
  doc.SetStampColor(0x00AA00);
  doc.AddStamp(3, 4, Picture(7, 5, 3));
  auto background = Picture(33, 17, 4);
  doc.SetBackground(background.get(), 1, 2);
  const Bytes b = stroke_image::BuildImage(doc, 1);
  TPenReplay2 back(10, 10);
  ASSERT_EQ(Read(back, b), 0);
  ASSERT_EQ(back.GetCount(), 1);
  auto* stamp = static_cast<TStampData*>(back.FFirst);
  EXPECT_EQ(stamp->FType, 1);
  EXPECT_EQ(stamp->FColor, 0x00AA00u);
  EXPECT_EQ(stamp->FX, 3);
  EXPECT_EQ(stamp->FY, 4);
  EXPECT_EQ(BmpOf(*stamp->FPicture), BmpOf(*Picture(7, 5, 3)));
  ASSERT_NE(back.FBackground, nullptr);
  EXPECT_EQ(back.FBackKind, 1);
  EXPECT_EQ(back.FBackMode, 2);
  EXPECT_EQ(BmpOf(*back.FBackground), BmpOf(*background));
}

TEST(StrokeImageRead, UnreadableBmpRaisesThePictureErrorKeepingEarlierItems) {
  for (std::uint32_t type : {1u, 5u}) {
    SCOPED_TRACE(type);
    Image i = Header3();
    i.U32(3).U32(1).F32(1).F32(1);
    if (type == 1) i.U32(1).U32(0).U32(0).U32(0);
    else i.U32(5).U32(5).U32(2).U32(0);
    i.U32(8).Raw("NOTABMP!", 8);
    TPenReplay2 doc(10, 10);
    EXPECT_THROW(Read(doc, i.Done(kSize3)), EPictureError);
    EXPECT_EQ(doc.GetCount(), 1);
  }
}

TEST(StrokeImageRead, EveryDocumentKindRoundTripsWithStepOne) {
  TPenReplay2 doc(1024, 718);
  doc.SetPenColor(0x123456);
  AddStroke(doc, 25);
  doc.AddFillCmd(0x654321, 100.25f, 200.75f);
  doc.SetPenColor(0x111111);
  AddStroke(doc, 3, 50);
  const Bytes b = stroke_image::BuildImage(doc, 1);
  TPenReplay2 back(10, 10);
  ASSERT_EQ(Read(back, b), 0);
  EXPECT_EQ(back.FFileSize, int(b.size()));
  const auto a = Items(doc), c = Items(back);
  ASSERT_EQ(c.size(), a.size());
  EXPECT_EQ(back.GetCurrent(), c.back());
  for (std::size_t k = 0; k < a.size(); ++k) {
    EXPECT_EQ(c[k]->FType, a[k]->FType);
    EXPECT_EQ(c[k]->FColor, a[k]->FColor);
  }
  const auto p0 = Points(a[0]), q0 = Points(c[0]);
  ASSERT_EQ(q0.size(), p0.size());
  for (std::size_t k = 0; k < p0.size(); ++k) {
    EXPECT_EQ(q0[k].FX, p0[k].FX);
    EXPECT_EQ(q0[k].FY, p0[k].FY);
    EXPECT_EQ(q0[k].FRadius, p0[k].FRadius);
  }
}

TEST(StrokeImageRead, TenPointsWithStepFourReadBackAsThirteen) {
  TPenReplay2 doc(1024, 718);
  AddStroke(doc, 10);
  TPenReplay2 back(10, 10);
  ASSERT_EQ(Read(back, stroke_image::BuildImage(doc, 4)), 0);
  const auto points = Points(back.FFirst);
  ASSERT_EQ(points.size(), 13u);
  EXPECT_EQ(points[4].FX, 4.0f);
  EXPECT_EQ(points[8].FX, 8.0f);
  EXPECT_EQ(points[12].FX, 9.0f);
  EXPECT_EQ(points[12].FRadius, 0.0f);
}

// ---- files ----

// Runs work in a child process under a file-size limit, with the limit's
// signal ignored as the programs ignore it: the child's exit status, or -1
// when a signal ended it.
int UnderFileSizeLimit(rlim_t limit, const std::function<int()>& work) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    shell::IgnoreFileSizeSignal();
    rlimit r{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &r);
    ::_exit(work());
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// A file the ordinary user may write and one the user may only read, with
// the save's result for each.
const struct TModeCase {
  const char* name;
  mode_t mode;
  int result;
} kWritableAndReadOnly[] = {{"writable.stk", 0644, 0}, {"read-only.stk", 0444, 1}};

class StrokeFileTest : public testing::Test {
 protected:
  void SetUp() override {
    FDir = testfolder::Fresh("zumo-stroke");
    // The saves' own folders are made here, where a test can see them.
    FRun = testfolder::Fresh("zumo-stroke-run");
    FRunEnv = std::make_unique<testenv::TScopedEnv>("XDG_RUNTIME_DIR", FRun.string());
    ASSERT_EQ(LoadCodecLibrary(), 1) << GetCodecErrorText();
  }
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(FDir, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(FDir, ignored);
    FRunEnv.reset();
    fs::remove_all(FRun, ignored);
  }
  bool RunFolderEmpty() const { return fs::is_empty(FRun); }
  std::string Path(const std::string& name) const { return (FDir / name).string(); }
  // A reader whose temporary name, which reading leaves alone, lies in this
  // test's folder.
  std::unique_ptr<TPenReplay2> Reader() {
    auto doc = std::make_unique<TPenReplay2>(1024, 718);
    std::strcpy(doc->FTempPath, Path("zUmo%%temp").c_str());
    return doc;
  }
  static Bytes Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  static void Store(const std::string& path, const Bytes& b) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
  }
  static Bytes Encode(const Bytes& plain) {
    std::vector<unsigned char> out;
    EXPECT_EQ(CodecEncodeImage(plain.data(), int(plain.size()), out), 0);
    return out;
  }
  // Stores old under each case's name and mode, all owned by the ordinary
  // user the test then acts as.
  std::unique_ptr<hostile::TOrdinaryUser> AsOrdinaryUserOver(const TModeCase (&cases)[2], const Bytes& old) {
    for (const auto& c : cases) {
      Store(Path(c.name), old);
      ::chmod(Path(c.name).c_str(), c.mode);
    }
    return std::make_unique<hostile::TOrdinaryUser>(
        std::initializer_list<std::string>{FDir.string(), Path(cases[0].name), Path(cases[1].name)});
  }
  bool OnlyThese(std::initializer_list<const char*> names) const {
    std::size_t n = 0;
    for (const auto& e : fs::directory_iterator(FDir)) {
      (void)e;
      ++n;
    }
    for (const char* name : names)
      if (!fs::exists(FDir / name)) return false;
    return n == names.size();
  }

  fs::path FDir, FRun;
  std::unique_ptr<testenv::TScopedEnv> FRunEnv;
};

TEST_F(StrokeFileTest, SaveAndLoadThroughTheCodec) {
  TPenReplay2 doc(1024, 718);
  doc.SetPenColor(0x0000AA);
  AddStroke(doc, 40);
  doc.AddStamp2(std::make_unique<TBitmap>(20, 10), 1, 2, 3, 4);
  doc.AddFillCmd(0x00FF00, 5, 6);
  auto background = Picture(64, 32);
  doc.SetBackground(background.get(), 2, 1);
  doc.FGridCell = 0x00400040;
  const std::string path = Path("a.stk");
  ASSERT_EQ(doc.SaveToFile(path, 1, "Writer", "secret"), 0);
  EXPECT_TRUE(OnlyThese({"a.stk"})) << "the .tmp file is gone";
  const Bytes file = Load(path);
  ASSERT_GE(file.size(), 4u);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "zUED");
  EXPECT_EQ(std::search(file.begin(), file.end(), std::begin("secret"), std::end("secret") - 1), file.end());

  auto back = Reader();
  ASSERT_EQ(back->LoadFromFile(path), 0);
  EXPECT_TRUE(OnlyThese({"a.stk"})) << "the decoded temporary file is gone";
  EXPECT_EQ(std::string(back->FMagic, 4), "ZUm3");
  EXPECT_EQ(back->FFileSize, doc.FFileSize);
  EXPECT_STREQ(back->FAuthor, "Writer");
  EXPECT_STREQ(back->FPassword, "secret");
  EXPECT_EQ(back->FGridCell, 0x00400040u);
  EXPECT_EQ(back->GetCount(), 3);
  EXPECT_EQ(back->FBackKind, 2);
  ASSERT_NE(back->FBackground, nullptr);
  EXPECT_EQ(BmpOf(*back->FBackground), BmpOf(*background));
}

TEST_F(StrokeFileTest, DefaultSaveHasEmptyAuthorAndStepOne) {
  TPenReplay2 doc(1024, 718);
  std::strcpy(doc.FAuthor, "stale");
  AddStroke(doc, 9);
  ASSERT_EQ(doc.SaveToFileDefault(Path("d.stk")), 0);
  EXPECT_EQ(doc.FAuthor[0], 0);
  auto back = Reader();
  ASSERT_EQ(back->LoadFromFile(Path("d.stk")), 0);
  EXPECT_EQ(back->FAuthor[0], 0);
  EXPECT_EQ(back->FPassword[0], 0);
  EXPECT_EQ(Points(back->FFirst).size(), 9u);
}

// The fields hold 256 bytes: a text of 256 bytes fills one without a
// terminator and reads back whole; a longer one is cut to 256.
TEST_F(StrokeFileTest, AuthorAndPasswordKeepAll256Bytes) {
  const std::string author = std::string(255, 'a') + "z", password = std::string(255, 'p') + "q";
  const std::string longer = author + "beyond";
  for (const std::string* given : {&author, &longer}) {
    SCOPED_TRACE(given->size());
    TPenReplay2 doc(1024, 718);
    ASSERT_EQ(doc.SaveToFile(Path("l.stk"), 1, given->c_str(), password.c_str()), 0);
    EXPECT_EQ(std::string(doc.FAuthor, 256), author);
    EXPECT_EQ(std::string(doc.FPassword, 256), password);
    auto back = Reader();
    ASSERT_EQ(back->LoadFromFile(Path("l.stk")), 0);
    EXPECT_EQ(std::string(back->FAuthor, 256), author);
    EXPECT_EQ(std::string(back->FPassword, 256), password);
  }
}

TEST_F(StrokeFileTest, PlainImagesOnDiskAreReadToo) {
  Image i = Header1();
  i.U32(3).U32(1).F32(1).F32(2);
  Store(Path("v1.stk"), i.Done(kSize12));
  auto doc = Reader();
  EXPECT_EQ(doc->LoadFromFile(Path("v1.stk")), 0);
  EXPECT_EQ(doc->GetCount(), 1);
  EXPECT_TRUE(OnlyThese({"v1.stk"}));
}

TEST_F(StrokeFileTest, ReaderResultCodes) {
  Bytes corrupt = Encode(Header3().Done(kSize3));
  corrupt[corrupt.size() / 2] ^= 0x40;
  Bytes shortPlain = Header1().Done(kSize12);
  shortPlain.resize(12);
  fs::create_directories(FDir / "folder.stk");
  const struct Case {
    const char* name;
    Bytes file;  // empty: not written
    const char* path;
    int result;
  } cases[] = {
      {"missing file", {}, "missing.stk", 1},
      {"a folder", {}, "folder.stk", 1},
      {"short plain file", shortPlain, "short.stk", 3},
      {"bad magic", Bytes(30, 'x'), "magic.stk", 3},
      {"encoded, altered byte", corrupt, "corrupt.stk", 4},
      {"encoded, cut short", Bytes(corrupt.begin(), corrupt.begin() + 30), "cut.stk", 4},
      {"encoded short image", Encode(shortPlain), "eshort.stk", 3},
      {"encoded size mismatch", Encode(Header3().U32(1).Done(kSize3, 1)), "esize.stk", 2},
      {"encoded major 2", Encode(Header3(0x00020003).Done(kSize3)), "emajor.stk", 5},
      {"encoded minor 4", Encode(Header3(0x00010004).Done(kSize3)), "eminor.stk", 6},
      {"encoded version 2", Encode(Header2().Done(kSize12)), "ev2.stk", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.file.empty()) Store(Path(c.path), c.file);
    auto doc = Reader();
    doc->AddFillCmd(0, 1, 1);
    doc->SetBackground(nullptr, 2, 2);
    std::strcpy(doc->FAuthor, "previous");
    EXPECT_EQ(doc->LoadFromFile(Path(c.path)), c.result);
    if (c.result != 0) {
      EXPECT_EQ(doc->GetCount(), 0) << "emptied before anything else";
      EXPECT_EQ(doc->FBackground, nullptr);
      EXPECT_EQ(doc->FAuthor[0], 0);
    }
    EXPECT_FALSE(fs::exists(doc->FTempPath)) << "no decoded temporary file is left";
  }
}

// Opening decodes in memory: the temporary name is never created, removed
// or followed, so neither a missing folder nor a link there matters.
TEST_F(StrokeFileTest, OpeningWritesNoDecodedFile) {
  const Bytes victim = {'k', 'e', 'e', 'p'};
  Store(Path("victim"), victim);
  Store(Path("e.stk"), Encode(Header3().U32(3).U32(1).F32(1).F32(2).Done(kSize3)));
  fs::create_symlink(Path("victim"), Path("link"));
  for (const std::string& temp : {Path("no-such-folder/zUmo%%temp"), Path("link")}) {
    SCOPED_TRACE(temp);
    auto doc = Reader();
    std::strcpy(doc->FTempPath, temp.c_str());
    EXPECT_EQ(doc->LoadFromFile(Path("e.stk")), 0);
    EXPECT_EQ(doc->GetCount(), 1);
  }
  EXPECT_EQ(Load(Path("victim")), victim);
  EXPECT_TRUE(fs::is_symlink(Path("link")));
}

// Under a file-size limit far below the decoded image, a file that fits
// the limit still opens: nothing needs writing.
TEST_F(StrokeFileTest, OpensUnderAFileSizeLimitBelowItsDecodedImage) {
  TPenReplay2 doc(1024, 718);
  auto paper = std::make_unique<TBitmap>(1024, 718);  // white: a small file, a 2 MB image
  doc.SetBackground(paper.get(), 2, 0);
  AddStroke(doc, 30);
  const std::string path = Path("large.stk");
  ASSERT_EQ(doc.SaveToFile(path, 1, nullptr, nullptr), 0);
  const rlim_t limit = 64 << 10;
  ASSERT_LT(fs::file_size(path), limit);
  ASSERT_GT(stroke_image::BuildImage(doc, 1).size(), 16 * limit);
  const int status = UnderFileSizeLimit(limit, [&] {
    auto back = Reader();
    const int result = back->LoadFromFile(path);
    return result != 0 ? result : back->GetCount() == 1 && back->FBackground ? 0 : 9;
  });
  EXPECT_EQ(status, 0) << "the result of the open; 9: read, but not whole";
}

// The plain image is made in a folder of the save's own, so nothing beside
// the target is touched but by the writer: what stands at the name the
// temporary file once took (a user's own file, a planted link, root's file
// behind another user's link in a sticky folder, where the save itself is
// refused) stays as it was, and the save's folder goes with the save.
TEST_F(StrokeFileTest, SaveTouchesNothingBesideItsTarget) {
  const Bytes mine = {'m', 'i', 'n', 'e'}, victim = {'k', 'e', 'e', 'p'};
  Store(Path("sheet.stk.tmp"), mine);
  Store(Path("victim"), victim);
  fs::create_symlink(Path("victim"), Path("s.stk.tmp"));
  const bool root = ::geteuid() == 0;
  if (root) {
    fs::create_directories(FDir / "roots");
    Store(Path("roots/x.stk.tmp"), victim);
    fs::create_directories(FDir / "shared");
    ::chmod(Path("shared").c_str(), 01777);
    fs::create_symlink(Path("roots"), Path("shared/sub"));
    ASSERT_EQ(::lchown(Path("shared/sub").c_str(), hostile::TOrdinaryUser::kNobody, hostile::TOrdinaryUser::kNobody), 0);
  }
  const struct {
    const char* target;
    int result;
  } cases[] = {{"sheet.stk", 0}, {"s.stk", 0}, {"shared/sub/x.stk", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    if (c.result != 0 && !root) continue;  // another user's link needs root to plant
    TPenReplay2 doc(1024, 718);
    AddStroke(doc, 7);
    EXPECT_EQ(doc.SaveToFile(Path(c.target), 1, "a", "secret"), c.result);
    EXPECT_TRUE(RunFolderEmpty());
  }
  EXPECT_EQ(Load(Path("sheet.stk.tmp")), mine);
  EXPECT_TRUE(fs::is_symlink(Path("s.stk.tmp")) && fs::read_symlink(Path("s.stk.tmp")) == Path("victim"));
  EXPECT_EQ(Load(Path("victim")), victim);
  if (root) {
    EXPECT_EQ(Load(Path("roots/x.stk.tmp")), victim);
    EXPECT_FALSE(fs::exists(Path("roots/x.stk")));
  }
  EXPECT_TRUE(OnlyThese(root ? std::initializer_list<const char*>{"sheet.stk", "sheet.stk.tmp", "s.stk", "s.stk.tmp",
                                                                     "victim", "roots", "shared"}
                             : std::initializer_list<const char*>{"sheet.stk", "sheet.stk.tmp", "s.stk", "s.stk.tmp",
                                                                     "victim"}));
}

TEST_F(StrokeFileTest, PictureErrorComesAfterTheTempFileIsGone) {
  Image i = Header3();
  i.U32(3).U32(1).F32(1).F32(1).U32(1).U32(0).U32(0).U32(0).U32(8).Raw("NOTABMP!", 8);
  Store(Path("p.stk"), Encode(i.Done(kSize3)));
  auto doc = Reader();
  EXPECT_THROW(doc->LoadFromFile(Path("p.stk")), EPictureError);
  EXPECT_EQ(doc->GetCount(), 1);
  EXPECT_TRUE(OnlyThese({"p.stk"}));
}

// The writer finds the folder missing, and says so in errno; nothing is made.
TEST_F(StrokeFileTest, SaveIntoAMissingFolderFails) {
  TPenReplay2 doc(1024, 718);
  errno = 0;
  EXPECT_EQ(doc.SaveToFile(Path("nowhere/x.stk"), 1, nullptr, nullptr), 1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_TRUE(OnlyThese({}));
  EXPECT_TRUE(RunFolderEmpty());
}

TEST_F(StrokeFileTest, SaveReplacesAnExistingFileKeepingItsMode) {
  const std::string path = Path("r.stk");
  Store(path, Bytes(5000, 'o'));
  ::chmod(path.c_str(), 0640);
  TPenReplay2 doc(1024, 718);
  ASSERT_EQ(doc.SaveToFile(path, 1, nullptr, nullptr), 0);
  const Bytes file = Load(path);
  ASSERT_GE(file.size(), 4u);
  EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "zUED");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_TRUE(OnlyThese({"r.stk"}));
}

// In a folder the user may not write, a file the user may write is saved
// in place, as any program that opens it for writing would; one the user
// may not write either keeps its old bytes.
TEST_F(StrokeFileTest, ReadOnlyFolderWritesAWritableFileInPlace) {
  const Bytes old(3000, 'o');
  const auto& cases = kWritableAndReadOnly;
  const auto user = AsOrdinaryUserOver(cases, old);
  ASSERT_TRUE(user->ModesBind()) << "the tests could not act as an ordinary user";
  fs::permissions(FDir, fs::perms::owner_read | fs::perms::owner_exec);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    struct stat before {}, after {};
    ASSERT_EQ(::stat(Path(c.name).c_str(), &before), 0);
    TPenReplay2 doc(1024, 718);
    AddStroke(doc, 7);
    EXPECT_EQ(doc.SaveToFile(Path(c.name), 1, "me", "secret"), c.result);
    ASSERT_EQ(::stat(Path(c.name).c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    if (c.result == 0) {
      auto back = Reader();
      EXPECT_EQ(back->LoadFromFile(Path(c.name)), 0);
      EXPECT_EQ(back->GetCount(), 1);
    } else {
      EXPECT_EQ(Load(Path(c.name)), old);
    }
  }
  fs::permissions(FDir, fs::perms::owner_all);
  EXPECT_TRUE(OnlyThese({"writable.stk", "read-only.stk"}));
}

// A save never replaces what is not a regular file, at the name or behind
// a link: the FIFO stays, and the save is the file error.
TEST_F(StrokeFileTest, SaveOverAFifoIsRefused) {
  ASSERT_EQ(::mkfifo(Path("fifo.stk").c_str(), 0644), 0);
  fs::create_symlink("fifo.stk", Path("link.stk"));
  for (const char* name : {"fifo.stk", "link.stk"}) {
    SCOPED_TRACE(name);
    TPenReplay2 doc(1024, 718);
    EXPECT_EQ(doc.SaveToFile(Path(name), 1, nullptr, nullptr), 1);
    EXPECT_TRUE(fs::is_fifo(Path("fifo.stk")));
  }
  EXPECT_TRUE(OnlyThese({"fifo.stk", "link.stk"}));
}

// A save through a link writes the file it leads to, in that file's own
// folder, whether the file is there yet or not; the link stays as it was.
TEST_F(StrokeFileTest, SaveThroughALinkReplacesWhereItLeads) {
  fs::create_directories(FDir / "real");
  Store(Path("real/old.stk"), Bytes(5000, 'o'));
  ::chmod(Path("real/old.stk").c_str(), 0640);
  for (const char* target : {"real/old.stk", "real/new.stk"}) {
    SCOPED_TRACE(target);
    const std::string link = Path("link.stk");
    fs::remove(link);
    fs::create_symlink(target, link);
    TPenReplay2 doc(1024, 718);
    AddStroke(doc, 7);
    ASSERT_EQ(doc.SaveToFile(link, 1, nullptr, nullptr), 0);
    ASSERT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), target);
    auto back = Reader();
    ASSERT_EQ(back->LoadFromFile(Path(target)), 0);
    EXPECT_EQ(back->GetCount(), 1);
  }
  struct stat st {};
  ASSERT_EQ(::stat(Path("real/old.stk").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  std::size_t entries = 0;
  for (const auto& e : fs::directory_iterator(FDir / "real")) entries += (void(e), 1);
  EXPECT_EQ(entries, 2u) << "nothing is left beside the two files";
}

// A file the user may not write is not replaced, although its folder would
// allow it; a writable one in the same folder is.
TEST_F(StrokeFileTest, FileTheUserMayNotWriteIsRefused) {
  const Bytes old(3000, 'o');
  const auto& cases = kWritableAndReadOnly;
  const auto user = AsOrdinaryUserOver(cases, old);
  ASSERT_TRUE(user->ModesBind()) << "the tests could not act as an ordinary user";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TPenReplay2 doc(1024, 718);
    EXPECT_EQ(doc.SaveToFile(Path(c.name), 1, nullptr, nullptr), c.result);
    EXPECT_EQ(Load(Path(c.name)) == old, c.result != 0);
    struct stat st {};
    ASSERT_EQ(::stat(Path(c.name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, c.mode) << "the mode stays";
  }
  EXPECT_TRUE(OnlyThese({"writable.stk", "read-only.stk"}));
}

// The final write fails part-way (file size limit between the plain image
// and its larger encoded form): the old file must survive whole.
TEST_F(StrokeFileTest, FailedFinalWriteLeavesTheOldFileWhole) {
  const std::string path = Path("w.stk");
  const Bytes old(100000, 'o');
  Store(path, old);
  TPenReplay2 doc(1024, 718);
  auto noise = Picture(200, 200, 9);  // random pixels do not compress
  doc.SetBackground(noise.get(), 2, 0);
  const std::size_t plain = stroke_image::BuildImage(doc, 1).size();
  EXPECT_EQ(UnderFileSizeLimit(plain + 4, [&] { return doc.SaveToFile(path, 1, nullptr, nullptr); }), 1);
  EXPECT_EQ(Load(path), old);
  EXPECT_TRUE(OnlyThese({"w.stk"})) << "no half-written file is left beside it";
}

// A save writes nothing but its target: with both temporary folders
// ($TMPDIR and $XDG_RUNTIME_DIR) naming one the user may not write, or one
// on a full filesystem, a sheet still goes into a folder with room, opens
// again, and leaves the temporary folder as it was.
TEST_F(StrokeFileTest, SaveNeedsNoTemporaryFolder) {
  const bool root = ::geteuid() == 0;
  const struct Case {
    const char* name;
    bool full;
  } cases[] = {{"a folder the user may not write", false}, {"a full filesystem", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.full && !root) continue;  // mounting a small filesystem needs root
    const fs::path temp = testfolder::Fresh(std::string("zumo-stroke-temp-") + (c.full ? "full" : "closed"));
    struct TCleanUp {
      fs::path Folder;
      bool Mounted = false;
      ~TCleanUp() {
        if (Mounted) ::umount2(Folder.c_str(), MNT_DETACH);
        std::error_code ignored;
        fs::permissions(Folder, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(Folder, ignored);
      }
    } cleanUp{temp};
    if (c.full) {
      if (::mount("tmpfs", temp.c_str(), "tmpfs", 0, "size=64k,mode=1777") != 0) {
        ADD_FAILURE() << "no small filesystem: " << std::strerror(errno);
        continue;
      }
      cleanUp.Mounted = true;
      // Filled to the last byte, and never past a bound if it takes more.
      std::ofstream filler(temp / "filler", std::ios::binary);
      const Bytes block(4096, 'f');
      for (int i = 0; i < 64 && filler.write(reinterpret_cast<const char*>(block.data()), block.size()).flush(); ++i) {
      }
      ASSERT_FALSE(filler) << "the small filesystem did not fill";
    } else {
      fs::permissions(temp, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    }
    const std::size_t before = std::distance(fs::directory_iterator(temp), fs::directory_iterator());
    const testenv::TScopedEnv tmp("TMPDIR", temp.string()), run("XDG_RUNTIME_DIR", temp.string());
    // Root writes anywhere: the closed folder must close the save's user out.
    const std::unique_ptr<hostile::TOrdinaryUser> user =
        c.full ? nullptr : std::make_unique<hostile::TOrdinaryUser>(std::initializer_list<std::string>{FDir.string()});
    ASSERT_TRUE(c.full || user->ModesBind()) << "the tests could not act as an ordinary user";
    TPenReplay2 doc(1024, 718);
    AddStroke(doc, 40);
    doc.AddStamp2(Picture(64, 48), 10, 20, 200, 150);
    auto paper = Picture(256, 128);
    doc.SetBackground(paper.get(), 2, 0);
    errno = 0;
    EXPECT_EQ(doc.SaveToFile(Path("sheet.stk"), 1, "me", "secret"), 0) << std::strerror(errno);
    auto back = Reader();
    EXPECT_EQ(back->LoadFromFile(Path("sheet.stk")), 0);
    EXPECT_EQ(back->GetCount(), 2);
    EXPECT_EQ(std::size_t(std::distance(fs::directory_iterator(temp), fs::directory_iterator())), before);
    EXPECT_TRUE(OnlyThese({"sheet.stk"}));
    fs::remove(Path("sheet.stk"));
  }
}

TEST_F(StrokeFileTest, LoadOfAMissingPathEmptiesTheDocument) {
  auto doc = Reader();
  AddStroke(*doc, 5);
  doc->SetBackground(nullptr, 1, 1);
  EXPECT_EQ(doc->LoadFromFile(Path("none.stk")), 1);
  EXPECT_EQ(doc->GetCount(), 0);
  EXPECT_EQ(doc->FBackground, nullptr);
}

// ---- hostile and damaged files ----

// A 4-bit run-length BMP of a few bytes that declares a huge picture.
Bytes RunLengthBomb(std::uint32_t width = 16000, std::uint32_t height = 10000) {
  return hostile::RunLengthPicture(width, height);
}

// A file of a kilobyte or two must not take more than a little memory to
// read, however large its pictures claim to be: the reading ends with the
// picture error instead.
TEST_F(StrokeFileTest, PictureBombsReadWithinLittleMemory) {
  const Bytes bomb = RunLengthBomb();
  Image stamps = Header3();
  for (int i = 0; i < 16; ++i) stamps.U32(1).U32(0).U32(0).U32(0).U32(std::uint32_t(bomb.size())).Raw(bomb.data(), bomb.size());
  Image masks = Header3();
  for (int i = 0; i < 64; ++i) masks.U32(2).U32(0).F32(0).F32(0).F32(1).F32(1).U32(7).U32(1000000);
  Image background = Header3();
  background.U32(5).U32(5).U32(2).U32(1).U32(std::uint32_t(bomb.size())).Raw(bomb.data(), bomb.size());
  const struct Case {
    const char* name;
    Bytes image;
  } cases[] = {
      {"run-length stamps", stamps.Done(kSize3)},
      {"masked stamps without mask bytes", masks.Done(kSize3)},
      {"run-length background", background.Done(kSize3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Path("bomb.stk");
    Store(path, Encode(c.image));
    ASSERT_LT(fs::file_size(path), 2000u);
    bool refused = false;
    const long long growth = hostile::PeakGrowth([&] {
      auto doc = Reader();
      try {
        doc->LoadFromFile(path);
      } catch (const EPictureError&) {
        return;
      }
      std::_Exit(3);
    });
    ASSERT_GE(growth, 0);
    EXPECT_LT(growth, 48ll << 20);
    auto doc = Reader();
    try {
      doc->LoadFromFile(path);
    } catch (const EPictureError&) {
      refused = true;
    }
    EXPECT_TRUE(refused);
    EXPECT_TRUE(OnlyThese({"bomb.stk"}));
  }
}

// The cap never refuses what the writer makes: masked stamps cut from the
// whole work bitmap read back 24 times larger than their masks.
TEST_F(StrokeFileTest, WholeSheetMaskedStampsReadBack) {
  TPenReplay2 doc(1024, 718);
  for (int i = 0; i < 3; ++i) {
    auto picture = std::make_unique<TBitmap>(4096, 2872);
    picture->SetPixel(i, 7, clBlack);
    doc.AddStamp2(std::move(picture), 0, 0, 1024, 718);
  }
  ASSERT_EQ(doc.SaveToFile(Path("sheet.stk"), 1, nullptr, nullptr), 0);
  auto back = Reader();
  ASSERT_EQ(back->LoadFromFile(Path("sheet.stk")), 0);
  ASSERT_EQ(back->GetCount(), 3);
  const TBitmap& last = *static_cast<const TStampData2*>(back->FCurrent)->Picture();
  EXPECT_EQ(last.Width(), 4096);
  EXPECT_EQ(last.Pixel(2, 7), RGB(255, 0, 0));
}

// Whatever is taken in as a picture can be saved: a background of the whole
// picture budget (read from a run-length file of a few bytes) goes into a
// stroke file beside a stroke, and both come back.
TEST_F(StrokeFileTest, BackgroundOfTheWholePictureBudgetIsSavedAndRead) {
  const int w = 8192, h = int(kPictureBudget / std::size_t(TBitmap::StrideFor(w)));
  {
    // 8 bits, run-length, colour 0 a paper tone; its one code ends the picture.
    Bytes bmp(14 + 40 + 4, 0);
    auto put32 = [&](std::size_t at, std::uint32_t v) { std::memcpy(&bmp[at], &v, 4); };
    bmp[0] = 'B', bmp[1] = 'M';
    put32(2, 14 + 40 + 4 + 2);
    put32(10, 14 + 40 + 4);
    put32(14, 40);
    put32(18, std::uint32_t(w));
    put32(22, std::uint32_t(h));
    bmp[26] = 1, bmp[28] = 8, bmp[30] = 1;
    put32(34, 2);
    put32(46, 1);
    bmp[54] = 0xD8, bmp[55] = 0xE8, bmp[56] = 0xF0;
    bmp.insert(bmp.end(), {0, 1});
    Store(Path("paper.bmp"), bmp);
    TPenReplay2 doc(1024, 718);
    AddStroke(doc, 1000);
    doc.FBackground = std::make_unique<TBitmap>();
    doc.FBackground->LoadFromFile(Path("paper.bmp"));
    ASSERT_EQ(doc.FBackground->ImageSize(), kPictureBudget);
    doc.FBackKind = 2;
    ASSERT_EQ(doc.SaveToFile(Path("paper.stk"), 1, nullptr, nullptr), 0);
  }
  auto back = Reader();
  ASSERT_EQ(back->LoadFromFile(Path("paper.stk")), 0);
  EXPECT_EQ(back->GetCount(), 1);
  ASSERT_TRUE(back->FBackground);
  EXPECT_EQ(back->FBackground->Width(), w);
  EXPECT_EQ(back->FBackground->Height(), h);
  EXPECT_EQ(back->FBackground->Pixel(w - 1, h - 1), RGB(240, 232, 216));
}

// Files larger than anything the reading accepts are refused by their size
// and first bytes, without being read: 4 past the codec's limit, 2 when the
// size field cannot match.
TEST_F(StrokeFileTest, HugeSparseFilesAreRefusedWithoutBeingRead) {
  const std::uint64_t size = 3ull << 30;
  const struct Case {
    const char* name;
    Bytes head;
    int result;
  } cases[] = {
      {"encoded", Bytes{'z', 'U', 'E', 'D', 1, 0, 0, 0}, 4},
      {"plain", Header3().Done(kSize3), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Path("huge.stk");
    Store(path, c.head);
    ASSERT_EQ(::truncate(path.c_str(), off_t(size)), 0);
    const auto start = std::chrono::steady_clock::now();
    const long long growth = hostile::PeakGrowth([&] { Reader()->LoadFromFile(path); });
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    ASSERT_GE(growth, 0);
    EXPECT_LT(growth, 16ll << 20);
    EXPECT_EQ(Reader()->LoadFromFile(path), c.result);
  }
}

// A picture beyond the picture budget, or beyond what the image's bytes can
// honestly hold, refuses the whole image before any item exists, as a
// background beyond the budget does: a sheet is never read in part without
// a word. The message names the file, and what it claims against what
// bounds it.
TEST(StrokeImageRefusal, PictureBeyondItsBudgetRefusesTheWholeImage) {
  const auto stroke = [](Image& i) { i.U32(0).U32(7).U32(2).Point(1, 1, 1).Point(2, 2, 0); };
  // 8200 x 8192 pixels (193 MiB) from a mask of 8 MB.
  const std::uint32_t w8 = 8200, h = 8192;
  Image mask = Header3();
  stroke(mask);
  mask.U32(2).U32(1).F32(0).F32(0).F32(100).F32(100).U32(w8).U32(h).Raw(Bytes(w8 / 8 * h, 0x11).data(), w8 / 8 * h);
  stroke(mask);
  const Bytes paper = BmpOf(*Picture(8, 8));
  mask.U32(5).U32(5).U32(2).U32(0).U32(std::uint32_t(paper.size())).Raw(paper.data(), paper.size());
  Image bare = Header3();
  stroke(bare);
  bare.U32(2).U32(1).F32(0).F32(0).F32(1).F32(1).U32(7).U32(0x7FFFFFFF);
  stroke(bare);
  const Bytes bomb = RunLengthBomb();
  Image stamp = Header3();
  stroke(stamp);
  stamp.U32(1).U32(0).U32(0).U32(0).U32(std::uint32_t(bomb.size())).Raw(bomb.data(), bomb.size());
  // Within the picture budget, but not within what some 700 bytes can hold.
  const Bytes claim = RunLengthBomb(4000, 2000);
  Image background = Header3();
  stroke(background);
  background.U32(5).U32(5).U32(2).U32(0).U32(std::uint32_t(claim.size())).Raw(claim.data(), claim.size());
  const Bytes claimed = background.Done(kSize3);
  const struct Case {
    const char* name;
    Bytes image;
    std::string message;
  } cases[] = {
      {"masked stamp beyond the picture budget", mask.Done(kSize3),
       "sheet.stk: the picture of 8200 x 8192 pixels needs 193 MiB, more than the 192 MiB a picture may take"},
      {"masked stamp of no mask bytes", bare.Done(kSize3),
       "sheet.stk: the picture of 7 x 2147483647 pixels needs 49152 MiB, more than the 192 MiB a picture may take"},
      {"stamp beyond the picture budget", stamp.Done(kSize3),
       "sheet.stk: the picture of 16000 x 10000 pixels needs 458 MiB, more than the 192 MiB a picture may take"},
      {"background beyond what the image holds", claimed,
       "sheet.stk: its pictures need 23 MiB, more than its image of " + std::to_string(claimed.size()) +
           " bytes can hold"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPenReplay2 doc(10, 10);
    try {
      stroke_image::ReadImage(doc, c.image.data(), c.image.size(), "sheet.stk");
      ADD_FAILURE() << "read, with " << doc.GetCount() << " items";
    } catch (const EPictureTooLarge& e) {
      EXPECT_EQ(e.what(), c.message);
    }
    EXPECT_EQ(doc.GetCount(), 0) << "no item of the file";
    EXPECT_EQ(doc.FBackground, nullptr);
    EXPECT_EQ(doc.FAuthor[0], 0) << "no header field either";
    EXPECT_EQ(doc.GetWidth(), 10);
  }
}

// Each count of the items' budget refuses alone: for each kind of item, a
// file of as many as the budget holds reads whole, and one a little past it
// is refused before any item exists. Placements of one picture count it
// once, different pictures each.
TEST(StrokeImageRefusal, EachCountOfTheItemsBudgetRefusesJustPastIt) {
  namespace cost = stroke_image::cost;
  const std::uint64_t budget = stroke_image::kStrokeItemsBudget;
  // One stroke at step 4: n records spread into 1 + 4 (n - 1) points.
  const auto points = [](std::uint32_t records) {
    Image i = Header3(0x00010003, 4);
    i.U32(0).U32(7).U32(records);
    for (std::uint32_t k = 0; k < records; ++k) i.Point(float(k % 1000), 1, 1);
    return i.Done(kSize3);
  };
  const std::uint64_t pointsHeld = (budget - cost::Stroke().Memory) / cost::Point().Memory;
  const auto fills = [](std::uint32_t n) {
    Image i = Header3();
    for (std::uint32_t k = 0; k < n; ++k) i.U32(3).U32(1).F32(1).F32(2);
    return i.Done(kSize3);
  };
  const std::uint64_t fillsHeld = budget / cost::Fill().Memory;
  // Masked stamps of no pixels: the items alone.
  const auto stamps = [](std::uint32_t n) {
    Image i = Header3();
    for (std::uint32_t k = 0; k < n; ++k) i.U32(2).U32(1).F32(0).F32(0).F32(1).F32(1).U32(0).U32(0);
    return i.Done(kSize3);
  };
  const std::uint64_t stampsHeld = (budget - cost::Mask(0, 0).Memory) / cost::Stamp(0).Memory;
  // Two different run-length BMP stamps of 4096 x rows, each placed twice;
  // zeros after each make the image large enough for the picture budget.
  const std::uint64_t stride = 4096 * 3, pad = 3u << 20;
  const auto bmps = [&](std::uint32_t rows) {
    Image i = Header3();
    for (int k = 0; k < 4; ++k) {
      Bytes bmp = RunLengthBomb(4096, rows);
      bmp.resize(pad, 0);
      bmp.back() = std::uint8_t(k % 2 + 1);
      i.U32(1).U32(0).U32(0).U32(0).U32(std::uint32_t(bmp.size())).Raw(bmp.data(), bmp.size());
    }
    return i.Done(kSize3);
  };
  const std::uint64_t rowsHeld =
      (budget - 4 * cost::Stamp(pad).Memory - 2 * cost::BmpPicture(4096, 0).Memory) / (2 * stride);
  const struct Case {
    const char* name;
    std::function<Bytes(std::uint32_t)> image;
    std::uint32_t under, over;
    int items;  // read from the file just under, -1 for under itself
  } cases[] = {
      {"points", points, std::uint32_t((pointsHeld - 1) / 4 + 1), std::uint32_t((pointsHeld - 1) / 4 + 2), 1},
      {"fills", fills, std::uint32_t(fillsHeld), std::uint32_t(fillsHeld + 1), -1},
      {"stamps", stamps, std::uint32_t(stampsHeld), std::uint32_t(stampsHeld + 1), -1},
      {"pixels of BMP stamps", bmps, std::uint32_t(rowsHeld), std::uint32_t(rowsHeld + 1), 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      const Bytes under = c.image(c.under);
      TPenReplay2 doc(10, 10);
      EXPECT_EQ(stroke_image::ReadImage(doc, under.data(), under.size(), "sheet.stk"), 0);
      EXPECT_EQ(doc.GetCount(), c.items < 0 ? int(c.under) : c.items);
    }
    const Bytes over = c.image(c.over);
    TPenReplay2 doc(10, 10);
    EXPECT_THROW(stroke_image::ReadImage(doc, over.data(), over.size(), "sheet.stk"), EStrokeFileTooLarge);
    EXPECT_EQ(doc.GetCount(), 0);
  }
}

// Placements of one picture share it while writing and after reading, and
// a masked stamp is held as its mask: eight different stamps placed three
// times each take their masks once each.
TEST(StrokeImageRead, PlacementsOfOnePictureShareIt) {
  const int w = 1024, h = 716;
  TPenReplay2 doc(1024, 718);
  doc.AddPoint(10, 10, 2);
  doc.AddPoint(20, 20, 0);
  for (int i = 0; i < 8; ++i) {
    TBitmap picture(w, h);
    for (int x = 0; x < w; ++x) picture.SetPixel(x, (x * (h - 1)) / (w - 1), RGB(0, 0, 0));
    picture.SetPixel(100 + i, h - 1, RGB(90, 90, 90));
    // Copies of one picture, as the stamp command places them.
    for (int k = 0; k < 3; ++k) doc.AddStamp2(std::make_unique<TBitmap>(picture), float(k), float(i), 1024, 718);
  }
  std::set<const void*> written;
  for (const TVEXAPenData* item = doc.FFirst->FNext; item; item = item->FNext)
    written.insert(static_cast<const TStampData2*>(item)->FPicture.get());
  EXPECT_EQ(written.size(), 8u) << "one picture for its three placements";
  const Bytes image = stroke_image::BuildImage(doc, 1);
  TPenReplay2 back(10, 10);
  ASSERT_EQ(Read(back, image), 0);
  ASSERT_EQ(back.GetCount(), 25);
  std::set<const void*> read;
  for (const TVEXAPenData* item = back.FFirst->FNext; item; item = item->FNext) {
    const auto* stamp = static_cast<const TStampData2*>(item);
    EXPECT_EQ(stamp->FPicture, nullptr);
    read.insert(stamp->FMask.get());
  }
  EXPECT_EQ(read.size(), 8u);
  const std::uint64_t mask = std::uint64_t(w) / 8 * h;
  EXPECT_LT(back.ItemsCost().Memory, 8 * mask + (1u << 20)) << "the masks once each, not 24-bit pixels";
  EXPECT_EQ(stroke_image::BuildImage(back, 1), image) << "and they write the same image again";
}

// Pictures of both kinds in turn each find their own earlier placements.
TEST(StrokeImageRead, StampsOfBothKindsInTurnShareTheirOwnPictures) {
  const Bytes bmp = BmpOf(*Picture(7, 5, 3));
  const std::uint8_t bits[] = {0x81, 0x01};
  Image i = Header3();
  for (int k = 0; k < 2; ++k) {
    i.U32(2).U32(1).F32(1).F32(2).F32(12).F32(2).U32(8).U32(2).Raw(bits, sizeof bits);
    i.U32(1).U32(0).U32(3).U32(4).U32(std::uint32_t(bmp.size())).Raw(bmp.data(), bmp.size());
  }
  TPenReplay2 doc(10, 10);
  ASSERT_EQ(Read(doc, i.Done(kSize3)), 0);
  ASSERT_EQ(doc.GetCount(), 4);
  const auto* mask = static_cast<const TStampData2*>(doc.FFirst);
  const auto* stamp = static_cast<const TStampData*>(mask->FNext);
  const auto* mask2 = static_cast<const TStampData2*>(stamp->FNext);
  const auto* stamp2 = static_cast<const TStampData*>(mask2->FNext);
  EXPECT_EQ(mask->FMask, mask2->FMask);
  EXPECT_EQ(stamp->FPicture, stamp2->FPicture);
  EXPECT_EQ(BmpOf(*stamp2->FPicture), bmp);
  EXPECT_EQ(mask2->Picture()->Pixel(7, 0), RGB(255, 0, 0));
}

// What the document lets a command add, the reader takes back: a sheet of
// short strokes filled until the document refuses a point reads back
// whole, saved with the step that spreads its points the most; placements
// of one picture stop where the plain image would pass its limit.
TEST_F(StrokeFileTest, WhatTheDocumentTakesReadsBack) {
  TPenReplay2 doc(1024, 718);
  int strokes = 0;
  while (doc.CanAddPoint()) {
    doc.AddPoint(float(strokes % 1000), 5, 3);
    doc.AddPoint(float(strokes % 1000), 9, 0);
    ++strokes;
  }
  ASSERT_GT(strokes, 100000);
  ASSERT_EQ(doc.SaveToFile(Path("full.stk"), 4, nullptr, nullptr), 0);
  auto back = Reader();
  ASSERT_EQ(back->LoadFromFile(Path("full.stk")), 0);
  EXPECT_EQ(back->GetCount(), strokes);

  TPenReplay2 stamped(1024, 718);
  auto picture = std::make_shared<TBitmap>(4096, 2864);
  int placed = 0;
  while (stamped.CanAddStamp2(*picture)) {
    stamped.AddStamp2(picture, 0, 0, 1024, 718);
    ++placed;
  }
  ASSERT_GT(placed, 100);
  const auto bmpSize = [](const TBitmap* p) { return std::int64_t(p ? p->StreamSize() : 0); };
  EXPECT_LE(stroke_image::ImageSize(stamped, 1, bmpSize), std::int64_t(kStrokeImageBudget));
  stamped.AddStamp2(picture, 0, 0, 1024, 718);
  EXPECT_GT(stroke_image::ImageSize(stamped, 1, bmpSize), std::int64_t(kStrokeImageBudget));
}

// The reader's errors name the stroke file they come from.
TEST_F(StrokeFileTest, ErrorsNameTheStrokeFile) {
  Image damaged = Header3();
  damaged.U32(0).U32(7).U32(2).Point(1, 1, 1).Point(2, 2, 0);
  const Bytes junk(64, 'x');
  damaged.U32(5).U32(5).U32(2).U32(0).U32(std::uint32_t(junk.size())).Raw(junk.data(), junk.size());
  Store(Path("damaged.stk"), Encode(damaged.Done(kSize3)));
  Image unreal = Header3();
  unreal.U32(2).U32(1).F32(0).F32(0).F32(1).F32(1).U32(7).U32(0x7FFFFFFF);
  Store(Path("unreal.stk"), unreal.Done(kSize3));
  const struct Case {
    const char* name;
    std::string message;
  } cases[] = {
      {"damaged.stk", Path("damaged.stk") + ": not a BMP picture"},
      {"unreal.stk", Path("unreal.stk") + ": the picture of 7 x 2147483647 pixels needs 49152 MiB, more than the "
                                          "192 MiB a picture may take"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      Reader()->LoadFromFile(Path(c.name));
      ADD_FAILURE() << "read";
    } catch (const EPictureError& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
}

// The head of a plain image of n zero-length points at step 4 (the points
// are the zero bytes after it), whose size field says size. Each point is
// spread into four, every second one beginning a stroke of its own: 16
// bytes in the file become about a hundred in the document.
Bytes ZeroLengthPoints(std::uint32_t points, std::uint64_t size) {
  Image i = Header3(0x00010003, 4);
  i.U32(0).U32(0).U32(points);
  Bytes head = i.Done(kSize3);
  head.resize(556 + 12);  // the size field is patched below
  for (int k = 0; k < 4; ++k) head[kSize3 + std::size_t(k)] = std::uint8_t(size >> (8 * k));
  return head;
}

// A small file whose items would take gigabytes, and a plain file of any
// size, are refused with a message naming them before their items exist,
// within the memory of the largest image the codec hands back and a
// little more. The document stays as a failed reading leaves it.
TEST_F(StrokeFileTest, ItemsBeyondTheirBudgetAreRefusedWithinBoundedMemory) {
  const std::uint32_t points = 16'000'000;  // 256 MB of image
  const std::uint64_t size = 556 + 12 + std::uint64_t(points) * 16, gib = 1ull << 30;
  {
    Bytes image = ZeroLengthPoints(points, size);
    image.resize(size);
    Store(Path("sealed.stk"), Encode(image));
  }
  ASSERT_LT(fs::file_size(Path("sealed.stk")), 64u << 10);
  Store(Path("plain.stk"), ZeroLengthPoints(points, size));
  ASSERT_EQ(::truncate(Path("plain.stk").c_str(), off_t(size)), 0);
  Store(Path("gib.stk"), ZeroLengthPoints(std::uint32_t((gib - 556 - 12) / 16), gib));
  ASSERT_EQ(::truncate(Path("gib.stk").c_str(), off_t(gib)), 0);
  // Just past the largest plain image: its size says so, not a rounded one
  // the same as the limit's.
  const std::uint64_t past = kStrokeImageBudget + 1024;
  Store(Path("past.stk"), ZeroLengthPoints(std::uint32_t((past - 556 - 12) / 16), past));
  ASSERT_EQ(::truncate(Path("past.stk").c_str(), off_t(past)), 0);
  const std::string message = ": its strokes and stamps need more than the 128 MiB of memory that the items "
                              "of a stroke file may take";
  const struct Case {
    const char* name;
    std::string message;
  } cases[] = {
      {"sealed.stk", Path("sealed.stk") + message},
      {"plain.stk", Path("plain.stk") + message},
      {"gib.stk", Path("gib.stk") + ": a plain stroke file of 1073741824 bytes, more than the 268435456 bytes "
                                    "(256 MiB) a stroke image may take"},
      {"past.stk", Path("past.stk") + ": a plain stroke file of 268436480 bytes, more than the 268435456 bytes "
                                      "(256 MiB) a stroke image may take"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // 0 refused as it should be, 1 read, 2 another message, 3 another error,
    // 4 something of the file stayed.
    const int status = hostile::InBoundedChild(kStrokeImageBudget + (64u << 20), [&] {
      auto doc = Reader();
      try {
        doc->LoadFromFile(Path(c.name));
        return 1;
      } catch (const EStrokeFileTooLarge& e) {
        if (e.what() != c.message) {
          std::fprintf(stderr, "%s\n", e.what());
          return 2;
        }
      } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 3;
      }
      return doc->GetCount() == 0 && doc->FAuthor[0] == 0 && doc->GetWidth() == 1024 ? 0 : 4;
    });
    EXPECT_EQ(status, 0) << "1 read, 2 another message, 3 another error, 4 not left as a failed reading";
  }
}

#if !defined(__SANITIZE_ADDRESS__)
// A stamp cut from the whole work bitmap, as the new-stamp command cuts one
// after a stroke from corner to corner; mark tells stamps apart.
std::unique_ptr<TBitmap> WholeSheetStamp(int mark) {
  auto picture = std::make_unique<TBitmap>(4096, 2864);
  TCanvas& c = picture->Canvas();
  c.Pen = TPen{RGB(40, 40, 40), 48, TPenMode::pmCopy};
  c.MoveTo(0, 0);
  c.LineTo(4095, 2863);
  picture->SetPixel(100 + mark, 2863, RGB(200, 200, 200));
  return picture;
}

// Sheets of whole-sheet stamps save, and open again, each within 600 MB:
// a stroke and a hundred placements of one new stamp, and eight different
// new stamps placed three times each, placed as the stamp command places
// them. (The address space limit cannot bind a sanitizer's process.)
TEST_F(StrokeFileTest, SheetsOfWholeSheetStampsSaveAndOpenWithinBoundedMemory) {
  const struct Case {
    const char* name;
    int stamps, placements;
  } cases[] = {{"one stamp a hundred times", 1, 100}, {"eight stamps three times", 8, 3}};
  const std::string path = Path("stamps.stk");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int saved = hostile::InBoundedChild(600u << 20, [&] {
      TPenReplay2 doc(1024, 718);
      doc.AddPoint(0, 0, 4);
      doc.AddPoint(1023, 717, 0);
      for (int s = 0; s < c.stamps; ++s) {
        const auto picture = WholeSheetStamp(s);
        for (int k = 0; k < c.placements; ++k) {
          if (!doc.CanAddStamp2(*picture)) return 2;
          doc.AddStamp2(*picture, float(k), float(s), 1024, 718);
        }
      }
      return doc.SaveToFile(path, 1, nullptr, nullptr) == 0 ? 0 : 1;
    });
    ASSERT_EQ(saved, 0) << "1 not saved, 2 refused, -1 out of memory";
    const int opened = hostile::InBoundedChild(600u << 20, [&] {
      auto doc = Reader();
      try {
        return doc->LoadFromFile(path) == 0 && doc->GetCount() == 1 + c.stamps * c.placements ? 0 : 1;
      } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
      }
    });
    EXPECT_EQ(opened, 0) << "1 not read whole, 2 refused, -1 out of memory";
  }
}
#endif

// The budget is far above what a hand can write: three hours of writing at
// 200 points a second, saved with the step that spreads points the most,
// reads back whole.
TEST_F(StrokeFileTest, HoursOfWritingReadBackWhole) {
  TPenReplay2 doc(1024, 718);
  const int strokes = 3 * 3600 * 200 / 100;
  for (int s = 0; s < strokes; ++s)
    for (int i = 0; i < 100; ++i) doc.AddPoint(float(s % 1000), float(i), i == 99 ? 0.0f : 4.0f);
  ASSERT_EQ(doc.SaveToFile(Path("hours.stk"), 4, nullptr, nullptr), 0);
  auto back = Reader();
  ASSERT_EQ(back->LoadFromFile(Path("hours.stk")), 0);
  EXPECT_EQ(back->GetCount(), strokes);
  EXPECT_EQ(Points(back->FCurrent).size(), 101u) << "every fourth point and the last, spread by four";
}

// A FIFO at the path is not a stroke file: 1 at once, never a hang.
TEST_F(StrokeFileTest, FifoAtThePathCannotBeOpened) {
  hostile::TFifo fifo(Path("fifo.stk"));
  ASSERT_TRUE(fifo.Made());
  EXPECT_EQ(Reader()->LoadFromFile(Path("fifo.stk")), 1);
  EXPECT_FALSE(fifo.Blocked());
}

// Under a file-size limit the save fails with 1 instead of ending the
// process, and nothing of it stays: not the temporary plain image with the
// password, not a part of the new file.
TEST_F(StrokeFileTest, SaveUnderAFileSizeLimitReturnsOneLeavingNothing) {
  TPenReplay2 doc(1024, 718);
  auto noise = Picture(200, 200, 9);  // random pixels do not compress
  doc.SetBackground(noise.get(), 2, 0);
  const rlim_t plain = stroke_image::BuildImage(doc, 1).size();
  // The plain image fails, or the encoded file (noise grows a little).
  for (const rlim_t limit : {rlim_t(100), plain + 4}) {
    SCOPED_TRACE(limit);
    EXPECT_EQ(UnderFileSizeLimit(limit, [&] { return doc.SaveToFile(Path("big.stk"), 1, "me", "secret"); }), 1)
        << "-1: ended by a signal";
    EXPECT_TRUE(OnlyThese({}));
  }
}

// Saves killed at any moment leave no file but the stroke file itself once
// the next save has run; no plain image with the password ever stays.
TEST_F(StrokeFileTest, KilledSavesLeaveNothingBehind) {
  TPenReplay2 doc(1024, 718);
  auto noise = Picture(120, 120, 5);
  doc.SetBackground(noise.get(), 2, 0);
  const std::string path = Path("k.stk");
  ASSERT_EQ(doc.SaveToFile(path, 1, "me", "secret"), 0);
  std::mt19937 random(11);
  for (int kill = 0; kill < 40; ++kill) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (;;) doc.SaveToFile(path, 1, "me", "secret");
    }
    ::usleep(useconds_t(2000 + random() % 8000));
    ::kill(child, SIGKILL);
    int status;
    ::waitpid(child, &status, 0);
    for (const auto& e : fs::directory_iterator(FDir))
      EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << e.path();
  }
  ASSERT_EQ(doc.SaveToFile(path, 1, "me", "secret"), 0);
  EXPECT_TRUE(OnlyThese({"k.stk"}));
  EXPECT_EQ(Reader()->LoadFromFile(path), 0);
}

#if !defined(__SANITIZE_ADDRESS__)
// Memory that runs out while the pictures are made is the picture error,
// never an exception of the C++ library out of LoadFromFile; a masked stamp
// keeps its mask, so that a picture of 96 MB from 4 MB of mask bytes reads
// in the room of the mask. (The address space limit this needs cannot bind
// a sanitizer's process.)
TEST_F(StrokeFileTest, RunningOutOfMemoryIsThePictureError) {
  // 4096 x 8192 pixels either way, backed by 4 MB of the file (stored
  // sparse): the mask's bytes, or zeros behind a run-length BMP.
  const std::uint32_t w8 = 4096, h = 8192, mask = w8 / 8 * h;
  Image masked = Header3();
  masked.U32(2).U32(1).F32(0).F32(0).F32(100).F32(100).U32(w8).U32(h);
  const Bytes bomb = RunLengthBomb(w8, h);
  Image stamp = Header3();
  stamp.U32(1).U32(0).U32(0).U32(0).U32(mask).Raw(bomb.data(), bomb.size());
  const struct Case {
    const char* name;
    Bytes head;
    std::size_t rest;
    int status;
  } cases[] = {
      {"masked stamp", masked.Done(kSize3, -std::int64_t(mask)), mask, 4},
      {"run-length stamp", stamp.Done(kSize3, -std::int64_t(mask - bomb.size())), mask - bomb.size(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Path("big.stk");
    Store(path, c.head);
    ASSERT_EQ(::truncate(path.c_str(), off_t(c.head.size() + c.rest)), 0);
    // Room for the file's bytes and the mask, not for a picture.
    const int status = hostile::InBoundedChild(40u << 20, [&] {
      auto doc = Reader();
      try {
        return doc->LoadFromFile(path) == 1 ? 3 : 4;
      } catch (const EPictureError&) {
        return 0;
      } catch (...) {
        return 5;
      }
    });
    EXPECT_EQ(status, c.status)
        << "0: the picture error, 3: the file could not be read, 4: read whole, 5: another exception, -1: ended "
           "by a signal";
  }
}
#endif

}  // namespace

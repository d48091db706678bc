#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <vector>

#include "PictureFiles.h"
#include "tests/support/HostileFiles.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/PictureFile.h"

namespace {

std::string Save(const TBitmap& b) {
  std::ostringstream out;
  b.SaveToStream(out);
  return out.str();
}

std::uint32_t U32At(const std::string& s, std::size_t at) {
  std::uint32_t v;
  std::memcpy(&v, s.data() + at, 4);
  return v;
}

void EXPECT_SAME_PIXELS(const TBitmap& a, const TBitmap& b) {
  ASSERT_EQ(a.Width(), b.Width());
  ASSERT_EQ(a.Height(), b.Height());
  EXPECT_EQ(BitmapToRgb(a), BitmapToRgb(b));
}

// A BMP header of our own making, for inputs that lie.
struct RawBmp {
  std::int32_t width = 2, height = 2;
  std::uint16_t planes = 1, bits = 24;
  std::uint32_t compression = 0, offBits = 54, infoSize = 40, colours = 0;
  std::size_t pixelBytes = 16;
  std::string Bytes() const {
    std::string s(14 + 40, '\0');
    s[0] = 'B', s[1] = 'M';
    auto put32 = [&](std::size_t at, std::uint32_t v) { std::memcpy(&s[at], &v, 4); };
    auto put16 = [&](std::size_t at, std::uint16_t v) { std::memcpy(&s[at], &v, 2); };
    put32(2, std::uint32_t(54 + pixelBytes));
    put32(10, offBits);
    put32(14, infoSize);
    put32(18, std::uint32_t(width));
    put32(22, std::uint32_t(height));
    put16(26, planes);
    put16(28, bits);
    put32(30, compression);
    put32(46, colours);
    return s + std::string(pixelBytes, '\x40');
  }
};

}  // namespace

TEST(BmpStream, WritesTheStandardHeaders) {
  TBitmap b(5, 3);
  const std::string s = Save(b);
  struct Field {
    std::size_t at;
    std::uint32_t value;
    const char* what;
  } fields[] = {{2, 14 + 40 + 16 * 3, "file size"}, {10, 54, "pixel offset"}, {14, 40, "info size"},
                {18, 5, "width"},   {22, 3, "height (bottom-up)"},  {30, 0, "no compression"},
                {34, 48, "image size"}};
  ASSERT_EQ(s.size(), b.StreamSize());
  EXPECT_EQ(s.substr(0, 2), "BM");
  for (const Field& f : fields) EXPECT_EQ(U32At(s, f.at), f.value) << f.what;
  EXPECT_EQ(s[26], 1) << "planes";
  EXPECT_EQ(s[28], 24) << "bits per pixel";
  EXPECT_EQ(s[54 + 15], 0) << "row filler bytes are zero";
}

TEST(BmpStream, RoundTripsEveryRowPadding) {
  for (int width : {1, 2, 3, 4, 5, 7}) {
    TBitmap b(width, 3);
    FillPattern(b, unsigned(width));
    std::istringstream in(Save(b));
    TBitmap back;
    back.LoadFromStream(in);
    EXPECT_SAME_PIXELS(b, back);
  }
}

// The file the export writes from one block holds the stream's bytes, its
// row filler zero though the bitmap's own filler is not.
TEST(BmpStream, TheEncodedFileIsTheStreamsBytes) {
  for (int width : {0, 1, 2, 3, 4, 5, 7, 8}) {
    SCOPED_TRACE(width);
    TBitmap b(width, width == 0 ? 0 : 3);
    FillPattern(b, unsigned(width));
    const TEncodedPicture encoded = TEncodedPicture::Bmp(b, "stream");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(encoded.Data()), encoded.Size()), Save(b));
  }
}

TEST(BmpStream, ReadingStopsRightBehindThePicture) {
  TBitmap a(3, 2), b(1, 1), empty;
  FillPattern(a);
  b.SetPixel(0, 0, RGB(1, 2, 3));
  std::istringstream in(Save(a) + Save(empty) + Save(b) + "tail");
  TBitmap ra, re, rb;
  ra.LoadFromStream(in);
  re.LoadFromStream(in);
  rb.LoadFromStream(in);
  EXPECT_SAME_PIXELS(a, ra);
  EXPECT_TRUE(re.Empty());
  EXPECT_EQ(rb.Pixel(0, 0), RGB(1, 2, 3));
  std::string rest;
  in >> rest;
  EXPECT_EQ(rest, "tail");
}

TEST(BmpStream, FileRoundTripAndErrorsNameThePath) {
  TempDir dir;
  TBitmap b(4, 4);
  FillPattern(b);
  b.SaveToFile(dir / "a.bmp");
  TBitmap back;
  back.LoadFromFile(dir / "a.bmp");
  EXPECT_SAME_PIXELS(b, back);
  const std::string missing = dir / "missing.bmp";
  try {
    back.LoadFromFile(missing);
    FAIL();
  } catch (const EPictureError& e) {
    EXPECT_NE(std::string(e.what()).find(missing), std::string::npos) << e.what();
  }
  EXPECT_THROW(b.SaveToFile(dir / "no/such/folder.bmp"), EPictureError);
  const std::vector<std::uint8_t> whole = ReadBytes(dir / "a.bmp");
  WriteBytes(dir / "cut.bmp", std::vector<std::uint8_t>(whole.begin(), whole.begin() + 60));
  try {
    back.LoadFromFile(dir / "cut.bmp");
    FAIL();
  } catch (const EPictureError& e) {
    EXPECT_NE(std::string(e.what()).find("cut.bmp"), std::string::npos) << e.what();
  }
}

// Pictures written by ImageMagick, checked against its own decoding.
namespace {

// The rows ReadBmpRows hands over, every third one asked for, laid into a
// bitmap of the picture's size; the others stay black.
struct TEveryThirdRow : TBmpRows {
  TBitmap Got;
  std::vector<int> Order;
  void Begin(int width, int height) override {
    Got.SetSize(width, height);
    std::memset(Got.Bits(), 0, Got.ImageSize());
  }
  bool Wants(int y) const override { return y % 3 == 1; }
  void Take(int y, const std::uint8_t* pixels) override {
    std::memcpy(Got.ScanLine(y), pixels, std::size_t(Got.Width()) * 3);
    Order.push_back(y);
  }
};

// What ReadBmpRows must hand over: the loaded picture's wanted rows.
TBitmap EveryThirdRowOf(const TBitmap& whole) {
  TBitmap b = whole;
  for (int y = 0; y < b.Height(); ++y)
    if (y % 3 != 1) std::memset(b.ScanLine(y), 0, std::size_t(b.Width()) * 3);
  return b;
}

}  // namespace

TEST(BmpStream, ReadsForeignDepthsAndTopDownRows) {
  if (!HaveConvert()) GTEST_SKIP() << "ImageMagick's convert is not installed";
  TempDir dir;
  const std::string source = dir / "source.bmp";
  ASSERT_EQ(Shell("convert -size 23x13 xc: -sparse-color barycentric "
                  "'0,0 red 22,0 lime 0,12 blue 22,12 yellow' -depth 8 BMP3:'" + source + "'"),
            0);
  struct Case {
    const char* name;
    const char* options;  // between the source and the output name
    int bits;             // as the file must hold it, checked to keep the test honest
  } cases[] = {
      {"mono.bmp", "-monochrome BMP3:", 1},
      {"grey16.bmp", "-colorspace gray -colors 16 -type Palette -compress none BMP3:", 4},
      {"palette.bmp", "-colors 200 -type Palette -compress none BMP3:", 8},
      {"rle8.bmp", "-colors 200 -type Palette BMP3:", 8},
      {"true.bmp", "BMP3:", 24},
      {"core.bmp", "BMP2:", 24},
      {"alpha.bmp", "-alpha on BMP:", 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir / c.name;
    ASSERT_EQ(Shell("convert '" + source + "' " + c.options + "'" + path + "'"), 0);
    const std::vector<std::uint8_t> file = ReadBytes(path);
    const std::size_t bitsAt = (file[14] == 12) ? 24 : 28;
    ASSERT_EQ(file[bitsAt], c.bits);
    if (std::string(c.name) == "rle8.bmp") {
      ASSERT_EQ(file[30], 1) << "run-length coded";
    }
    TBitmap b;
    b.LoadFromFile(path);
    EXPECT_EQ(b.Width(), 23);
    EXPECT_EQ(b.Height(), 13);
    EXPECT_EQ(BitmapToRgb(b), ConvertToRgb(dir, path));
    TEveryThirdRow rows;
    ReadBmpRows(path, rows);
    EXPECT_EQ(BitmapToRgb(rows.Got), BitmapToRgb(EveryThirdRowOf(b)));
    EXPECT_EQ(rows.Order.size(), 4u);
  }
  // Top-down: the same 24-bit file with its rows reversed and a negative height.
  std::vector<std::uint8_t> file = ReadBytes(dir / "true.bmp");
  const std::size_t off = file[10] | (file[11] << 8), stride = 72;
  std::vector<std::uint8_t> flipped(file.begin(), file.begin() + std::ptrdiff_t(off));
  for (int r = 12; r >= 0; --r)
    flipped.insert(flipped.end(), file.begin() + std::ptrdiff_t(off + r * stride),
                   file.begin() + std::ptrdiff_t(off + (r + 1) * stride));
  const std::int32_t negative = -13;
  std::memcpy(&flipped[22], &negative, 4);
  WriteBytes(dir / "topdown.bmp", flipped);
  TBitmap topDown;
  topDown.LoadFromFile(dir / "topdown.bmp");
  EXPECT_EQ(BitmapToRgb(topDown), ConvertToRgb(dir, dir / "true.bmp"));
  TEveryThirdRow rows;
  ReadBmpRows(dir / "topdown.bmp", rows);
  EXPECT_EQ(BitmapToRgb(rows.Got), BitmapToRgb(EveryThirdRowOf(topDown)));
  EXPECT_EQ(rows.Order, (std::vector<int>{1, 4, 7, 10}));  // in the file's order, top row first
}

TEST(BmpStream, PaletteIndexBeyondTheTableReadsBlack) {
  RawBmp raw;
  raw.width = 2, raw.height = 1, raw.bits = 8, raw.colours = 1, raw.offBits = 58, raw.pixelBytes = 4;
  std::string s = raw.Bytes();
  s.insert(54, std::string("\x10\x20\x30\x00", 4));  // one entry: blue 0x10, green 0x20, red 0x30
  s[58] = 0, s[59] = 7;                                // entry 0, entry 7 (missing)
  std::istringstream in(s);
  TBitmap b;
  b.LoadFromStream(in);
  EXPECT_EQ(b.Pixel(0, 0), RGB(0x30, 0x20, 0x10));
  EXPECT_EQ(b.Pixel(1, 0), clBlack);
}

TEST(BmpStream, BadInputRaisesPictureErrorAndLeavesTheBitmap) {
  auto with = [](auto change) {
    RawBmp r;
    change(r);
    return r.Bytes();
  };
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"signature only", "BM"},
      {"wrong signature", "XX" + RawBmp().Bytes().substr(2)},
      {"cut in the info header", RawBmp().Bytes().substr(0, 30)},
      {"cut in the pixels", RawBmp().Bytes().substr(0, 60)},
      {"pixels before the headers end", with([](RawBmp& r) { r.offBits = 20; })},
      {"huge size, tiny data", with([](RawBmp& r) { r.width = r.height = 1000000; })},
      {"huge width", with([](RawBmp& r) { r.width = 0x7FFFFFFF, r.height = 1; })},
      {"most negative height", with([](RawBmp& r) { r.height = std::int32_t(0x80000000u); })},
      {"negative width", with([](RawBmp& r) { r.width = -2; })},
      {"16 bits with cut colour masks", with([](RawBmp& r) { r.bits = 16, r.compression = 3, r.pixelBytes = 4; })},
      {"0 bits", with([](RawBmp& r) { r.bits = 0; })},
      {"run-length without its size", with([](RawBmp& r) { r.bits = 8, r.compression = 1; })},
      {"run-length of 24 bits", with([](RawBmp& r) { r.compression = 1; })},
      {"JPEG inside", with([](RawBmp& r) { r.compression = 4; })},
      {"planes 0", with([](RawBmp& r) { r.planes = 0; })},
      {"info header size 0", with([](RawBmp& r) { r.infoSize = 0; })},
      {"info header size huge", with([](RawBmp& r) { r.infoSize = 0xFFFFFFF0u; })},
      {"colour table cut", with([](RawBmp& r) { r.bits = 8, r.pixelBytes = 10; })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TBitmap b(1, 1);
    b.SetPixel(0, 0, RGB(5, 6, 7));
    std::istringstream in(c.bytes);
    try {
      b.LoadFromStream(in);
      ADD_FAILURE() << "no error";
    } catch (const EPictureError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("stream", 0), 0u) << e.what();
    }
    EXPECT_EQ(b.Width(), 1);
    EXPECT_EQ(b.Pixel(0, 0), RGB(5, 6, 7));
  }
}

// A stream that cannot seek: the reader must still refuse a lie before it
// allocates the bitmap, and read a true picture.
TEST(BmpStream, ReadsFromStreamsThatCannotSeek) {
  struct NoSeek : std::streambuf {
    explicit NoSeek(std::string s) : data(std::move(s)) { setg(data.data(), data.data(), data.data() + data.size()); }
    pos_type seekoff(off_type, std::ios::seekdir, std::ios::openmode) override { return pos_type(-1); }
    std::string data;
  };
  TBitmap b(3, 3);
  FillPattern(b);
  NoSeek good(Save(b));
  std::istream in(&good);
  TBitmap back;
  back.LoadFromStream(in);
  EXPECT_SAME_PIXELS(b, back);
  RawBmp lie;
  lie.width = 10000, lie.height = 10000;
  NoSeek bad(lie.Bytes());
  std::istream badIn(&bad);
  EXPECT_THROW(back.LoadFromStream(badIn), EPictureError);
}

TEST(BmpStream, NoPixelsLoadsEmptyWhateverTheOtherSideClaims) {
  struct Case {
    std::int32_t width, height;
  } cases[] = {{0, 0x7FFFFFFF}, {0, -0x7FFFFFFF}, {0x7FFFFFF, 0}};
  for (const Case& c : cases) {
    RawBmp raw;
    raw.width = c.width, raw.height = c.height, raw.pixelBytes = 0;
    std::istringstream in(raw.Bytes());
    TBitmap b(2, 2);
    b.LoadFromStream(in);
    EXPECT_TRUE(b.Empty());
    EXPECT_EQ(b.Width(), 0);
    EXPECT_EQ(b.Height(), 0);
  }
}

// Hand-made runs: a run, a literal run with its padding, a jump, end of line
// and end of picture; then runs that point outside the picture or stop short.
TEST(BmpStream, RunLengthCodesAndTheirLimits) {
  auto picture = [](std::string runs) {
    RawBmp raw;
    raw.width = 4, raw.height = 3, raw.bits = 8, raw.compression = 1, raw.colours = 4, raw.offBits = 54 + 16;
    raw.pixelBytes = 0;
    std::string s = raw.Bytes();
    std::uint32_t size = std::uint32_t(runs.size());
    std::memcpy(&s[34], &size, 4);
    s += std::string("\x00\x00\x00\x00\x00\x00\xFF\x00\x00\xFF\x00\x00\xFF\x00\x00\x00", 16);  // black, red, green, blue
    return s + runs;
  };
  const std::string good("\x02\x01\x00\x03\x02\x03\x01\x00\x00\x00\x00\x02\x01\x00\x01\x02\x00\x01", 18);
  std::istringstream in(picture(good));
  TBitmap b;
  b.LoadFromStream(in);
  // Bottom row: red, red, then the literal green, blue, red, whose red falls past the row's end.
  EXPECT_EQ(b.Pixel(0, 2), RGB(255, 0, 0));
  EXPECT_EQ(b.Pixel(1, 2), RGB(255, 0, 0));
  EXPECT_EQ(b.Pixel(2, 2), RGB(0, 255, 0));
  EXPECT_EQ(b.Pixel(3, 2), RGB(0, 0, 255));
  // Middle row: a jump of one column and no row, then one green pixel.
  EXPECT_EQ(b.Pixel(0, 1), clBlack);
  EXPECT_EQ(b.Pixel(1, 1), RGB(0, 255, 0));
  EXPECT_EQ(b.Pixel(0, 0), clBlack) << "never reached";
  struct Case {
    const char* what;
    std::string runs;
    bool fails;
  } cases[] = {
      {"run far past the row end", std::string("\xFF\x01\x00\x01", 4), false},
      {"jump far below the picture", std::string("\x00\x02\xFF\xFF\x05\x01", 6), false},
      {"no end marker", std::string("\x02\x01", 2), false},
      {"literal run cut", std::string("\x00\x09\x01\x02", 4), true},
      {"jump cut", std::string("\x00\x02\x01", 3), true},
  };
  for (const Case& c : cases) {
    std::istringstream bad(picture(c.runs));
    TBitmap t;
    if (c.fails) {
      EXPECT_THROW(t.LoadFromStream(bad), EPictureError) << c.what;
    } else {
      EXPECT_NO_THROW(t.LoadFromStream(bad)) << c.what;
    }
  }
}

namespace {

// A 16-bit BMP of 3 x 2 pixels (rows padded to 8 bytes), bottom row first,
// with colour masks after a 40-byte header or inside a longer one.
std::string Bmp16(std::uint32_t compression, std::uint32_t infoSize, const std::vector<std::uint32_t>& masks,
                  const std::uint16_t (&pixels)[6]) {
  const bool masksAfter = infoSize == 40 && !masks.empty();
  std::string info(infoSize, '\0');
  auto put32 = [](std::string& s, std::size_t at, std::uint32_t v) { std::memcpy(&s[at], &v, 4); };
  put32(info, 0, infoSize);
  put32(info, 4, 3);
  put32(info, 8, 2);
  info[12] = 1, info[14] = 16;
  put32(info, 16, compression);
  if (!masksAfter)
    for (std::size_t i = 0; i < masks.size(); ++i) put32(info, 40 + 4 * i, masks[i]);
  std::string extra;
  if (masksAfter)
    for (std::uint32_t m : masks) extra.append(reinterpret_cast<const char*>(&m), 4);
  std::string rows;
  for (int r = 0; r < 2; ++r) {
    rows.append(reinterpret_cast<const char*>(&pixels[3 * r]), 6);
    rows.append(2, '\0');
  }
  std::string file(14, '\0');
  file[0] = 'B', file[1] = 'M';
  const std::uint32_t off = std::uint32_t(14 + info.size() + extra.size());
  put32(file, 2, std::uint32_t(off + rows.size()));
  put32(file, 10, off);
  return file + info + extra + rows;
}

}  // namespace

// Pixels of 16 bits: 5-5-5 without masks, 5-6-5 and other layouts by their
// masks; each channel is scaled to 0..255.
TEST(BmpStream, ReadsSixteenBitLayouts) {
  const struct Case {
    const char* what;
    std::uint32_t compression, infoSize;
    std::vector<std::uint32_t> masks;
    std::uint16_t pixels[6];  // bottom row first: red, green, blue, white, black, mid grey
    std::uint8_t mid[3];      // red, green, blue of the mid grey
  } cases[] = {
      {"5-5-5", 0, 40, {}, {0x7C00, 0x03E0, 0x001F, 0x7FFF, 0, 0x4210}, {132, 132, 132}},
      {"5-6-5 masks after the header", 3, 40, {0xF800, 0x07E0, 0x001F},
       {0xF800, 0x07E0, 0x001F, 0xFFFF, 0, 0x8410}, {132, 130, 132}},
      {"4-4-4 masks in the header", 3, 56, {0x0F00, 0x00F0, 0x000F},
       {0x0F00, 0x00F0, 0x000F, 0x0FFF, 0, 0x0888}, {136, 136, 136}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::istringstream in(Bmp16(c.compression, c.infoSize, c.masks, c.pixels));
    TBitmap b;
    ASSERT_NO_THROW(b.LoadFromStream(in));
    ASSERT_EQ(b.Width(), 3);
    ASSERT_EQ(b.Height(), 2);
    EXPECT_EQ(b.Pixel(0, 1), RGB(255, 0, 0));
    EXPECT_EQ(b.Pixel(1, 1), RGB(0, 255, 0));
    EXPECT_EQ(b.Pixel(2, 1), RGB(0, 0, 255));
    EXPECT_EQ(b.Pixel(0, 0), RGB(255, 255, 255));
    EXPECT_EQ(b.Pixel(1, 0), RGB(0, 0, 0));
    EXPECT_EQ(b.Pixel(2, 0), RGB(c.mid[0], c.mid[1], c.mid[2]));
  }
}

// Run-length data of a few bytes that claims 160 million pixels, past the
// budget: refused before its bitmap exists, and the reading stays small.
TEST(BmpStream, RunLengthBombIsRefusedWithinLittleMemory) {
  RawBmp r;
  r.bits = 8, r.compression = 1, r.width = 16000, r.height = 10000, r.pixelBytes = 1024 + 6, r.offBits = 54 + 1024;
  std::string bytes = r.Bytes();
  std::memcpy(&bytes[34], "\x06\0\0\0", 4);  // the run-length data's size
  std::memcpy(&bytes[bytes.size() - 6], "\xff\x01\x00\x00\x00\x01", 6);
  const long long growth = hostile::PeakGrowth([&] {
    std::istringstream in(bytes);
    TBitmap b;
    try {
      b.LoadFromStream(in);
      std::_Exit(3);
    } catch (const EPictureError&) {
    }
  });
  ASSERT_GE(growth, 0);
  EXPECT_LT(growth, 16ll << 20);
  std::istringstream in(bytes);
  TBitmap b;
  EXPECT_THROW(b.LoadFromStream(in), EPictureError);
}

// A FIFO at a picture's name is refused at once, never waited for.
TEST(BmpStream, FifoOrFolderAtThePathFailsAtOnce) {
  TempDir dir;
  const std::string fifo = dir / "fifo.bmp";
  hostile::TFifo guard(fifo);
  ASSERT_TRUE(guard.Made());
  TBitmap b;
  EXPECT_THROW(b.LoadFromFile(fifo), EPictureError);
  EXPECT_THROW(b.LoadFromFile(dir / "."), EPictureError);
  EXPECT_FALSE(guard.Blocked());
}

namespace {

// An 8-bit run-length BMP written byte by byte: colour 0 a paper tone,
// colour 1 red, then the coded rows as given.
constexpr TColor kPaperTone = RGB(240, 232, 216);
std::string RunLength8(int width, int height, const std::string& runs) {
  RawBmp raw;
  raw.width = width, raw.height = height, raw.bits = 8, raw.compression = 1, raw.colours = 2, raw.offBits = 54 + 8;
  raw.pixelBytes = 0;
  std::string s = raw.Bytes();
  const std::uint32_t size = std::uint32_t(runs.size()), fileSize = std::uint32_t(s.size() + 8 + runs.size());
  std::memcpy(&s[34], &size, 4);
  std::memcpy(&s[2], &fileSize, 4);
  s += std::string("\xD8\xE8\xF0\x00\x00\x00\xFF\x00", 8);
  return s + runs;
}

std::string Repeat(const std::string& row, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += row;
  return s;
}

}  // namespace

// Rows that end early by end of line, a jump or end of picture legally leave
// pixels unwritten, however few bytes the data then takes: the picture reads
// whole, unwritten pixels in colour 0. Data cut short still fails.
TEST(BmpStream, RunLengthRowsEndingEarlyReadWhole) {
  const int w = 1024, h = 718;
  const std::string redThenEnd("\x28\x01\x00\x00", 4);  // 40 red, end of line
  const std::string end("\x00\x01", 2);
  const struct Case {
    const char* what;
    std::string runs;
    bool (*red)(int x, int rowFromBottom);
  } cases[] = {
      {"40 red a row, end of line", Repeat(redThenEnd, h) + end, [](int x, int) { return x < 40; }},
      {"a jump inside each row", Repeat(std::string("\x14\x01\x00\x02\x14\x00\x14\x01\x00\x00", 10), h) + end,
       [](int x, int) { return x < 20 || (x >= 40 && x < 60); }},
      {"end of picture halfway", Repeat(redThenEnd, h / 2) + end,
       [](int x, int row) { return x < 40 && row < h / 2; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = RunLength8(w, h, c.runs);
    EXPECT_LT(file.size(), 8000u);
    std::istringstream in(file);
    TBitmap b;
    ASSERT_NO_THROW(b.LoadFromStream(in));
    ASSERT_EQ(b.Width(), w);
    ASSERT_EQ(b.Height(), h);
    int wrong = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) wrong += b.Pixel(x, y) != (c.red(x, h - 1 - y) ? RGB(255, 0, 0) : kPaperTone);
    EXPECT_EQ(wrong, 0);
  }
  std::string cut = RunLength8(w, h, Repeat(redThenEnd, h) + end);
  cut.resize(cut.size() - 100);
  std::istringstream in(cut);
  TBitmap b;
  EXPECT_THROW(b.LoadFromStream(in), EPictureError) << "data shorter than its size field";
}

// A picture past the budget is refused by its header, before its pixels
// exist, with a message that names it and its size; one at the budget
// passes the same check.
TEST(BmpStream, PictureBeyondTheBudgetIsRefusedBeforeItsPixels) {
  const int side = 8192;
  ASSERT_EQ(std::size_t(TBitmap::StrideFor(side)) * side, kPictureBudget);
  EXPECT_NO_THROW(CheckPictureSize("at", side, side));
  const struct Case {
    const char* what;
    std::int32_t width, height;
    std::uint16_t bits;
    std::uint32_t compression;
  } cases[] = {
      {"24 bits, one row too many", side, side + 1, 24, 0},
      {"run-length, one column too many", side + 1, side, 8, 1},
      {"1 bit", 100000, 20000, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RawBmp r;
    r.width = c.width, r.height = c.height, r.bits = c.bits, r.compression = c.compression, r.pixelBytes = 64;
    r.offBits = 54 + (c.bits <= 8 ? 4u << c.bits : 0u);
    std::string bytes = r.Bytes() + std::string(r.offBits, '\0');
    std::memcpy(&bytes[34], "\x40\0\0\0", 4);
    std::string message;
    const long long growth = hostile::PeakGrowth([&] {
      std::istringstream in(bytes);
      TBitmap b;
      b.LoadFromStream(in);
      std::_Exit(3);
    });
    ASSERT_GE(growth, 0);
    EXPECT_LT(growth, 16ll << 20);
    try {
      std::istringstream in(bytes);
      TBitmap b;
      b.LoadFromStream(in);
      ADD_FAILURE() << "read";
    } catch (const EPictureTooLarge& e) {
      message = e.what();
    }
    EXPECT_EQ(message.rfind("stream: ", 0), 0u) << message;
    EXPECT_NE(message.find(std::to_string(c.width) + " x " + std::to_string(c.height)), std::string::npos) << message;
  }
}

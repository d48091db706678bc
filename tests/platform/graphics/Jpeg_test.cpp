#include "platform/graphics/Jpeg.h"

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <malloc.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "PictureFiles.h"
#include "platform/graphics/PictureFile.h"
#include "tests/support/HostileFiles.h"

namespace {

TBitmap Smooth(int w, int h) {
  TBitmap b(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.SetPixel(x, y, RGB(std::uint8_t(x * 4), std::uint8_t(y * 4), 128));
  return b;
}

int MaxDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  if (a.size() != b.size()) return 256;
  int worst = 0;
  for (std::size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
  return worst;
}

void ExpectPictureError(const std::vector<std::uint8_t>& bytes, const char* what) {
  try {
    DecodeJpeg(bytes.data(), bytes.size(), "stream");
    ADD_FAILURE() << what << ": no error";
  } catch (const EPictureError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("stream: ", 0), 0u) << e.what();
  }
}

}  // namespace

TEST(Jpeg, RoundTripAtQuality90) {
  const TBitmap picture = Smooth(37, 21);
  TJPEGImage jpeg;
  EXPECT_EQ(jpeg.CompressionQuality, 90);
  jpeg.Assign(picture);
  std::stringstream bytes;
  jpeg.SaveToStream(bytes);
  TJPEGImage back;
  back.LoadFromStream(bytes);
  EXPECT_EQ(back.Width(), 37);
  EXPECT_EQ(back.Height(), 21);
  EXPECT_LE(MaxDifference(BitmapToRgb(back.Bitmap()), BitmapToRgb(picture)), 12);
  const std::vector<std::uint8_t> low = EncodeJpeg(picture, 10, "stream");
  EXPECT_LT(low.size(), bytes.str().size()) << "quality reaches the encoder";
}

TEST(Jpeg, DecodesConvertsColourAndGreyscaleFiles) {
  if (!HaveConvert()) GTEST_SKIP() << "ImageMagick's convert is not installed";
  TempDir dir;
  struct Case {
    const char* name;
    const char* options;
    int components;
  } cases[] = {{"colour.jpg", "", 3},
               {"grey.jpg", "-colorspace gray", 1},
               {"progressive.jpg", "-interlace JPEG", 3},
               {"cmyk.jpg", "-colorspace CMYK", 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir / c.name;
    ASSERT_EQ(Shell(std::string("convert -size 31x17 xc: -sparse-color barycentric '0,0 red 30,0 lime 0,16 blue' ") +
                    c.options + " -quality 85 '" + path + "'"),
              0);
    TJPEGImage jpeg;
    jpeg.LoadFromFile(path);
    EXPECT_EQ(jpeg.Width(), 31);
    EXPECT_EQ(jpeg.Height(), 17);
    EXPECT_LE(MaxDifference(BitmapToRgb(jpeg.Bitmap()), ConvertToRgb(dir, path)), 3);
    if (c.components == 1) {
      const TColor p = jpeg.Bitmap().Pixel(20, 5);
      EXPECT_TRUE(GetRValue(p) == GetGValue(p) && GetGValue(p) == GetBValue(p));
    }
  }
}

TEST(Jpeg, WrittenFileIsReadByConvert) {
  if (!HaveConvert()) GTEST_SKIP() << "ImageMagick's convert is not installed";
  TempDir dir;
  TJPEGImage jpeg;
  jpeg.Assign(Smooth(40, 30));
  jpeg.SaveToFile(dir / "out.jpg");
  EXPECT_LE(MaxDifference(ConvertToRgb(dir, dir / "out.jpg"), BitmapToRgb(Smooth(40, 30))), 12);
  EXPECT_THROW(jpeg.SaveToFile(dir / "no/folder/x.jpg"), EPictureError);
}

TEST(Jpeg, BadInputRaisesPictureError) {
  const std::vector<std::uint8_t> good = EncodeJpeg(Smooth(64, 48), 90, "stream");
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"not a JPEG", {'B', 'M', 0, 0, 0, 0}},
      {"marker only", {0xFF, 0xD8}},
      {"cut in the header", {good.begin(), good.begin() + 100}},
      {"cut in the data", {good.begin(), good.begin() + std::ptrdiff_t(good.size() / 2)}},
  };
  for (const Case& c : cases) ExpectPictureError(c.bytes, c.what);
  // Frame header claiming 65000 x 65000 pixels: refused before decoding.
  std::vector<std::uint8_t> huge = good;
  for (std::size_t i = 0; i + 8 < huge.size(); ++i)
    if (huge[i] == 0xFF && (huge[i + 1] == 0xC0 || huge[i + 1] == 0xC2)) {
      huge[i + 5] = huge[i + 7] = 0xFD;
      huge[i + 6] = huge[i + 8] = 0xE8;
      break;
    }
  ExpectPictureError(huge, "huge frame");
  EXPECT_THROW(EncodeJpeg(TBitmap(), 90, "stream"), EPictureError);
}

TEST(Jpeg, FileErrorsNameThePath) {
  TempDir dir;
  const std::string path = dir / "broken.jpg";
  WriteBytes(path, {0xFF, 0xD8, 0xFF, 0xE0, 0x00});
  TJPEGImage jpeg;
  for (const std::string& p : {path, dir / "missing.jpg"}) {
    try {
      jpeg.LoadFromFile(p);
      ADD_FAILURE() << p;
    } catch (const EPictureError& e) {
      EXPECT_NE(std::string(e.what()).find(p), std::string::npos) << e.what();
    }
  }
}

namespace {

// Offset of the first marker of the given code, or 0.
std::size_t MarkerAt(const std::vector<std::uint8_t>& jpeg, std::uint8_t code) {
  for (std::size_t i = 2; i + 1 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == code) return i;
  return 0;
}

}  // namespace

// Stray bytes between header markers leave the picture whole, as other
// decoders show it; damage inside the coded data still refuses it.
TEST(Jpeg, StrayBytesBetweenHeaderMarkersAreAccepted) {
  const std::vector<std::uint8_t> good = EncodeJpeg(Smooth(40, 24), 90, "stream");
  const TBitmap expected = DecodeJpeg(good.data(), good.size(), "stream");
  for (std::uint8_t before : {std::uint8_t(0xDB), std::uint8_t(0xC0), std::uint8_t(0xDA)}) {
    SCOPED_TRACE(int(before));
    std::vector<std::uint8_t> stray = good;
    const std::size_t at = MarkerAt(stray, before);
    ASSERT_GT(at, 0u);
    stray.insert(stray.begin() + std::ptrdiff_t(at), {0x12, 0x34, 0x00, 0x56});
    TBitmap read;
    ASSERT_NO_THROW(read = DecodeJpeg(stray.data(), stray.size(), "stream"));
    EXPECT_EQ(BitmapToRgb(read), BitmapToRgb(expected));
  }
  std::vector<std::uint8_t> damaged = good;
  damaged.insert(damaged.end() - 2, {0xFF, 0xD3, 0x11});  // a marker inside the scan
  ExpectPictureError(damaged, "marker in the scan data");
}

// A frame header promising 8000 x 8000 pixels over a few hundred bytes of
// data is refused before a bitmap of that size exists.
TEST(Jpeg, PictureItsDataCannotFillIsRefusedWithinLittleMemory) {
  std::vector<std::uint8_t> bomb = EncodeJpeg(Smooth(16, 16), 90, "stream");
  const std::size_t sof = MarkerAt(bomb, 0xC0);
  ASSERT_GT(sof, 0u);
  bomb[sof + 5] = bomb[sof + 7] = 0x1F;  // 8000 = 0x1F40
  bomb[sof + 6] = bomb[sof + 8] = 0x40;
  const long long growth = hostile::PeakGrowth([&] {
    try {
      DecodeJpeg(bomb.data(), bomb.size(), "stream");
    } catch (const EPictureError&) {
    }
  });
  ASSERT_GE(growth, 0);
  EXPECT_LT(growth, 16ll << 20);
  ExpectPictureError(bomb, "8000 x 8000 from a few hundred bytes");
}

TEST(Jpeg, FifoOrFolderAtThePathFailsAtOnce) {
  TempDir dir;
  const std::string fifo = dir / "fifo.jpg";
  hostile::TFifo guard(fifo);
  ASSERT_TRUE(guard.Made());
  TJPEGImage jpeg;
  EXPECT_THROW(jpeg.LoadFromFile(fifo), EPictureError);
  EXPECT_THROW(jpeg.LoadFromFile(dir / "."), EPictureError);
  EXPECT_FALSE(guard.Blocked());
}

namespace {

// A plain sheet of one colour, coded by libjpeg with arithmetic coding; in
// CMYK, four full-size components.
std::vector<std::uint8_t> ArithmeticJpeg(int width, int height, TColor colour, bool progressive, bool cmyk = false) {
  jpeg_compress_struct c;
  jpeg_error_mgr errors;
  c.err = jpeg_std_error(&errors);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = JDIMENSION(width);
  c.image_height = JDIMENSION(height);
  c.input_components = cmyk ? 4 : 3;
  c.in_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(&c);
  c.arith_code = TRUE;
  if (progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  std::vector<JSAMPLE> row;
  for (int x = 0; x < width; ++x) {
    row.insert(row.end(), {GetRValue(colour), GetGValue(colour), GetBValue(colour)});
    if (cmyk) row.push_back(0);
  }
  while (c.next_scanline < c.image_height) {
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  std::vector<std::uint8_t> bytes(out, out + size);
  jpeg_destroy_compress(&c);
  std::free(out);
  return bytes;
}

// The frame header's height and width set to other values.
void ClaimSize(std::vector<std::uint8_t>& jpeg, std::uint8_t frameMarker, int width, int height) {
  const std::size_t sof = MarkerAt(jpeg, frameMarker);
  ASSERT_GT(sof, 0u);
  jpeg[sof + 5] = std::uint8_t(height >> 8), jpeg[sof + 6] = std::uint8_t(height);
  jpeg[sof + 7] = std::uint8_t(width >> 8), jpeg[sof + 8] = std::uint8_t(width);
}

}  // namespace

// Past its data an arithmetic decoder reads zeros, legally, so a plain
// sheet takes a few hundred bytes: far more pixels a byte than Huffman data
// can hold, and read all the same; the progressive one keeps every block's
// coefficients while it is read. Cut short, either still fails.
TEST(Jpeg, ArithmeticCodedPlainSheetIsRead) {
  const TColor paper = RGB(250, 244, 230);
  for (const bool progressive : {false, true}) {
    SCOPED_TRACE(progressive ? "progressive" : "sequential");
    const std::vector<std::uint8_t> bytes = ArithmeticJpeg(1024, 718, paper, progressive);
    if (!progressive) {
      EXPECT_LT(bytes.size(), 718u) << "more than 1024 pixels a byte";
    }
    TBitmap read;
    ASSERT_NO_THROW(read = DecodeJpeg(bytes.data(), bytes.size(), "stream"));
    ASSERT_EQ(read.Width(), 1024);
    ASSERT_EQ(read.Height(), 718);
    int worst = 0;
    for (int y = 0; y < 718; ++y)
      for (int x = 0; x < 1024; ++x) {
        const TColor p = read.Pixel(x, y);
        worst = std::max({worst, std::abs(GetRValue(p) - GetRValue(paper)), std::abs(GetGValue(p) - GetGValue(paper)),
                          std::abs(GetBValue(p) - GetBValue(paper))});
      }
    EXPECT_LE(worst, 2);
    std::vector<std::uint8_t> cut(bytes.begin(), bytes.end() - 8);
    ExpectPictureError(cut, "cut short");
  }
}

// A frame past the budget is refused by its header, whatever the coding,
// with a message that names the picture and its size, before its pixels
// exist; so is one of several scans whose coefficients would take more than
// twice the budget beside them, which only four full-size components reach.
TEST(Jpeg, PictureBeyondTheBudgetIsRefusedBeforeItsPixels) {
  const struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::uint8_t frameMarker;
    int width, height;
  } cases[] = {
      {"Huffman", EncodeJpeg(Smooth(16, 16), 90, "stream"), 0xC0, 8192, 8193},
      {"arithmetic", ArithmeticJpeg(16, 16, clWhite, false), 0xC9, 8192, 8193},
      {"arithmetic, progressive", ArithmeticJpeg(16, 16, clWhite, true), 0xCA, 8192, 8193},
      {"CMYK, progressive", ArithmeticJpeg(16, 16, clWhite, true, true), 0xCA, 7200, 7200},
  };
  for (Case c : cases) {
    SCOPED_TRACE(c.what);
    ClaimSize(c.bytes, c.frameMarker, c.width, c.height);
    const long long growth = hostile::PeakGrowth([&] { DecodeJpeg(c.bytes.data(), c.bytes.size(), "big.jpg"); });
    ASSERT_GE(growth, 0);
    EXPECT_LT(growth, 16ll << 20);
    try {
      DecodeJpeg(c.bytes.data(), c.bytes.size(), "big.jpg");
      ADD_FAILURE() << "read";
    } catch (const EPictureTooLarge& e) {
      EXPECT_EQ(std::string(e.what()).rfind("big.jpg: ", 0), 0u) << e.what();
      const std::string size = std::to_string(c.width) + " x " + std::to_string(c.height);
      EXPECT_NE(std::string(e.what()).find(size), std::string::npos) << e.what();
    }
  }
}

#if !defined(__SANITIZE_ADDRESS__)
// The program's malloc and realloc pass through here, so a test can play a
// machine without memory for large blocks (the sanitizer build keeps its
// own allocator).
extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* __libc_realloc(void* p, std::size_t size);

namespace {
std::atomic<std::size_t> gRefusedFrom{SIZE_MAX};
}  // namespace

extern "C" void* malloc(std::size_t size) noexcept {
  if (size >= gRefusedFrom.load(std::memory_order_relaxed)) return errno = ENOMEM, nullptr;
  return __libc_malloc(size);
}

extern "C" void* realloc(void* p, std::size_t size) noexcept {
  if (size >= gRefusedFrom.load(std::memory_order_relaxed)) return errno = ENOMEM, nullptr;
  return __libc_realloc(p, size);
}

namespace {

// While it lives, every request for `bytes` or more fails.
class TRefuseBlocksFrom {
 public:
  explicit TRefuseBlocksFrom(std::size_t bytes) { gRefusedFrom = bytes; }
  ~TRefuseBlocksFrom() { gRefusedFrom = SIZE_MAX; }
};

// What the heap holds for the program, its mapped blocks included.
long long HeapInUse() {
  const struct mallinfo2 m = ::mallinfo2();
  return (long long)(m.uordblks + m.hblkhd);
}

// Noise, which JPEG cannot shrink much: megabytes of coded data.
TBitmap Noise(int w, int h) {
  TBitmap b(w, h);
  unsigned seed = 1;
  for (int y = 0; y < h; ++y) {
    std::uint8_t* row = b.ScanLine(y);
    for (int i = 0; i < 3 * w; ++i) row[i] = std::uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
  }
  return b;
}

}  // namespace
#endif

// An encode that runs out of memory part-way gives back everything it took,
// libjpeg's state and the block the coded data grew in, failure after
// failure; with room again the encode works.
TEST(Jpeg, AnEncodeOutOfMemoryGivesBackWhatItTook) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's allocator cannot be made to refuse blocks here";
#else
  const TBitmap noise = Noise(2000, 1500);
  const std::size_t coded = TEncodedPicture::Jpeg(noise, 90, "big.jpg").Size();
  constexpr std::size_t kRefused = 3 << 19;  // 1.5 MiB
  ASSERT_GT(coded, kRefused) << "the coded data must outgrow what memory allows";
  constexpr int kTries = 8;
  std::vector<std::string> errors;
  errors.reserve(kTries);
  const long long before = HeapInUse();
  {
    const TRefuseBlocksFrom refuse(kRefused);
    for (int i = 0; i < kTries; ++i) {
      try {
        TEncodedPicture::Jpeg(noise, 90, "big.jpg");
      } catch (const EPictureError& e) {
        errors.emplace_back(e.what());
      }
    }
  }
  const long long kept = HeapInUse() - before;
  ASSERT_EQ(errors.size(), std::size_t(kTries)) << "each encode fails for lack of memory";
  EXPECT_EQ(errors[0].rfind("big.jpg: ", 0), 0u) << errors[0];
  EXPECT_LT(kept, 64 << 10) << "bytes kept after " << kTries << " failures";
  EXPECT_EQ(TEncodedPicture::Jpeg(noise, 90, "big.jpg").Size(), coded);
#endif
}

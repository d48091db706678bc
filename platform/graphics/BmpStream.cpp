// BMP files and streams: a 24-bit writer and a reader of the common depths.
// The reader trusts nothing in the headers: every size is checked against the
// bytes that actually arrive and against the picture budget before anything
// large is allocated.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <istream>
#include <limits>
#include <new>
#include <stdexcept>
#include <ostream>
#include <vector>

#include "platform/graphics/Bitmap.h"
#include "platform/shell/Files.h"

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kRle8 = 1;
constexpr std::uint32_t kRle4 = 2;
constexpr std::uint32_t kBitFields = 3;

[[noreturn]] void Fail(const std::string& name, const std::string& what) {
  throw EPictureError(name + ": " + what);
}

std::uint16_t U16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
std::uint32_t U32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}
void Put16(std::uint8_t* p, std::uint32_t v) {
  p[0] = std::uint8_t(v);
  p[1] = std::uint8_t(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}

// Reads exactly n bytes or fails; the buffer grows in doubling steps so that
// a header promising gigabytes costs only about what the stream really holds.
void ReadExact(std::istream& in, std::vector<std::uint8_t>& buf, std::size_t n, const std::string& name,
               const char* what) {
  constexpr std::size_t kFirstStep = std::size_t(64) << 10, kLargestStep = std::size_t(16) << 20;
  buf.clear();
  std::size_t step = kFirstStep;
  while (buf.size() < n) {
    const std::size_t chunk = std::min(step, n - buf.size());
    const std::size_t old = buf.size();
    buf.resize(old + chunk);
    in.read(reinterpret_cast<char*>(buf.data() + old), std::streamsize(chunk));
    if (std::size_t(in.gcount()) != chunk) Fail(name, std::string("truncated ") + what);
    step = std::min(step * 2, kLargestStep);
  }
}

void Skip(std::istream& in, std::size_t n, const std::string& name) {
  char tmp[4096];
  while (n > 0) {
    const std::size_t chunk = std::min(n, sizeof tmp);
    in.read(tmp, std::streamsize(chunk));
    if (std::size_t(in.gcount()) != chunk) Fail(name, "truncated BMP before the pixel data");
    n -= chunk;
  }
}

// Bytes left in a seekable stream, or -1 when it cannot tell.
std::streamoff Remaining(std::istream& in) {
  const std::streampos here = in.tellg();
  if (here == std::streampos(-1)) return -1;
  in.seekg(0, std::ios::end);
  const std::streampos end = in.tellg();
  in.clear();
  in.seekg(here);
  if (end == std::streampos(-1) || !in) {
    in.clear();
    return -1;
  }
  return std::streamoff(end - here);
}

// One colour channel described by a bit mask of a 32-bit pixel.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  std::uint32_t max = 0;
  explicit Channel(std::uint32_t m = 0) : mask(m) {
    if (!m) return;
    while (!((m >> shift) & 1)) ++shift;
    max = m >> shift;
  }
  std::uint8_t Get(std::uint32_t px) const {
    if (!max) return 0;
    const std::uint32_t v = (px & mask) >> shift;
    return max == 255 ? std::uint8_t(v) : std::uint8_t((std::uint64_t(v) * 255 + max / 2) / max);
  }
};

struct Header {
  std::int64_t width = 0, height = 0;
  bool topDown = false;
  int bits = 0;
  std::uint32_t compression = kRgb;
  std::uint32_t imageSize = 0;  // only trusted for run-length data, as its length
  std::uint32_t offBits = 0;
  std::uint32_t paletteCount = 0;
  int paletteEntrySize = 4;
  Channel red{0x00FF0000}, green{0x0000FF00}, blue{0x000000FF};
  std::size_t consumed = 0;  // bytes read so far
};

Header ReadHeaders(std::istream& in, const std::string& name) {
  Header h;
  std::uint8_t fh[kFileHeaderSize + 4];
  in.read(reinterpret_cast<char*>(fh), sizeof fh);
  if (std::size_t(in.gcount()) != sizeof fh) Fail(name, "truncated BMP header");
  if (fh[0] != 'B' || fh[1] != 'M') Fail(name, "not a BMP picture");
  h.offBits = U32(fh + 10);
  const std::uint32_t infoSize = U32(fh + 14);
  if (infoSize != 12 && (infoSize < kInfoHeaderSize || infoSize > 4096))
    Fail(name, "unsupported BMP header size " + std::to_string(infoSize));
  std::vector<std::uint8_t> info;
  ReadExact(in, info, infoSize - 4, name, "BMP header");
  const std::uint8_t* p = info.data() - 4;  // offsets below are from the info header start
  h.consumed = kFileHeaderSize + infoSize;
  int planes;
  if (infoSize == 12) {
    h.width = U16(p + 4);
    h.height = U16(p + 6);
    planes = U16(p + 8);
    h.bits = U16(p + 10);
    h.paletteEntrySize = 3;
  } else {
    h.width = std::int32_t(U32(p + 4));
    h.height = std::int32_t(U32(p + 8));
    planes = U16(p + 12);
    h.bits = U16(p + 14);
    h.compression = U32(p + 16);
    h.imageSize = U32(p + 20);
    h.paletteCount = U32(p + 32);
  }
  if (planes != 1) Fail(name, "invalid BMP plane count");
  if (h.height < 0) {
    h.topDown = true;
    h.height = -h.height;
  }
  if (h.width < 0) Fail(name, "invalid BMP width");
  if (h.bits != 1 && h.bits != 4 && h.bits != 8 && h.bits != 16 && h.bits != 24 && h.bits != 32)
    Fail(name, "unsupported BMP depth of " + std::to_string(h.bits) + " bits");
  if (h.bits == 16) h.red = Channel(0x7C00), h.green = Channel(0x03E0), h.blue = Channel(0x001F);
  if (h.compression == kBitFields && (h.bits == 16 || h.bits == 32)) {
    std::uint8_t masks[12];
    if (infoSize >= 52) {
      std::memcpy(masks, p + 40, 12);
    } else {
      in.read(reinterpret_cast<char*>(masks), sizeof masks);
      if (in.gcount() != std::streamsize(sizeof masks)) Fail(name, "truncated BMP colour masks");
      h.consumed += sizeof masks;
    }
    h.red = Channel(U32(masks)), h.green = Channel(U32(masks + 4)), h.blue = Channel(U32(masks + 8));
  } else if ((h.compression == kRle8 && h.bits == 8) || (h.compression == kRle4 && h.bits == 4)) {
    if (h.topDown) Fail(name, "run-length BMP cannot be top-down");
    if (h.imageSize == 0) Fail(name, "run-length BMP without its data size");
  } else if (h.compression != kRgb) {
    Fail(name, "unsupported BMP compression " + std::to_string(h.compression));
  }
  if (h.bits <= 8) {
    const std::uint32_t full = 1u << h.bits;
    if (h.paletteCount == 0 || h.paletteCount > full) h.paletteCount = full;
  } else {
    h.paletteCount = 0;  // a colour table beside true colour pixels is only a hint
  }
  return h;
}

std::size_t RowBytes(std::int64_t width, int bits) {
  return std::size_t(((width * bits + 31) / 32) * 4);
}

void ConvertRow(const Header& h, const std::uint8_t* src, std::uint8_t* dst, const std::uint8_t (*palette)[3]) {
  const std::int64_t w = h.width;
  switch (h.bits) {
    case 24:
      std::memcpy(dst, src, std::size_t(w) * 3);
      return;
    case 16:
    case 32: {
      const int bytes = h.bits / 8;
      for (std::int64_t x = 0; x < w; ++x, src += bytes, dst += 3) {
        const std::uint32_t px = bytes == 2 ? U16(src) : U32(src);
        dst[0] = h.blue.Get(px), dst[1] = h.green.Get(px), dst[2] = h.red.Get(px);
      }
      return;
    }
    default: {
      const int bits = h.bits, perByte = 8 / bits, mask = (1 << bits) - 1;
      for (std::int64_t x = 0; x < w; ++x, dst += 3) {
        const int shift = 8 - bits * (1 + int(x % perByte));
        const int index = (src[x / perByte] >> shift) & mask;
        std::memcpy(dst, palette[index], 3);
      }
    }
  }
}

// Run-length pixels (8 or 4 bits): counted runs, end of line, end of
// picture, jumps and literal runs. Pixels no run reaches keep colour 0;
// runs beyond the picture's edges are dropped.
void DecodeRunLength(const Header& h, const std::vector<std::uint8_t>& d, TBitmap& out,
                     const std::uint8_t (*palette)[3], const std::string& name) {
  const bool eight = h.bits == 8;
  if (out.Height() > 0) {
    std::uint8_t* first = out.ScanLine(0);
    for (int x = 0; x < out.Width(); ++x) std::memcpy(first + 3 * x, palette[0], 3);
    for (int y = 1; y < out.Height(); ++y) std::memcpy(out.ScanLine(y), first, std::size_t(out.Width()) * 3);
  }
  std::int64_t x = 0, row = 0;  // row counted from the bottom
  auto put = [&](int index) {
    if (x < h.width && row < h.height) std::memcpy(out.ScanLine(int(h.height - 1 - row)) + 3 * x, palette[index], 3);
    ++x;
  };
  auto nibble = [](std::uint8_t v, int k) { return (k % 2 == 0) ? v >> 4 : v & 15; };
  std::size_t i = 0;
  while (i + 1 < d.size() && row < h.height) {
    const std::uint8_t a = d[i], b = d[i + 1];
    i += 2;
    if (a > 0) {
      for (int k = 0; k < a; ++k) put(eight ? b : nibble(b, k));
    } else if (b == 0) {
      x = 0, ++row;
    } else if (b == 1) {
      return;
    } else if (b == 2) {
      if (i + 1 >= d.size()) Fail(name, "truncated run-length BMP data");
      x += d[i], row += d[i + 1];
      i += 2;
    } else {
      const std::size_t bytes = eight ? b : (std::size_t(b) + 1) / 2;
      if (i + bytes > d.size()) Fail(name, "truncated run-length BMP data");
      for (int k = 0; k < b; ++k) put(eight ? d[i + std::size_t(k)] : nibble(d[i + std::size_t(k) / 2], k));
      i += (bytes + 1) & ~std::size_t(1);
    }
  }
}

// Loading replaces the pixels only; the transparency settings stay.
void KeepTransparency(const TBitmap& from, TBitmap& to) {
  to.Transparent = from.Transparent;
  to.TransparentMode = from.TransparentMode;
  to.TransparentColor = from.TransparentColor;
}

// Reads one BMP into sink: Begin(width, height) once (0 x 0 for a picture
// without pixels), then for each row y (from the top) that Wants(y), its
// pixels converted into Row(y) and Done(y); Whole() and RunLengthDone() for
// run-length data, which is decoded whole.
template <class Sink>
void ReadBmp(std::istream& in, Sink& sink, const std::string& name, std::size_t maxPixelBytes) {
  const Header h = ReadHeaders(in, name);
  // Indices beyond the stored table read as black.
  std::uint8_t palette[256][3] = {};
  if (h.paletteCount) {
    std::vector<std::uint8_t> table;
    ReadExact(in, table, std::size_t(h.paletteCount) * std::size_t(h.paletteEntrySize), name, "BMP colour table");
    for (std::uint32_t i = 0; i < h.paletteCount; ++i)
      std::memcpy(palette[i], &table[i * std::size_t(h.paletteEntrySize)], 3);
  }
  std::size_t consumed = h.consumed + std::size_t(h.paletteCount) * std::size_t(h.paletteEntrySize);
  if (h.offBits != 0) {
    if (h.offBits < consumed) Fail(name, "BMP pixel data overlaps its headers");
    Skip(in, h.offBits - consumed, name);
  }
  if (h.width > std::numeric_limits<int>::max() / 4 || h.height > std::numeric_limits<int>::max())
    Fail(name, "BMP of " + std::to_string(h.width) + " x " + std::to_string(h.height) +
                   " pixels is larger than a bitmap may be");
  CheckPictureSize(name, std::uint64_t(h.width), std::uint64_t(h.height), std::min(maxPixelBytes, kPictureBudget));
  const bool runLength = h.compression == kRle8 || h.compression == kRle4;
  const std::size_t rowBytes = RowBytes(h.width, h.bits);
  const std::size_t dataBytes = runLength ? h.imageSize : rowBytes * std::size_t(h.height);
  // Where the stream can tell what is left, a short file fails before the
  // bitmap is allocated and rows are read one at a time; otherwise the rows
  // are collected first, as they arrive.
  const std::streamoff left = Remaining(in);
  if (left >= 0 && std::uint64_t(left) < dataBytes) Fail(name, "truncated BMP pixel data");
  std::vector<std::uint8_t> raw;
  if (left < 0 || runLength) ReadExact(in, raw, dataBytes, name, "BMP pixel data");
  // No pixels, whatever the other side claims: an empty bitmap, so that no
  // one walks two billion rows of nothing.
  if (h.width == 0 || h.height == 0) {
    sink.Begin(0, 0);
    return;
  }
  sink.Begin(int(h.width), int(h.height));
  if (runLength) {
    DecodeRunLength(h, raw, sink.Whole(), palette, name);
    sink.RunLengthDone();
    return;
  }
  std::vector<std::uint8_t> row;
  std::streamoff skipped = 0;  // rows passed over since the last one read
  for (std::int64_t r = 0; r < h.height; ++r) {
    const int y = int(h.topDown ? r : h.height - 1 - r);  // row from the top
    if (!sink.Wants(y)) {
      skipped += std::streamoff(rowBytes);
      continue;
    }
    const std::uint8_t* src;
    if (left < 0) {
      src = &raw[std::size_t(r) * rowBytes];
    } else {
      if (skipped > 0 && !in.seekg(skipped, std::ios::cur)) Fail(name, "truncated BMP pixel data");
      skipped = 0;
      ReadExact(in, row, rowBytes, name, "BMP pixel data");
      src = row.data();
    }
    ConvertRow(h, src, sink.Row(y), palette);
    sink.Done(y);
  }
}

// The whole picture, converted straight into its bitmap.
struct TWholeSink {
  const std::string& Name;
  TBitmap Result;
  void Begin(int width, int height) {
    if (width == 0) return;
    try {
      Result.SetSize(width, height);
    } catch (const EGraphicsError& e) {
      Fail(Name, e.what());
    }
  }
  bool Wants(int) const { return true; }
  std::uint8_t* Row(int y) { return Result.ScanLine(y); }
  void Done(int) {}
  TBitmap& Whole() { return Result; }
  void RunLengthDone() {}
};

// The rows a TBmpRows asks for, one at a time.
struct TRowsSink {
  const std::string& Name;
  TBmpRows& Rows;
  std::vector<std::uint8_t> Buffer;
  TBitmap Decoded;
  void Begin(int width, int height) {
    Rows.Begin(width, height);
    Buffer.resize(std::size_t(width) * 3);
    Width = width, Height = height;
  }
  bool Wants(int y) const { return Rows.Wants(y); }
  std::uint8_t* Row(int) { return Buffer.data(); }
  void Done(int y) { Rows.Take(y, Buffer.data()); }
  TBitmap& Whole() {
    try {
      Decoded.SetSize(Width, Height);
    } catch (const EGraphicsError& e) {
      Fail(Name, e.what());
    }
    return Decoded;
  }
  void RunLengthDone() {
    for (int y = 0; y < Height; ++y)
      if (Rows.Wants(y)) Rows.Take(y, Decoded.ScanLine(y));
  }
  int Width = 0, Height = 0;
};

// A file read by position: seeking costs no system call and a large read is
// one pread, so a picture read in part costs one call for each row read.
class TPositionalFile : public std::streambuf {
 public:
  explicit TPositionalFile(int fd) : FFd(fd) {
    struct stat st {};
    FSize = ::fstat(fd, &st) == 0 ? off_type(st.st_size) : -1;
    setg(FBuffer, FBuffer, FBuffer);
  }
  ~TPositionalFile() override { ::close(FFd); }

 protected:
  int_type underflow() override {
    const off_type at = Position();
    const std::streamsize n = ReadAt(FBuffer, sizeof FBuffer, at);
    FStart = at;
    setg(FBuffer, FBuffer, FBuffer + n);
    return n > 0 ? traits_type::to_int_type(FBuffer[0]) : traits_type::eof();
  }
  std::streamsize xsgetn(char* s, std::streamsize n) override {
    std::streamsize got = 0;
    while (got < n) {
      if (gptr() < egptr()) {
        const std::streamsize part = std::min<std::streamsize>(n - got, egptr() - gptr());
        std::memcpy(s + got, gptr(), std::size_t(part));
        gbump(int(part));
        got += part;
      } else if (n - got >= std::streamsize(sizeof FBuffer)) {
        const off_type at = Position();
        const std::streamsize want = n - got, part = ReadAt(s + got, want, at);
        FStart = at + part;
        setg(FBuffer, FBuffer, FBuffer);
        got += part;
        if (part < want) break;
      } else if (underflow() == traits_type::eof()) {
        break;
      }
    }
    return got;
  }
  pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode) override {
    if (dir == std::ios_base::end && FSize < 0) return pos_type(off_type(-1));
    const off_type base = dir == std::ios_base::beg ? 0 : dir == std::ios_base::cur ? Position() : FSize;
    return Seek(base + off);
  }
  pos_type seekpos(pos_type p, std::ios_base::openmode) override { return Seek(off_type(p)); }

 private:
  off_type Position() const { return FStart + (gptr() - eback()); }
  pos_type Seek(off_type p) {
    if (p < 0) return pos_type(off_type(-1));
    if (p >= FStart && p <= FStart + (egptr() - eback())) {
      setg(eback(), eback() + (p - FStart), egptr());
    } else {
      FStart = p;
      setg(FBuffer, FBuffer, FBuffer);
    }
    return pos_type(p);
  }
  std::streamsize ReadAt(char* to, std::streamsize n, off_type at) {
    std::streamsize got = 0;
    while (got < n) {
      const ssize_t r = ::pread(FFd, to + got, std::size_t(n - got), at + got);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      got += r;
    }
    return got;
  }
  int FFd;
  off_type FSize = -1;
  off_type FStart = 0;  // the file position of the buffer's first byte
  char FBuffer[4096];
};

void ReadBmp(std::istream& in, TBitmap& out, const std::string& name, std::size_t maxPixelBytes) {
  TWholeSink sink{name, {}};
  ReadBmp(in, sink, name, maxPixelBytes);
  KeepTransparency(out, sink.Result);
  out = std::move(sink.Result);
}

}  // namespace

std::size_t TBitmap::StreamSize() const {
  return kFileHeaderSize + kInfoHeaderSize + std::size_t(Stride()) * std::size_t(FHeight);
}

// The file and info headers of a 24-bit BMP of this bitmap's size.
void TBitmap::PutBmpHeaders(std::uint8_t* head) const {
  const std::size_t imageSize = std::size_t(Stride()) * std::size_t(FHeight);
  std::memset(head, 0, kFileHeaderSize + kInfoHeaderSize);
  head[0] = 'B';
  head[1] = 'M';
  Put32(head + 2, std::uint32_t(StreamSize()));
  Put32(head + 10, kFileHeaderSize + kInfoHeaderSize);
  std::uint8_t* info = head + kFileHeaderSize;
  Put32(info, kInfoHeaderSize);
  Put32(info + 4, std::uint32_t(FWidth));
  Put32(info + 8, std::uint32_t(FHeight));
  Put16(info + 12, 1);
  Put16(info + 14, 24);
  Put32(info + 16, kRgb);
  Put32(info + 20, std::uint32_t(imageSize));
}

void TBitmap::SaveToStream(std::ostream& out) const {
  std::uint8_t head[kFileHeaderSize + kInfoHeaderSize];
  PutBmpHeaders(head);
  out.write(reinterpret_cast<const char*>(head), sizeof head);
  // Rows go out bottom-up as held; the filler bytes are written as zeros so
  // the same picture always gives the same bytes.
  std::vector<char> row(std::size_t(Stride()), 0);
  const std::size_t used = std::size_t(FWidth) * 3;
  for (int r = 0; r < FHeight; ++r) {
    std::memcpy(row.data(), FPixels.data() + std::size_t(r) * row.size(), used);
    out.write(row.data(), std::streamsize(row.size()));
  }
  if (!out) throw EPictureError("stream: cannot write the BMP picture");
}

void TBitmap::SaveToBytes(std::uint8_t* out) const {
  PutBmpHeaders(out);
  out += kFileHeaderSize + kInfoHeaderSize;
  const std::size_t stride = std::size_t(Stride()), used = std::size_t(FWidth) * 3;
  if (FPixels.empty()) return;
  if (stride == used) {
    std::memcpy(out, FPixels.data(), FPixels.size());  // rows without filler, as held
    return;
  }
  for (int r = 0; r < FHeight; ++r, out += stride) {
    std::memcpy(out, FPixels.data() + std::size_t(r) * stride, used);
    std::memset(out + used, 0, stride - used);
  }
}

// Whatever the reading cannot allocate is the picture's own error.
static void ReadBmpOrFail(std::istream& in, TBitmap& out, const std::string& name, std::size_t maxPixelBytes) {
  try {
    ReadBmp(in, out, name, maxPixelBytes);
  } catch (const std::bad_alloc&) {
    Fail(name, "out of memory for the BMP picture");
  } catch (const std::length_error&) {
    Fail(name, "out of memory for the BMP picture");
  }
}

void TBitmap::LoadFromStream(std::istream& in) { ReadBmpOrFail(in, *this, "stream", kPictureBudget); }

void TBitmap::LoadFromStream(std::istream& in, std::size_t maxPixelBytes) {
  ReadBmpOrFail(in, *this, "stream", maxPixelBytes);
}

void TBitmap::SaveToFile(const std::string& path) const {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw EPictureError(path + ": cannot create the picture file");
  try {
    SaveToStream(out);
    out.close();
  } catch (const EPictureError&) {
    throw EPictureError(path + ": cannot write the picture file");
  }
  if (!out) throw EPictureError(path + ": cannot write the picture file");
}

void TBitmap::LoadFromFile(const std::string& path) {
  shell::TRegularFileStream in(path);
  if (!in.Opened()) throw EPictureError(path + ": cannot open the picture file");
  ReadBmpOrFail(in, *this, path, kPictureBudget);
}

TBmpRows::~TBmpRows() = default;

void ReadBmpRows(const std::string& path, TBmpRows& rows) {
  const int fd = shell::OpenRegularFile(path);
  if (fd < 0) throw EPictureError(path + ": cannot open the picture file");
  TPositionalFile file(fd);
  std::istream in(&file);
  TRowsSink sink{path, rows, {}, {}, 0, 0};
  try {
    ReadBmp(in, sink, path, kPictureBudget);
  } catch (const std::bad_alloc&) {
    Fail(path, "out of memory for the BMP picture");
  } catch (const std::length_error&) {
    Fail(path, "out of memory for the BMP picture");
  }
}

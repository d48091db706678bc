#pragma once
// A 24-bit device-independent bitmap: blue-green-red pixels, each row padded
// to a multiple of 4 bytes, rows stored bottom-up (the lowest address holds
// the bottom row), as the renderer and the quarter-turn routine expect.
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Graphics.h"
#include "platform/graphics/PictureBudget.h"

class TCanvas;

// Pixel blocks of large bitmaps (work bitmaps, print surfaces) come straight
// from the system, in huge pages where it offers them: a fresh block of tens
// of megabytes otherwise costs a page fault every 4 KB, which on a virtual
// machine takes longer than drawing a sheet on it.
namespace pixels {
void* Allocate(std::size_t bytes);
void Free(void* p, std::size_t bytes) noexcept;
template <class T>
struct TAllocator {
  using value_type = T;
  TAllocator() = default;
  template <class U>
  TAllocator(const TAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) { return static_cast<T*>(Allocate(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) noexcept { Free(p, n * sizeof(T)); }
  // Elements made without a value are left as they are: the bitmap sets a
  // new block with one memset or memcpy, where a loop over tens of millions
  // of bytes is what a sanitizer build spends its time on.
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U>
  bool operator==(const TAllocator<U>&) const noexcept {
    return true;
  }
};
}  // namespace pixels

enum class TPixelFormat { pf24bit };
enum class TTransparentMode { tmAuto, tmFixed };

// Raises EPictureTooLarge, naming the file and the picture's size, when a
// picture of width x height pixels needs more pixel bytes than budget.
void CheckPictureSize(const std::string& name, std::uint64_t width, std::uint64_t height,
                      std::size_t budget = kPictureBudget);

class TBitmap {
 public:
  // The largest pixel block a bitmap may hold; well above the 8192 x 5956
  // print surface (about 146 MB), far below what would exhaust memory.
  static constexpr std::size_t kMaxPixelBytes = std::size_t(512) << 20;

  TBitmap();
  TBitmap(int width, int height);
  TBitmap(const TBitmap& other);
  TBitmap& operator=(const TBitmap& other);
  // Moves take the pixels; each bitmap keeps its own canvas.
  TBitmap(TBitmap&& other) noexcept;
  TBitmap& operator=(TBitmap&& other) noexcept;
  ~TBitmap();

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  bool Empty() const { return FWidth == 0 || FHeight == 0; }
  // Sizes keep the pixels that still fit (top-left anchored); new pixels are
  // white. Raises EGraphicsError for negative sizes or above kMaxPixelBytes.
  void SetSize(int width, int height);
  void SetWidth(int width) { SetSize(width, FHeight); }
  void SetHeight(int height) { SetSize(FWidth, height); }

  // Always 24 bits; kept so callers can state what they need.
  TPixelFormat PixelFormat() const { return TPixelFormat::pf24bit; }
  void SetPixelFormat(TPixelFormat) {}

  static int StrideFor(int width) { return (width * 3 + 3) & ~3; }
  int Stride() const { return StrideFor(FWidth); }
  // Row y counted from the top; first byte of its first pixel.
  std::uint8_t* ScanLine(int y) { return FPixels.data() + std::size_t(FHeight - 1 - y) * std::size_t(Stride()); }
  const std::uint8_t* ScanLine(int y) const {
    return FPixels.data() + std::size_t(FHeight - 1 - y) * std::size_t(Stride());
  }
  // The lowest-addressed row, i.e. the bottom row of the picture.
  std::uint8_t* Bits() { return FPixels.data(); }
  const std::uint8_t* Bits() const { return FPixels.data(); }
  std::size_t ImageSize() const { return FPixels.size(); }

  TColor Pixel(int x, int y) const;          // clWhite outside
  void SetPixel(int x, int y, TColor color);  // ignored outside

  // Drawing surface; created on first use, lives as long as the bitmap.
  TCanvas& Canvas();

  // Transparency as used by Draw and StretchDraw onto another canvas:
  // tmAuto takes the colour of the bottom-left pixel, tmFixed TransparentColor.
  bool Transparent = false;
  TTransparentMode TransparentMode = TTransparentMode::tmAuto;
  TColor TransparentColor = clWhite;
  TColor EffectiveTransparentColor() const;

  void Assign(const TBitmap& other) { *this = other; }

  // BMP streaming. Writing always gives 24 bits per pixel. Reading accepts
  // 1, 4, 8, 16, 24 and 32 bits (8 and 4 also run-length coded, 16 and 32
  // also with colour masks) and top-down rows, converted to 24 bits; a
  // picture without pixels loads empty. Only regular files are opened, so a
  // FIFO at the path fails at once. A picture beyond kPictureBudget raises
  // EPictureTooLarge before its pixels are allocated; other failures,
  // running out of memory among them, raise EPictureError naming the file
  // or "stream".
  void LoadFromFile(const std::string& path);
  void SaveToFile(const std::string& path) const;
  // Reads one BMP from the stream's current position and leaves the stream
  // just behind it.
  void LoadFromStream(std::istream& in);
  // The same, refusing a picture of more than maxPixelBytes pixel bytes
  // (the others refuse one beyond kPictureBudget).
  void LoadFromStream(std::istream& in, std::size_t maxPixelBytes);
  void SaveToStream(std::ostream& out) const;
  // The same bytes into out, which holds StreamSize() of them.
  void SaveToBytes(std::uint8_t* out) const;
  // The byte count SaveToStream writes.
  std::size_t StreamSize() const;

 private:
  void PutBmpHeaders(std::uint8_t* head) const;

  int FWidth = 0;
  int FHeight = 0;
  std::vector<std::uint8_t, pixels::TAllocator<std::uint8_t>> FPixels;
  void CopyPixels(const TBitmap& other);
  std::unique_ptr<TCanvas> FCanvas;
};

// A reader's view of a BMP's rows, for pictures needed only in part.
class TBmpRows {
 public:
  virtual ~TBmpRows();
  // The picture's size, before any row; 0 x 0 when it holds no pixels.
  virtual void Begin(int width, int height) = 0;
  // Whether row y (counted from the top) is needed.
  virtual bool Wants(int y) const = 0;
  // Row y as 24-bit blue-green-red pixels, as LoadFromFile would hold it.
  virtual void Take(int y, const std::uint8_t* pixels) = 0;
};

// Reads the BMP at path as LoadFromFile does, with the same checks and
// errors, but hands the rows to rows one at a time, in the file's order,
// and skips the rows it does not want unread: a sheet-sized picture shown
// small costs neither its memory nor the reading of all of it.
void ReadBmpRows(const std::string& path, TBmpRows& rows);

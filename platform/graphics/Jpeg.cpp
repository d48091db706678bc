// libjpeg reports errors by calling back; ours jumps back to the call site
// with the message kept, and the call site throws once libjpeg's state is
// destroyed. The functions that set the jump hold no C++ objects that need
// unwinding between the jump and its landing.
#include "platform/graphics/Jpeg.h"

#include <jpeglib.h>
// after jpeglib.h, whose types its macros use
#include <jerror.h>

#include <algorithm>
#include <cstdint>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <istream>
#include <iterator>
#include <new>
#include <ostream>

#include "platform/graphics/PictureFile.h"
#include "platform/shell/Files.h"

namespace {

struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  bool inScan = false;  // past the header markers, into the coded data
};

void OnError(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

// Warnings (level -1) inside the coded data mean a cut or damaged picture:
// treated as errors. Among the header markers they only mean stray bytes
// between markers, which leave the picture whole. Trace messages are
// dropped.
void OnMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;
  if (reinterpret_cast<ErrorManager*>(cinfo->err)->inScan) OnError(cinfo);
  cinfo->err->num_warnings++;
}

// Huffman data spends at least one bit on each block of a component it
// codes, and its first scan codes one component whole, so a picture whose
// sparsest component has more blocks than the data has bits is one the data
// cannot fill: refused before anything of its size is allocated.
// Arithmetic coding has no such floor: past its data the decoder reads
// zeros, legally, so a plain sheet of any size fits in a few hundred bytes,
// and only the budget bounds it.
bool DataCanFill(const jpeg_decompress_struct& cinfo, std::size_t size) {
  if (cinfo.arith_code) return true;
  std::uint64_t fewest = UINT64_MAX;
  for (int i = 0; i < cinfo.num_components; ++i) {
    const jpeg_component_info& c = cinfo.comp_info[i];
    fewest = std::min(fewest, std::uint64_t(c.width_in_blocks) * c.height_in_blocks);
  }
  return fewest / 8 <= size;
}

// What libjpeg may allocate: its tables and rows within a floor, and for a
// picture of several scans the coefficients of every block, kept while the
// scans arrive: two bytes a sample, so twice the pixels of three full-size
// components. Up to that much a picture may take beside its pixels; one
// that needs more (four full-size components near the budget) is refused.
constexpr std::uint64_t kLibraryFloor = std::uint64_t(16) << 20;
constexpr std::uint64_t kMaxCoefficientBytes = 2 * std::uint64_t(kPictureBudget);
std::uint64_t CoefficientBytes(jpeg_decompress_struct& cinfo) {
  if (!jpeg_has_multiple_scans(&cinfo)) return 0;
  std::uint64_t blocks = 0;
  for (int i = 0; i < cinfo.num_components; ++i)
    blocks += std::uint64_t(cinfo.comp_info[i].width_in_blocks) * cinfo.comp_info[i].height_in_blocks;
  return blocks * sizeof(JBLOCK);
}

std::string MiB(std::uint64_t bytes) { return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MiB"; }

void InitErrors(ErrorManager& err) {
  jpeg_std_error(&err.pub);
  err.pub.error_exit = OnError;
  err.pub.emit_message = OnMessage;
  std::strcpy(err.message, "unknown JPEG error");
}

// Adobe CMYK is stored inverted; the result is 24-bit blue, green, red.
void CmykToBgr(const JSAMPLE* in, std::uint8_t* out, JDIMENSION width, bool inverted) {
  for (JDIMENSION x = 0; x < width; ++x, in += 4, out += 3) {
    int c = in[0], m = in[1], y = in[2], k = in[3];
    if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
    out[0] = std::uint8_t(y * k / 255);
    out[1] = std::uint8_t(m * k / 255);
    out[2] = std::uint8_t(c * k / 255);
  }
}

// Returns false with err.message set on failure of libjpeg; a picture
// refused by its header raises the picture error.
bool Decode(const std::uint8_t* data, std::size_t bytes, const std::string& name, TBitmap& out, ErrorManager& err) {
  jpeg_decompress_struct cinfo;
  cinfo.err = &err.pub;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.mem->max_memory_to_use = long(kLibraryFloor);
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(bytes));
  jpeg_read_header(&cinfo, TRUE);
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : cinfo.num_components == 1 ? JCS_GRAYSCALE : JCS_EXT_BGR;
  jpeg_calc_output_dimensions(&cinfo);
  const std::uint64_t coefficients = CoefficientBytes(cinfo);
  try {
    const std::string size = std::to_string(cinfo.output_width) + " x " + std::to_string(cinfo.output_height);
    CheckPictureSize(name, cinfo.output_width, cinfo.output_height);
    if (coefficients > kMaxCoefficientBytes)
      throw EPictureTooLarge(name + ": the picture of " + size + " pixels needs " + MiB(coefficients) +
                             " while its scans are read, more than the " + MiB(kMaxCoefficientBytes) +
                             " a picture may take beside its pixels");
    if (!DataCanFill(cinfo, bytes))
      throw EPictureError(name + ": JPEG data of " + std::to_string(bytes) + " bytes cannot fill " + size +
                          " pixels");
    cinfo.mem->max_memory_to_use = long(kLibraryFloor + coefficients);
    out.SetSize(int(cinfo.output_width), int(cinfo.output_height));
  } catch (...) {
    jpeg_destroy_decompress(&cinfo);
    throw;
  }
  err.inScan = true;
  jpeg_start_decompress(&cinfo);
  const JDIMENSION width = cinfo.output_width;
  JSAMPARRAY buffer = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                 width * JDIMENSION(cinfo.output_components), 1);
  while (cinfo.output_scanline < cinfo.output_height) {
    std::uint8_t* row = out.ScanLine(int(cinfo.output_scanline));
    if (cinfo.out_color_space == JCS_EXT_BGR) {
      JSAMPROW target = row;
      jpeg_read_scanlines(&cinfo, &target, 1);
      continue;
    }
    jpeg_read_scanlines(&cinfo, buffer, 1);
    if (cmyk) {
      CmykToBgr(buffer[0], row, width, cinfo.saw_Adobe_marker);
    } else {
      for (JDIMENSION x = 0; x < width; ++x) std::memset(row + 3 * x, buffer[0][x], 3);
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

// The encoded bytes, in a block of our own from malloc that grows as
// libjpeg fills it: libjpeg's memory destination keeps the block it grew
// last to itself, so one that fails part-way could never be freed.
struct Destination {
  jpeg_destination_mgr pub;
  unsigned char* bytes = nullptr;
  std::size_t capacity = 0;
};

constexpr std::size_t kFirstBlock = 64 << 10;

void StartBlock(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<Destination*>(cinfo->dest);
  dest->bytes = static_cast<unsigned char*>(std::malloc(kFirstBlock));
  if (!dest->bytes) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 10);
  dest->capacity = kFirstBlock;
  dest->pub.next_output_byte = dest->bytes;
  dest->pub.free_in_buffer = dest->capacity;
}

// Called when the block is full. realloc keeps the old block on failure,
// which the caller then frees.
boolean GrowBlock(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<Destination*>(cinfo->dest);
  const std::size_t capacity = dest->capacity * 2;
  auto* grown = static_cast<unsigned char*>(std::realloc(dest->bytes, capacity));
  if (!grown) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 10);
  dest->bytes = grown;
  dest->pub.next_output_byte = grown + dest->capacity;
  dest->pub.free_in_buffer = capacity - dest->capacity;
  dest->capacity = capacity;
  return TRUE;
}

void EndBlock(j_compress_ptr) {}

// Returns false with err.message set on failure of libjpeg; dest then
// holds what was grown so far, for the caller to free.
bool Encode(const TBitmap& bitmap, int quality, Destination& dest, ErrorManager& err) {
  jpeg_compress_struct cinfo;
  cinfo.err = &err.pub;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  dest.pub.init_destination = StartBlock;
  dest.pub.empty_output_buffer = GrowBlock;
  dest.pub.term_destination = EndBlock;
  cinfo.dest = &dest.pub;
  cinfo.image_width = JDIMENSION(bitmap.Width());
  cinfo.image_height = JDIMENSION(bitmap.Height());
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(bitmap.ScanLine(int(cinfo.next_scanline)));
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

std::vector<std::uint8_t> ReadAll(std::istream& in, const std::string& name) {
  std::vector<std::uint8_t> bytes;
  char chunk[65536];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    if (bytes.size() + std::size_t(in.gcount()) > TBitmap::kMaxPixelBytes)
      throw EPictureError(name + ": JPEG file is larger than a picture may be");
    bytes.insert(bytes.end(), chunk, chunk + in.gcount());
  }
  return bytes;
}

}  // namespace

TBitmap DecodeJpeg(const std::uint8_t* data, std::size_t size, const std::string& name) {
  if (!data || size == 0) throw EPictureError(name + ": empty JPEG data");
  ErrorManager err;
  InitErrors(err);
  TBitmap bitmap;
  try {
    if (!Decode(data, size, name, bitmap, err)) throw EPictureError(name + ": " + err.message);
  } catch (const EGraphicsError& e) {
    throw EPictureError(name + ": " + e.what());
  } catch (const std::bad_alloc&) {
    throw EPictureError(name + ": out of memory for the JPEG picture");
  }
  return bitmap;
}

std::vector<std::uint8_t> EncodeJpeg(const TBitmap& bitmap, int quality, const std::string& name) {
  const TEncodedPicture bytes = TEncodedPicture::Jpeg(bitmap, quality, name);
  return std::vector<std::uint8_t>(bytes.Data(), bytes.Data() + bytes.Size());
}

// The block the destination grew is the picture's own: no second copy.
TEncodedPicture TEncodedPicture::Jpeg(const TBitmap& bitmap, int quality, const std::string& name) {
  if (bitmap.Empty()) throw EPictureError(name + ": an empty picture cannot be written as JPEG");
  ErrorManager err;
  InitErrors(err);
  Destination dest;
  if (!Encode(bitmap, std::clamp(quality, 1, 100), dest, err)) {
    std::free(dest.bytes);
    throw EPictureError(name + ": " + err.message);
  }
  return TEncodedPicture(dest.bytes, dest.capacity - dest.pub.free_in_buffer);
}

void TJPEGImage::LoadFromStream(std::istream& in) {
  std::vector<std::uint8_t> bytes;
  try {
    bytes = ReadAll(in, "stream");
  } catch (const std::bad_alloc&) {
    throw EPictureError("stream: out of memory for the JPEG file");
  }
  FBitmap = DecodeJpeg(bytes.data(), bytes.size(), "stream");
}

void TJPEGImage::LoadFromFile(const std::string& path) {
  shell::TRegularFileStream in(path);
  if (!in.Opened()) throw EPictureError(path + ": cannot open the picture file");
  std::vector<std::uint8_t> bytes;
  try {
    bytes = ReadAll(in, path);
  } catch (const std::bad_alloc&) {
    throw EPictureError(path + ": out of memory for the JPEG file");
  }
  FBitmap = DecodeJpeg(bytes.data(), bytes.size(), path);
}

void TJPEGImage::SaveToStream(std::ostream& out) const {
  const std::vector<std::uint8_t> bytes = EncodeJpeg(FBitmap, CompressionQuality, "stream");
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!out) throw EPictureError("stream: cannot write the JPEG picture");
}

void TJPEGImage::SaveToFile(const std::string& path) const {
  const std::vector<std::uint8_t> bytes = EncodeJpeg(FBitmap, CompressionQuality, path);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw EPictureError(path + ": cannot create the picture file");
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  out.close();
  if (!out) throw EPictureError(path + ": cannot write the picture file");
}

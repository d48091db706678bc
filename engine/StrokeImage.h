#pragma once
// The plain (decoded) stroke-file image: building the version-3 image of a
// document and parsing images of versions 1 to 3. No files, no codec, so
// both sides can be tested and fuzzed on bytes alone.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/ItemsBudget.h"
#include "engine/ScratchBytes.h"
#include "platform/graphics/Graphics.h"

class TBitmap;
class TPenReplay2;

// A stroke file refused for what reading it would take in memory, before
// any of its items exists. A picture error, so whoever takes a stroke
// file's picture error takes this too.
class EStrokeFileTooLarge : public EPictureError {
 public:
  using EPictureError::EPictureError;
};

namespace stroke_image {

inline constexpr std::size_t kHeaderSize1 = 20;
inline constexpr std::size_t kHeaderSize2 = 544;
inline constexpr std::size_t kHeaderSize3 = 556;

enum TRecordType : std::uint32_t {
  kRecordStroke = 0,
  kRecordStamp = 1,
  kRecordStamp2 = 2,
  kRecordFill = 3,
  kRecordBackground = 5,
};

// Number of points a stroke of pointCount points keeps with step: every
// step-th point and the last one.
int KeptPointCount(int pointCount, int step);

// Bytes of the version-3 image of the items first through current and the
// background, each picture counted by pictureSize: the writer's estimate
// counts bare pixels, the image itself its BMP streams.
std::int64_t ImageSize(const TPenReplay2& doc, int step, std::int64_t (*pictureSize)(const TBitmap*));

// The version-3 image of the items first through current and the
// background. Sets FMagic, FVersion and FFileSize as the writer does.
std::vector<std::uint8_t> BuildImage(TPenReplay2& doc, int step);
// The same into image, whose capacity is reused.
void BuildImage(TPenReplay2& doc, int step, TImageBytes& image);

// Checks what the first bytes of an image of size bytes decide (magic,
// version and size field; available >= kHeaderSize1), setting FMagic,
// FVersion and FFileSize as ReadImage does: 0, or ReadImage's result.
int ReadPrefix(TPenReplay2& doc, const std::uint8_t* data, std::size_t available, std::uint64_t size);

// Raises what ReadImage raises for the image before any item exists
// (EStrokeFileTooLarge, EPictureTooLarge; errors name it by name), and
// refuses an image larger than kStrokeImageBudget, which no stroke file
// brings back: an image that passes reads back whole. Builds nothing.
void CheckImage(const std::uint8_t* data, std::size_t size, const std::string& name);

// Parses an image into doc through its adders (doc is expected cleared).
// Returns 0 read, 2 size field differs, 3 short or unknown magic, 5 major
// version not 1, 6 minor version above 3. Errors raised name the image by
// name. Placements of pictures of the same bytes share one picture, and a
// masked stamp keeps its mask. Before any item exists, items beyond
// kStrokeItemsBudget, counted as the document counts its own, raise
// EStrokeFileTooLarge, and a picture beyond the picture budget or beyond
// what the image's bytes can hold raises EPictureTooLarge; the document
// then holds what ReadPrefix set, as after a failed reading. A BMP that
// cannot be read raises EPictureError; the items read before it stay.
int ReadImage(TPenReplay2& doc, const std::uint8_t* data, std::size_t size,
              const std::string& name = "stroke image");

}  // namespace stroke_image

// Plain stroke-file images from outside: the reader must end every one with
// a result code or the picture error, and the writer must take whatever
// document the reader built. An image refused for what it would take in
// memory is refused before any of its items exists.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/PenReplay.h"
#include "engine/StrokeImage.h"

namespace {

void MustBeEmpty(const TPenReplay2& doc) {
  if (doc.FFirst || doc.FBackground) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static TPenReplay2 doc(1024, 718);
  doc.Clear();
  try {
    if (stroke_image::ReadImage(doc, data, size) == 0) stroke_image::BuildImage(doc, 2);
  } catch (const EStrokeFileTooLarge&) {
    MustBeEmpty(doc);
  } catch (const EPictureTooLarge&) {
    MustBeEmpty(doc);
  } catch (const EPictureError&) {
  }
  return 0;
}

/*
 * Encodes a bitmap as a BMP block from malloc that TEncodedPicture owns and frees, and writes such
 * blocks through the shell file writer. WritePictureFile turns the writer's result into true,
 * false for a taken name in create-new mode, or an EPictureError that says whether writing or
 * creating failed and why.
 */
#include "platform/graphics/PictureFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/shell/FileReplace.h"

TEncodedPicture TEncodedPicture::Bmp(const TBitmap& picture, const std::string& name) {
  const std::size_t size = picture.StreamSize();
  auto* bytes = static_cast<std::uint8_t*>(std::malloc(size));
  if (!bytes) throw EPictureError(name + ": out of memory for the BMP picture");
  // The block is owned by encoded from here on, so it is freed on every way out of this function,
  // a throw from SaveToBytes included.
  TEncodedPicture encoded(bytes, size);
  picture.SaveToBytes(bytes);
  return encoded;
}

namespace {

// Why the writer gave up on path, from the errno it left.
std::string Reason(int error, const struct stat* st) {
  // A FIFO, device or socket at the path gives "not a regular file" instead of the errno text;
  // with no stat (nothing at the path) the errno text always serves.
  if (st && !S_ISREG(st->st_mode) && !S_ISDIR(st->st_mode)) return "not a regular file";
  return std::strerror(error);
}

}  // namespace

bool WritePictureFile(const std::string& path, const TEncodedPicture& picture, TPictureWrite how) {
  const shell::TWriteResult result = how == TPictureWrite::kReplace
                                         ? shell::ReplaceFile(path, picture.Data(), picture.Size(), 0666)
                                         : shell::CreateNewFile(path, picture.Data(), picture.Size(), 0666);
  // Saved at once, because the stat below may overwrite errno before it is reported.
  const int error = errno;
  if (result == shell::TWriteResult::kWritten) return true;
  // A taken name is the only failure that returns instead of throwing, and only when a new file
  // was asked for.
  if (result == shell::TWriteResult::kExists && how == TPictureWrite::kCreateNew) return false;
  // A file that stands there is not written; a name without one is not
  // created.
  struct stat st {};
  const bool there = ::stat(path.c_str(), &st) == 0;
  // A file at the path or a plain write failure reads "cannot write"; a refusal with nothing at
  // the path reads "cannot create".
  const char* what = there || result == shell::TWriteResult::kFailed ? ": cannot write the picture file: "
                                                                      : ": cannot create the picture file: ";
  throw EPictureError(path + what + Reason(error, there ? &st : nullptr));
}

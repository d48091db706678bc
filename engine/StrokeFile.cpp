#include "engine/StrokeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <new>

#include "engine/CodecLibrary.h"
#include "engine/PenReplay.h"
#include "engine/ScratchBytes.h"
#include "engine/StrokeImage.h"
#include "platform/shell/FileReplace.h"
#include "platform/shell/Files.h"

namespace stroke_file {

bool ReadToEnd(int fd, TImageBytes& out, std::size_t size) {
  // Within the capacity a resize to a like length touches no memory; past
  // it, the old bytes are not worth copying.
  if (size > out.capacity()) out.clear();
  try {
    out.resize(size);
  } catch (const std::bad_alloc&) {
    return false;
  }
  std::size_t used = 0;
  while (used < size) {
    const ssize_t n = ::pread(fd, out.data() + used, size - used, off_t(used));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;  // shrank meanwhile: what is there
    used += std::size_t(n);
  }
  out.resize(used);
  return true;
}

bool ReplaceFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  // A new stroke file gets what a plainly created file would get.
  return shell::ReplaceFile(path, data, size, 0666) == shell::TWriteResult::kWritten;
}

}  // namespace stroke_file

namespace {

void CopyText(char (&field)[256], const char* text) {
  std::memset(field, 0, sizeof(field));
  if (!text) return;
  // The field holds 256 bytes, padded with zeros: a text of 256 bytes
  // fills it and has no terminator there.
  std::memcpy(field, text, ::strnlen(text, sizeof(field)));
}

// Turns an encoded image into the plain image, in memory: nothing is
// written, so no disc or file-size limit can refuse an open. 0, or 4 when
// decoding fails.
int Decode(const TImageBytes& encoded, TImageBytes& plain) {
  try {
    if (encoded.size() > std::size_t(INT_MAX) ||
        CodecDecodeImage(encoded.data(), int(encoded.size()), plain) != 0)
      return 4;
  } catch (const std::bad_alloc&) {
    return 4;
  }
  return 0;
}

// Reads the file at path into image, refusing before the read what the
// reading would refuse anyway for its size: 0 read on, else the result; a
// plain file larger than the codec's plain images raises EStrokeFileTooLarge.
int ReadStrokeFile(TPenReplay2& doc, const std::string& path, TImageBytes& image) {
  // Regular files only, opened without blocking: a FIFO cannot hang us.
  const shell::TFileDescriptor fd(shell::OpenRegularFile(path));
  struct stat st {};
  if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0) return 1;
  const std::uint64_t size = std::uint64_t(st.st_size);
  if (size < stroke_image::kHeaderSize1) return 3;
  std::uint8_t head[stroke_image::kHeaderSize1];
  if (::pread(fd.Get(), head, sizeof head, 0) != ssize_t(sizeof head)) return 1;
  if (std::memcmp(head, "zUED", 4) == 0) {
    std::memcpy(doc.FMagic, head, 4);
    if (size > std::uint64_t(kCodecMaxEncodedSize)) return 4;
  } else if (const int result = stroke_image::ReadPrefix(doc, head, sizeof head, size)) {
    return result;  // wrong magic, version or size field: no need to read on
  } else if (size > std::uint64_t(kVexaMaxPlain)) {
    // Larger than any image the codec hands back, and read whole it would
    // take all of its bytes and more.
    throw EStrokeFileTooLarge(path + ": a plain stroke file of " + std::to_string(size) + " bytes, more than the " +
                              std::to_string(kVexaMaxPlain) + " bytes (" + std::to_string(kVexaMaxPlain >> 20) +
                              " MiB) a stroke image may take");
  }
  return stroke_file::ReadToEnd(fd.Get(), image, std::size_t(size)) ? 0 : 1;
}

}  // namespace

int TPenReplay2::EstimateFileSize(int step) {
  const std::int64_t size = stroke_image::ImageSize(*this, step, [](const TBitmap* p) {
    return p ? std::int64_t(p->Width()) * p->Height() * 3 : 0;
  });
  FFileSize = size > INT_MAX ? INT_MAX : int(size);
  return FFileSize;
}

int TPenReplay2::SaveToFile(const std::string& path, int step, const char* author,
                            const char* password) {
  CopyText(FAuthor, author);
  CopyText(FPassword, password);
  TScratchBytes imageScratch, encodedScratch;
  TImageBytes& image = *imageScratch;
  // Each failure leaves its reason in errno for the caller's message.
  const auto fail = [](int error) {
    errno = error;
    return 1;
  };
  try {
    // The codec encodes from memory: the plain image never goes to a file,
    // so no folder but the target's need be writable or have room.
    stroke_image::BuildImage(*this, step, image);
    // What the reader would refuse is never written.
    try {
      stroke_image::CheckImage(image.data(), image.size(), path);
    } catch (const EPictureError&) {
      return kSaveRefused;
    }
    TImageBytes& encoded = *encodedScratch;
    // Larger than the codec takes, or out of its memory.
    if (image.size() > std::size_t(INT_MAX) ||
        CodecEncodeImage(image.data(), int(image.size()), encoded) != 0)
      return fail(EFBIG);
    return stroke_file::ReplaceFile(path, encoded.data(), encoded.size()) ? 0 : 1;
  } catch (const std::bad_alloc&) {
    return fail(ENOMEM);
  }
}

int TPenReplay2::SaveToFileDefault(const std::string& path) {
  return SaveToFile(path, 1, nullptr, nullptr);
}

int TPenReplay2::LoadFromFile(const std::string& path) {
  Clear();
  // The decoded image takes the larger spare buffer first, so that load
  // after load each buffer comes back at the length it needs.
  TScratchBytes plainScratch, fileScratch;
  TImageBytes& file = *fileScratch;
  if (const int result = ReadStrokeFile(*this, path, file)) return result;
  if (file.size() < stroke_image::kHeaderSize1) return 3;
  std::memcpy(FMagic, file.data(), 4);
  const TImageBytes* image = &file;
  if (std::memcmp(FMagic, "zUED", 4) == 0) {
    if (const int result = Decode(file, *plainScratch)) return result;
    image = &*plainScratch;
  }
  // The file is closed before a picture error.
  return stroke_image::ReadImage(*this, image->data(), image->size(), path);
}

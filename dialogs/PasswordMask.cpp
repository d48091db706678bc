/*
 * Keeps the password masked in the settings store and copies name texts into fixed 256-byte
 * buffers. A password goes in through BoundedCopyTyped. It is then masked in place around each
 * write and unmasked after each read. Both steps must use the same mask from BuildPasswordMask,
 * since XOR with the same byte undoes itself.
 */
#include "dialogs/PasswordMask.h"

#include <algorithm>
#include <cstring>

#include "engine/Settings.h"

namespace {

constexpr unsigned kMaskA = ZUMO_PASSWORD_MASK_A;
constexpr unsigned kMaskB = ZUMO_PASSWORD_MASK_B;

// i = 0 gives kMaskB alone, since 0 * kMaskA is 0. The OR with a non-zero kMaskB keeps every mask
// byte non-zero.
constexpr std::uint8_t MaskByte(unsigned i) { return std::uint8_t(((i * kMaskA) & 0xFF) | kMaskB); }

// Bytes that valid UTF-8 text never holds: C0, C1 and F5 to FF.
constexpr bool OutsideUtf8(std::uint8_t b) { return b == 0xC0 || b == 0xC1 || b >= 0xF5; }

// Checked at compile time over all 255 mask bytes.
constexpr bool MaskKeepsTextReadable() {
  for (unsigned i = 0; i < kPasswordMaskSize; ++i) {
    if (!OutsideUtf8(MaskByte(i))) return false;
  }
  return true;
}

static_assert(kMaskB != 0 && kMaskB <= 0xFF, "the mask's OR constant must be a non-zero byte");
static_assert(MaskKeepsTextReadable(),
              "every mask byte must be a byte that UTF-8 text never holds, or a typed password "
              "could mask to a zero byte and be cut short in the store");

}  // namespace

void BoundedCopy(TNameBuffer& buffer, const char* text) {
  std::memset(buffer, 0, kNameBufferSize);
  if (text) std::strncpy(buffer, text, kNameBufferSize);
  buffer[kNameBufferSize - 1] = 0;
}

void BoundedCopy(TNameBuffer& buffer, const std::string& text) { BoundedCopy(buffer, text.c_str()); }

void FieldCopy(TNameBuffer& buffer, const std::string& text) {
  std::memset(buffer, 0, kNameBufferSize);
  std::memcpy(buffer, text.c_str(), strnlen(text.c_str(), kNameBufferSize));
}

void BoundedCopyTyped(TNameBuffer& buffer, const std::string& text) {
  const std::size_t length = strnlen(text.c_str(), kNameBufferSize);
  std::size_t cut = std::min(length, kNameBufferSize - 1);
  if (cut < length) {
    // text[cut] is the first byte left out. When it continues a character,
    // that character's lead byte, at most three bytes back, goes too.
    const auto continues = [&](std::size_t i) { return (std::uint8_t(text[i]) & 0xC0) == 0x80; };
    // Example: a three-byte character at bytes 254 to 256 leaves out text[255], a continuation
    // byte. The walk back stops at the lead byte 254, so cut becomes 254 and bytes 0 to 253 are
    // kept. When text[255] is itself a lead byte, cut stays 255.
    std::size_t start = cut;
    while (start > 0 && cut - start < 3 && continues(start)) --start;
    if (start < cut && (std::uint8_t(text[start]) & 0xC0) == 0xC0) cut = start;
  }
  std::memset(buffer, 0, kNameBufferSize);
  std::memcpy(buffer, text.data(), cut);
}

bool SameText(const TNameBuffer& a, const TNameBuffer& b) {
  return std::strncmp(a, b, kNameBufferSize) == 0;
}

void BuildPasswordMask(TPasswordMask& mask) {
  for (unsigned i = 0; i < kPasswordMaskSize; ++i) mask[i] = MaskByte(i);
}

void ApplyPasswordMask(TNameBuffer& buffer, const TPasswordMask& mask) {
  // A text byte XOR its mask byte is zero only when the two are equal, which UTF-8 text never
  // allows. Each zero after the text becomes that place's non-zero mask byte. So a masked UTF-8
  // buffer reads as 255 bytes with no zero inside.
  for (std::size_t i = 0; i < kPasswordMaskSize; ++i) buffer[i] = char(std::uint8_t(buffer[i]) ^ mask[i]);
  buffer[kNameBufferSize - 1] = 0;
}

void RegWritePassword(TNameBuffer& buffer, const TPasswordMask& mask) {
  ApplyPasswordMask(buffer, mask);
  WriteSetting(TTextSetting::Password, std::string(buffer));
  // Masking again with the same mask restores the plain text.
  ApplyPasswordMask(buffer, mask);
}

void RegReadPassword(TNameBuffer& buffer, const TPasswordMask& mask) {
  std::memset(buffer, 0, kNameBufferSize);
  BoundedCopy(buffer, ReadSetting(TTextSetting::Password));
  ApplyPasswordMask(buffer, mask);
}

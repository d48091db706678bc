#pragma once
// The password as it is kept in the settings store: never as typed. Bytes 0
// to 254 of the password buffer are XOR-ed with a 255-byte mask before
// writing and after reading; byte 255 is always 0.
#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr std::size_t kNameBufferSize = 256;
inline constexpr std::size_t kPasswordMaskSize = 255;

// The zero-terminated author and password buffers.
using TNameBuffer = char[kNameBufferSize];
using TPasswordMask = std::uint8_t[kPasswordMaskSize];

// Copies text up to its first zero, at most 256 bytes; the rest of the
// buffer is zero-filled and the last byte forced to 0.
void BoundedCopy(TNameBuffer& buffer, const char* text);
void BoundedCopy(TNameBuffer& buffer, const std::string& text);
// Copies a stored text whole: up to its first zero, at most 256 bytes, the
// rest zero-filled; a text of 256 bytes fills the buffer with no zero, as a
// stroke file keeps its author.
void FieldCopy(TNameBuffer& buffer, const std::string& text);
// Copies text a user typed: as above, but a text too long for the buffer is
// cut after its last whole UTF-8 character that fits, so the buffer never
// ends inside a character.
void BoundedCopyTyped(TNameBuffer& buffer, const std::string& text);
// Compares two buffers as zero-terminated texts of at most 256 bytes.
bool SameText(const TNameBuffer& a, const TNameBuffer& b);

// mask[i] = low 8 bits of i * A, OR-ed with B (both fixed by the build).
void BuildPasswordMask(TPasswordMask& mask);
// buffer[i] ^= mask[i] for i = 0 to 254, then buffer[255] = 0.
void ApplyPasswordMask(TNameBuffer& buffer, const TPasswordMask& mask);
// Stores the masked buffer as "Password"; the caller's buffer stays plain.
void RegWritePassword(TNameBuffer& buffer, const TPasswordMask& mask);
// Reads "Password" (default "") into the buffer, unmasked.
void RegReadPassword(TNameBuffer& buffer, const TPasswordMask& mask);

/*
 * Binds the codec shared library. LoadCodecLibrary opens it by name, resolves its three entries
 * into file-scope pointers and records why a failure happened. The encode and decode wrappers then
 * call those pointers with the key block, which is parsed at compile time from the build's
 * ZUMO_CODEC_KEY. LoadCodecLibrary has to succeed first; until then, or after FreeCodecLibrary,
 * every wrapper returns 1 with an empty output. Both wrappers size their output with
 * TwoCallSizing, which asks the entry for a length and then calls it again with a buffer.
 */
#include "engine/CodecLibrary.h"

#include <array>
#include <cstring>

#include "platform/shell/NamedLibrary.h"

#ifndef ZUMO_CODEC_KEY
#error "ZUMO_CODEC_KEY (64 hex digits) comes from the build configuration"
#endif

namespace {

void* FCodecModule = nullptr;
TVexaEncode FVexaEncode = nullptr;
TVexaEncodeEx FVexaEncodeEx = nullptr;
TVexaDecode FVexaDecode = nullptr;
char FCodecErrorText[256] = {};

void SetErrorText(const char* text) {
  std::strncpy(FCodecErrorText, text, sizeof(FCodecErrorText) - 1);
}

constexpr int HexDigit(char c) {
  // Letters are folded to lower case by setting bit 0x20, so 'F' and 'f' both give 15; digits map
  // directly.
  return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

constexpr std::array<unsigned char, kCodecKeySize> ParseKey(const char* hex) {
  std::array<unsigned char, kCodecKeySize> key{};
  for (int i = 0; i < kCodecKeySize; ++i)
    key[i] = static_cast<unsigned char>(HexDigit(hex[2 * i]) * 16 + HexDigit(hex[2 * i + 1]));
  return key;
}

// sizeof a string literal counts its terminating null, hence the extra 1.
static_assert(sizeof(ZUMO_CODEC_KEY) == 2 * kCodecKeySize + 1, "the key block is 64 hex digits");
constexpr std::array<unsigned char, kCodecKeySize> kKeyBlock = ParseKey(ZUMO_CODEC_KEY);

// out may hold bytes of an earlier use: they are written over, and a buffer
// already of a like length is not cleared first.
template <typename TBytes, typename Call>
int TwoCallSizing(TBytes& out, Call call) {
  int size = 0;
  // The first call, with a null buffer, only reports the room needed. A failing call or a negative
  // size ends with an empty out.
  if (call(nullptr, &size) != 0 || size < 0) {
    out.clear();
    return 1;
  }
  out.resize(static_cast<size_t>(size));
  // written goes in holding the room available and comes back holding what was written; a result
  // larger than the room is refused.
  int written = size;
  if (call(out.data(), &written) != 0 || written < 0 || written > size) {
    out.clear();
    return 1;
  }
  // Trims an upper bound to the real length: an encode that reports 1000 and writes 640 leaves out
  // at 640 bytes.
  out.resize(static_cast<size_t>(written));
  return 0;
}

}  // namespace

int LoadCodecLibrary() {
  // Cleared first so that a success leaves the error text empty.
  std::memset(FCodecErrorText, 0, sizeof(FCodecErrorText));
  // Drops any earlier binding, so a repeated load never keeps entries from the library it
  // replaces.
  FreeCodecLibrary();
  FCodecModule = shell::OpenNamedLibrary(kCodecLibraryName);
  if (!FCodecModule) {
    SetErrorText("zUmoCodec.dll not found.");
    return 0;
  }
  // The && stops at the first entry that does not resolve; FreeCodecLibrary below then nulls any
  // entries that did.
  const bool bound = shell::ResolveEntry(FCodecModule, FVexaEncode, "vexa_encode") &&
                     shell::ResolveEntry(FCodecModule, FVexaEncodeEx, "vexa_encode_ex") &&
                     shell::ResolveEntry(FCodecModule, FVexaDecode, "vexa_decode");
  if (!bound) {
    SetErrorText("Get processes failed.");
    FreeCodecLibrary();
    return 0;
  }
  return 1;
}

void FreeCodecLibrary() {
  FVexaEncode = nullptr;
  FVexaEncodeEx = nullptr;
  FVexaDecode = nullptr;
  shell::CloseNamedLibrary(FCodecModule);
}

const char* GetCodecErrorText() { return FCodecErrorText; }

TVexaEncode CodecEncodeEntry() { return FVexaEncode; }
TVexaEncodeEx CodecEncodeExEntry() { return FVexaEncodeEx; }
TVexaDecode CodecDecodeEntry() { return FVexaDecode; }

const unsigned char* CodecKeyBlock() { return kKeyBlock.data(); }

namespace {

template <typename TBytes>
int EncodeInto(const void* in, int inLength, TBytes& out) {
  // Read once, so both sizing calls use the same entry.
  TVexaEncodeEx encode = FVexaEncodeEx;
  if (!encode) {
    out.clear();
    return 1;
  }
  return TwoCallSizing(out, [&](void* buffer, int* length) {
    // Mode -1 and the build's key block, as the header describes.
    return encode(-1, in, inLength, buffer, length, kKeyBlock.data());
  });
}

template <typename TBytes>
int DecodeInto(const void* in, int inLength, TBytes& out) {
  TVexaDecode decode = FVexaDecode;
  if (!decode) {
    out.clear();
    return 1;
  }
  return TwoCallSizing(out, [&](void* buffer, int* length) {
    return decode(in, inLength, buffer, length, kKeyBlock.data());
  });
}

}  // namespace

int CodecEncodeImage(const void* in, int inLength, std::vector<unsigned char>& out) {
  return EncodeInto(in, inLength, out);
}
int CodecDecodeImage(const void* in, int inLength, std::vector<unsigned char>& out) {
  return DecodeInto(in, inLength, out);
}
int CodecEncodeImage(const void* in, int inLength, TImageBytes& out) { return EncodeInto(in, inLength, out); }
int CodecDecodeImage(const void* in, int inLength, TImageBytes& out) { return DecodeInto(in, inLength, out); }

#include "engine/CodecLibrary.h"

#include <dlfcn.h>

#include <array>
#include <cstring>

#include "platform/shell/ShellFolders.h"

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
  return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

constexpr std::array<unsigned char, kCodecKeySize> ParseKey(const char* hex) {
  std::array<unsigned char, kCodecKeySize> key{};
  for (int i = 0; i < kCodecKeySize; ++i)
    key[i] = static_cast<unsigned char>(HexDigit(hex[2 * i]) * 16 + HexDigit(hex[2 * i + 1]));
  return key;
}

static_assert(sizeof(ZUMO_CODEC_KEY) == 2 * kCodecKeySize + 1, "the key block is 64 hex digits");
constexpr std::array<unsigned char, kCodecKeySize> kKeyBlock = ParseKey(ZUMO_CODEC_KEY);

template <typename Call>
int TwoCallSizing(std::vector<unsigned char>& out, Call call) {
  out.clear();
  int size = 0;
  if (call(nullptr, &size) != 0 || size < 0) return 1;
  out.resize(static_cast<size_t>(size));
  int written = size;
  if (call(out.data(), &written) != 0 || written < 0 || written > size) {
    out.clear();
    return 1;
  }
  out.resize(static_cast<size_t>(written));
  return 0;
}

}  // namespace

int LoadCodecLibrary() {
  std::memset(FCodecErrorText, 0, sizeof(FCodecErrorText));
  FreeCodecLibrary();
  FCodecModule = dlopen(kCodecLibraryName, RTLD_NOW | RTLD_LOCAL);
  // The program folder is on the search path, also where the loader's own
  // search misses it.
  if (!FCodecModule && !shell::ProgramFolder().empty())
    FCodecModule = dlopen((shell::ProgramFolder() + kCodecLibraryName).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!FCodecModule) {
    SetErrorText("zUmoCodec.dll not found.");
    return 0;
  }
  FVexaEncode = reinterpret_cast<TVexaEncode>(dlsym(FCodecModule, "vexa_encode"));
  FVexaEncodeEx = reinterpret_cast<TVexaEncodeEx>(dlsym(FCodecModule, "vexa_encode_ex"));
  FVexaDecode = reinterpret_cast<TVexaDecode>(dlsym(FCodecModule, "vexa_decode"));
  if (!FVexaEncode || !FVexaEncodeEx || !FVexaDecode) {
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
  if (FCodecModule) dlclose(FCodecModule);
  FCodecModule = nullptr;
}

const char* GetCodecErrorText() { return FCodecErrorText; }

TVexaEncode CodecEncodeEntry() { return FVexaEncode; }
TVexaEncodeEx CodecEncodeExEntry() { return FVexaEncodeEx; }
TVexaDecode CodecDecodeEntry() { return FVexaDecode; }

const unsigned char* CodecKeyBlock() { return kKeyBlock.data(); }

int CodecEncodeImage(const void* in, int inLength, std::vector<unsigned char>& out) {
  TVexaEncodeEx encode = FVexaEncodeEx;
  if (!encode) {
    out.clear();
    return 1;
  }
  return TwoCallSizing(out, [&](void* buffer, int* length) {
    return encode(-1, in, inLength, buffer, length, kKeyBlock.data());
  });
}

int CodecDecodeImage(const void* in, int inLength, std::vector<unsigned char>& out) {
  TVexaDecode decode = FVexaDecode;
  if (!decode) {
    out.clear();
    return 1;
  }
  return TwoCallSizing(out, [&](void* buffer, int* length) {
    return decode(in, inLength, buffer, length, kKeyBlock.data());
  });
}

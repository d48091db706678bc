#pragma once
// Binding of the codec library that every stroke file on disk passes through.
// The library is loaded by name at start-up; its entries are process-wide.
#include <cstdint>
#include <vector>

#include "engine/ScratchBytes.h"
#include "platform/codec/VexaCodec.h"

// Entries of the codec library. 0 means success. Called with a null output,
// each one reports in *outLength the size of buffer the real call needs.
// vexa_encode_ex reports an upper bound there, and the real call then sets
// *outLength to the bytes it wrote; vexa_decode reports the exact size.
using TVexaEncode = int (*)(const void* in, int inLength, void* out,
                            int* outLength, const void* key);
using TVexaEncodeEx = int (*)(int mode, const void* in, int inLength,
                              void* out, int* outLength, const void* key);
using TVexaDecode = int (*)(const void* in, int inLength, void* out,
                            int* outLength, const void* key);

// File name the library is looked up by, through the platform's library
// search (the program folder is on it).
inline constexpr const char* kCodecLibraryName = "libzUmoCodec.so";
// Largest encoded image the codec can take: its largest plain image packed
// no better than stored, with its header and tag. A longer file is refused
// without being read.
inline constexpr std::int64_t kCodecMaxEncodedSize =
    kVexaMaxPlain + (kVexaMaxPlain >> 8) + kVexaHeaderSize + kVexaTagSize;
// Length of the key block shared by encoding and decoding.
inline constexpr int kCodecKeySize = 32;

// Loads the library and resolves its three entries: 1 bound, 0 failed (the
// error text then says why).
int LoadCodecLibrary();
// Drops the entries and unloads the library; safe to call at any time.
void FreeCodecLibrary();
// Why the last LoadCodecLibrary failed; empty after a success.
const char* GetCodecErrorText();

// The bound entries; null while the library is not bound.
TVexaEncode CodecEncodeEntry();
TVexaEncodeEx CodecEncodeExEntry();
TVexaDecode CodecDecodeEntry();

// The key block of this build (kCodecKeySize bytes).
const unsigned char* CodecKeyBlock();

// Whole-image calls by the two-call sizing (size, then data) with mode -1
// and the key block. 0 with out holding exactly the result; non-zero when
// either call fails or the library is not bound (out is then empty).
int CodecEncodeImage(const void* in, int inLength, std::vector<unsigned char>& out);
int CodecDecodeImage(const void* in, int inLength, std::vector<unsigned char>& out);
// The same into a buffer of the stroke file's, whose room beyond what the
// call writes is never touched.
int CodecEncodeImage(const void* in, int inLength, TImageBytes& out);
int CodecDecodeImage(const void* in, int inLength, TImageBytes& out);

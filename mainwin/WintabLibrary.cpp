/*
 * Binds the tablet library: LoadWintabLibrary frees any earlier binding, opens the library by name
 * and resolves seven entries into the global pointers. On either failure it records a message and
 * leaves every entry null, so a caller that tests a pointer before calling it treats the library
 * as absent.
 */
#include "mainwin/WintabLibrary.h"

#include <cstring>

#include "platform/shell/NamedLibrary.h"

TWTInfoA WTInfoA = nullptr;
TWTOpenA WTOpenA = nullptr;
TWTClose WTClose = nullptr;
TWTPacket WTPacket = nullptr;
TWTPacketsGet WTPacketsGet = nullptr;
TWTGetA WTGetA = nullptr;
TWTEnable WTEnable = nullptr;

namespace {

void* FWintabModule = nullptr;
// SetErrorText copies at most 255 bytes, and each load zeroes the buffer first, so the last byte
// stays 0 and the text is always terminated.
char FWintabErrorText[256] = {};

template <typename Entry>
bool Resolve(Entry& entry, const char* name) {
  return shell::ResolveEntry(FWintabModule, entry, name);
}

void SetErrorText(const char* text) {
  std::strncpy(FWintabErrorText, text, sizeof(FWintabErrorText) - 1);
}

}  // namespace

int LoadWintabLibrary() {
  std::memset(FWintabErrorText, 0, sizeof(FWintabErrorText));
  FreeWintabLibrary();
  FWintabModule = shell::OpenNamedLibrary(kWintabLibraryName);
  if (!FWintabModule) {
    SetErrorText("Wintab32.DLL not found.");
    return 0;
  }
  // All seven must resolve, in this order, though only three are called.
  const bool bound = Resolve(WTInfoA, "WTInfoA") && Resolve(WTOpenA, "WTOpenA") &&
                     Resolve(WTClose, "WTClose") && Resolve(WTPacket, "WTPacket") &&
                     Resolve(WTPacketsGet, "WTPacketsGet") && Resolve(WTGetA, "WTGetA") &&
                     Resolve(WTEnable, "WTEnable");
  if (!bound) {
    SetErrorText("Get processes failed.");
    FreeWintabLibrary();
    return 0;
  }
  return 1;
}

void FreeWintabLibrary() {
  WTInfoA = nullptr;
  WTOpenA = nullptr;
  WTClose = nullptr;
  WTPacket = nullptr;
  WTPacketsGet = nullptr;
  WTGetA = nullptr;
  WTEnable = nullptr;
  shell::CloseNamedLibrary(FWintabModule);
}

const char* GetWintabErrorText() { return FWintabErrorText; }

#pragma once
// Binding of the tablet library, loaded by name at start-up. Its entries are
// process-wide.
#include "platform/tablet/Tablet.h"

// File name the library is looked up by, through the platform's library
// search (the program folder is on it).
inline constexpr const char* kWintabLibraryName = "libWintab32.so";

// 1 when the library and all seven entries are bound, else 0 with the error
// text set.
int LoadWintabLibrary();
// Clears the entries and unloads the library; safe at any time.
void FreeWintabLibrary();
// The 256-byte error text of the last load.
const char* GetWintabErrorText();

// The bound entries, null while the library is not bound.
extern TWTInfoA WTInfoA;
extern TWTOpenA WTOpenA;
extern TWTClose WTClose;
extern TWTPacket WTPacket;
extern TWTPacketsGet WTPacketsGet;
extern TWTGetA WTGetA;
extern TWTEnable WTEnable;

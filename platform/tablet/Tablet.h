#pragma once
// The tablet driver interface the main window binds by name: the context
// record, its option and packet-data bits, the packet the window asks for and
// the seven entries. Both the library and the program's binding use this
// header, so the layouts cannot drift apart.
//
// Positions are tablet units: the whole tablet is the whole primary screen,
// kTabletUnitsPerPixel units to a screen pixel, the origin at the screen's
// bottom-left corner and Y growing upward. Pressure runs 0 .. 1023.
//
// Test packet source: when the environment variable ZUMO_TABLET_SCRIPT names
// a file, every context opened on a window also plays the packets of the
// scripts put there, as if a pen had produced them, on a timer. One packet a
// line:
//
//     <delay ms> <x> <y> <pressure>
//
// x and y are pixels of the window the context was opened on (the window's
// own top-left is 0 0, Y down; fractions allowed), pressure 0 .. 1023 (0 is
// the pen lifted). The delay counts from the packet before, the first one's
// from the moment the window is visible and the file is there. The file is
// a mailbox: once the window has taken a script's last packet and repainted,
// the file is removed and the next one is waited for. So a test starts the
// pen by putting a script there (whole, by a rename) and knows the ink is
// drawn when the file is gone. Only a regular file is read; a device, a FIFO
// or a file of more than 4 MiB ends the source. Blank lines and lines
// starting with '#' are skipped, as are lines that do not parse. Without the
// variable nothing is read.
#include <cstdint>

extern "C" {

using UINT = std::uint32_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using BOOL = int;
using WTPKT = DWORD;
using FIX32 = DWORD;
// The window a context posts to: a QWidget*.
using HWND = void*;
// An open context; null when opening failed.
struct HCTX__;
using HCTX = HCTX__*;

inline constexpr int LCNAMELEN = 40;

struct LOGCONTEXTA {
  char lcName[LCNAMELEN];
  UINT lcOptions;
  UINT lcStatus;
  UINT lcLocks;
  UINT lcMsgBase;
  UINT lcDevice;
  UINT lcPktRate;
  WTPKT lcPktData;
  WTPKT lcPktMode;
  WTPKT lcMoveMask;
  DWORD lcBtnDnMask;
  DWORD lcBtnUpMask;
  LONG lcInOrgX;
  LONG lcInOrgY;
  LONG lcInExtX;
  LONG lcInExtY;
  LONG lcOutOrgX;
  LONG lcOutOrgY;
  LONG lcOutExtX;
  LONG lcOutExtY;
  LONG lcSysOrgX;
  LONG lcSysOrgY;
  LONG lcSysExtX;
  LONG lcSysExtY;
};

// What WTPacket fills with lcPktData = PK_CURSOR | PK_BUTTONS | PK_X | PK_Y |
// PK_NORMAL_PRESSURE: five 32-bit fields in this order.
struct PACKET {
  UINT pkCursor;
  DWORD pkButtons;
  LONG pkX;
  LONG pkY;
  UINT pkNormalPressure;
};

// WTInfoA categories.
inline constexpr UINT WTI_DEFCONTEXT = 3;
inline constexpr UINT WTI_DEFSYSCTX = 4;

// lcOptions.
inline constexpr UINT CXO_SYSTEM = 0x0001;
inline constexpr UINT CXO_PEN = 0x0002;
inline constexpr UINT CXO_MESSAGES = 0x0004;

// lcPktData, lcPktMode and lcMoveMask bits.
inline constexpr WTPKT PK_CONTEXT = 0x0001;
inline constexpr WTPKT PK_STATUS = 0x0002;
inline constexpr WTPKT PK_TIME = 0x0004;
inline constexpr WTPKT PK_CHANGED = 0x0008;
inline constexpr WTPKT PK_SERIAL_NUMBER = 0x0010;
inline constexpr WTPKT PK_CURSOR = 0x0020;
inline constexpr WTPKT PK_BUTTONS = 0x0040;
inline constexpr WTPKT PK_X = 0x0080;
inline constexpr WTPKT PK_Y = 0x0100;
inline constexpr WTPKT PK_Z = 0x0200;
inline constexpr WTPKT PK_NORMAL_PRESSURE = 0x0400;

// Relative buttons (lcPktMode has PK_BUTTONS): pkButtons holds the button
// number in its low word and what happened to it in its high word.
inline constexpr DWORD TBN_NONE = 0;
inline constexpr DWORD TBN_UP = 1;
inline constexpr DWORD TBN_DOWN = 2;

// Cursor numbers in pkCursor.
inline constexpr UINT kCursorPen = 1;
inline constexpr UINT kCursorEraser = 2;

// Messages are lcMsgBase + n; a packet is WT_PACKET with wParam = serial and
// lParam = context.
inline constexpr UINT WT_DEFBASE = 0x7FF0;
inline constexpr UINT WT_PACKET = WT_DEFBASE + 0;

inline constexpr int kTabletUnitsPerPixel = 1024;
inline constexpr int kTabletMaxPressure = 1023;
// Packets a context keeps before the oldest are dropped.
inline constexpr int kTabletQueueSize = 256;

// The seven entries, by their exported names.
using TWTInfoA = UINT (*)(UINT category, UINT index, void* output);
using TWTOpenA = HCTX (*)(HWND window, LOGCONTEXTA* context, BOOL enable);
using TWTClose = BOOL (*)(HCTX context);
using TWTPacket = BOOL (*)(HCTX context, UINT serial, void* packet);
using TWTPacketsGet = int (*)(HCTX context, int maxPackets, void* packets);
using TWTGetA = BOOL (*)(HCTX context, LOGCONTEXTA* output);
using TWTEnable = BOOL (*)(HCTX context, BOOL enable);

}  // extern "C"

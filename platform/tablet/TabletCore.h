#pragma once
// The parts of the tablet library that need no window: turning a screen
// position into a packet of a context, the serial queue and the test script.
#include <cstddef>
#include <deque>
#include <istream>
#include <vector>

#include "platform/tablet/Tablet.h"

namespace tablet {

// The screen the whole tablet maps to, in screen pixels.
struct ScreenFrame {
  int left = 0, top = 0, width = 0, height = 0;
};

// The default context for a screen; system = the system context (the pen
// also drives the pointer).
LOGCONTEXTA DefaultContext(const ScreenFrame& screen, bool system);

// What a context may ask for in lcPktData.
inline constexpr WTPKT kSupportedPacketData = PK_CURSOR | PK_BUTTONS | PK_X | PK_Y | PK_NORMAL_PRESSURE;
// Bytes of one packet with these fields, or -1 when a field is not supplied.
int PacketSize(WTPKT data);
// Writes the fields of data in bit order, 32 bits each.
void WritePacket(const PACKET& packet, WTPKT data, void* out);

// A pen sample as the windowing system gives it.
struct PenSample {
  double screenX = 0, screenY = 0;  // screen pixels, Y down, fractions kept
  int pressure = 0;                 // 0 .. kTabletMaxPressure
  UINT cursor = kCursorPen;
  int button = 0;                   // 0 tip, 1 barrel, 2 second barrel
  DWORD change = TBN_NONE;          // what happened to the button
  DWORD buttonsDown = 0;            // bit per button held
};

// The sample as a packet of the context: native position in tablet units
// (Y up, clamped to the tablet), mapped from the context's input to its
// output rectangle.
// surface is the screen as it was when the context was opened: the size
// the tablet's units cover.
PACKET MakePacket(const LOGCONTEXTA& context, const ScreenFrame& screen, const ScreenFrame& surface,
                  const PenSample& sample);

// Packets waiting for WTPacket, under increasing serials. When full, the
// oldest packet gives way; pushing never blocks or fails.
class PacketQueue {
 public:
  explicit PacketQueue(std::size_t capacity) : FCapacity(capacity ? capacity : 1) {}
  // Queues the packet and returns its serial (never 0).
  UINT Push(const PACKET& packet);
  // The packet of that serial; it and every older one leave the queue.
  // False, with the queue unchanged, when the serial is not queued.
  bool Take(UINT serial, PACKET* out);
  // Up to max of the oldest packets into out (when not null), removed.
  int TakeOldest(int max, PACKET* out);
  // Whether the packet of that serial still waits.
  bool Holds(UINT serial) const;
  std::size_t Size() const { return FItems.size(); }
  UINT LastSerial() const { return FNext == 1 ? 0 : FNext - 1; }

 private:
  struct Item {
    UINT serial;
    PACKET packet;
  };
  std::size_t FCapacity;
  std::deque<Item> FItems;
  UINT FNext = 1;
};

// One line of a test script.
struct ScriptPacket {
  int delayMs = 0;
  double x = 0, y = 0;  // pixels of the window, Y down
  int pressure = 0;
};
std::vector<ScriptPacket> ParseScript(std::istream& in);

}  // namespace tablet

/*
 * Turns a pen sample into the packet a context asked for, and keeps packets until the window takes
 * them. MakePacket places the sample in tablet units sized by the surface recorded at open, then
 * MapAxis carries each axis from the context's input range to its output range. PacketSize and
 * WritePacket walk one field order, four bytes a field. PacketQueue numbers packets with serials
 * that skip 0, and ParseScript turns script text into timed packets.
 */
#include "platform/tablet/TabletCore.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

namespace tablet {

namespace {

// Sets the order of fields in a written packet; PacketSize and WritePacket both walk it, so size
// and layout agree.
constexpr WTPKT kFieldOrder[] = {PK_CURSOR, PK_BUTTONS, PK_X, PK_Y, PK_NORMAL_PRESSURE};

std::uint32_t FieldOf(const PACKET& p, WTPKT field) {
  switch (field) {
    case PK_CURSOR: return p.pkCursor;
    case PK_BUTTONS: return p.pkButtons;
    // A negative position keeps its bits: -1 goes out as 0xFFFFFFFF.
    case PK_X: return static_cast<std::uint32_t>(p.pkX);
    case PK_Y: return static_cast<std::uint32_t>(p.pkY);
    // Only fields of kFieldOrder reach here, so the one left is pressure.
    default: return p.pkNormalPressure;
  }
}

// One axis from the context's input range to its output range. A negative
// output extent turns the axis over.
LONG MapAxis(double native, LONG inOrg, LONG inExt, LONG outOrg, LONG outExt) {
  // An empty input range sends every position to the output origin instead of dividing by zero.
  if (inExt == 0) return outOrg;
  const double lo = std::min<double>(inOrg, double(inOrg) + inExt);
  const double hi = std::max<double>(inOrg, double(inOrg) + inExt);
  const double t = (std::clamp(native, lo, hi) - lo) / (hi - lo);
  // Opposite extent signs run the output backward. Example: input 0 .. 10240, output origin 0 and
  // extent -5120, native 2560 gives t = 0.25 and out = 5120 - 1280 = 3840.
  const bool flip = (outExt < 0) != (inExt < 0);
  const double span = std::fabs(double(outExt));
  const double out = double(outOrg) + (flip ? span - t * span : t * span);
  // Rounded to nearest and held within LONG, so the cast cannot overflow.
  return static_cast<LONG>(std::llround(std::clamp(out, -2147483648.0, 2147483647.0)));
}

}  // namespace

LOGCONTEXTA DefaultContext(const ScreenFrame& screen, bool system) {
  LOGCONTEXTA c{};
  std::strncpy(c.lcName, system ? "Zumo Tablet System" : "Zumo Tablet", LCNAMELEN - 1);
  c.lcOptions = system ? CXO_SYSTEM : 0;
  c.lcMsgBase = WT_DEFBASE;
  c.lcPktRate = 200;
  c.lcPktData = kSupportedPacketData;
  c.lcMoveMask = kSupportedPacketData;
  c.lcBtnDnMask = c.lcBtnUpMask = 0xFFFFFFFFu;
  // Input and output both cover the whole screen, so the default mapping changes nothing: 1920
  // pixels give an extent of 1966080.
  c.lcInExtX = c.lcOutExtX = screen.width * kTabletUnitsPerPixel;
  c.lcInExtY = c.lcOutExtY = screen.height * kTabletUnitsPerPixel;
  c.lcSysOrgX = screen.left;
  c.lcSysOrgY = screen.top;
  c.lcSysExtX = screen.width;
  c.lcSysExtY = screen.height;
  return c;
}

int PacketSize(WTPKT data) {
  // A bit outside the five supported fields gives -1; no fields at all gives 0.
  if (data & ~kSupportedPacketData) return -1;
  int size = 0;
  for (WTPKT field : kFieldOrder)
    if (data & field) size += 4;
  return size;
}

void WritePacket(const PACKET& packet, WTPKT data, void* out) {
  auto* bytes = static_cast<unsigned char*>(out);
  for (WTPKT field : kFieldOrder) {
    if (!(data & field)) continue;
    const std::uint32_t value = FieldOf(packet, field);
    std::memcpy(bytes, &value, 4);
    bytes += 4;
  }
}

PACKET MakePacket(const LOGCONTEXTA& context, const ScreenFrame& screen, const ScreenFrame& surface,
                  const PenSample& s) {
  // The tablet's surface keeps its size; a screen of another size is spread
  // over the same units, as a real tablet maps onto whatever screen there is.
  const double unitsX = double(kTabletUnitsPerPixel) * surface.width;
  const double unitsY = double(kTabletUnitsPerPixel) * surface.height;
  // Example: screen width 1920 at left 0, surface width 1280: x = 960 gives 960 * 1310720 / 1920 =
  // 655360, the tablet's middle.
  const double nativeX = (s.screenX - screen.left) * unitsX / screen.width;
  // Y is turned over: the screen's bottom edge becomes 0.
  const double nativeY = (screen.height - (s.screenY - screen.top)) * unitsY / screen.height;
  PACKET p{};
  p.pkCursor = s.cursor;
  // In relative mode, the high word holds the change and the low word the button; otherwise it
  // holds a bit per held button.
  if (context.lcPktMode & PK_BUTTONS)
    p.pkButtons = (s.change << 16) | DWORD(s.button & 0xFFFF);
  else
    p.pkButtons = s.buttonsDown;
  p.pkX = MapAxis(nativeX, context.lcInOrgX, context.lcInExtX, context.lcOutOrgX, context.lcOutExtX);
  p.pkY = MapAxis(nativeY, context.lcInOrgY, context.lcInExtY, context.lcOutOrgY, context.lcOutExtY);
  p.pkNormalPressure = UINT(std::clamp(s.pressure, 0, kTabletMaxPressure));
  return p;
}

UINT PacketQueue::Push(const PACKET& packet) {
  const UINT serial = FNext;
  // Serials skip 0 when they wrap, so 0 can mean no packet.
  FNext = FNext == 0xFFFFFFFFu ? 1 : FNext + 1;
  FItems.push_back({serial, packet});
  while (FItems.size() > FCapacity) FItems.pop_front();
  return serial;
}

bool PacketQueue::Take(UINT serial, PACKET* out) {
  auto it = std::find_if(FItems.begin(), FItems.end(), [&](const Item& i) { return i.serial == serial; });
  if (it == FItems.end()) return false;
  if (out) *out = it->packet;
  // Older packets leave with the one taken: taking serial 7 also drops 5 and 6.
  FItems.erase(FItems.begin(), it + 1);
  return true;
}

bool PacketQueue::Holds(UINT serial) const {
  return std::any_of(FItems.begin(), FItems.end(), [&](const Item& i) { return i.serial == serial; });
}

int PacketQueue::TakeOldest(int max, PACKET* out) {
  // Clamped in long long, so a negative max takes nothing.
  const int n = std::clamp<long long>(max, 0, static_cast<long long>(FItems.size()));
  for (int i = 0; i < n; ++i) {
    if (out) out[i] = FItems.front().packet;
    FItems.pop_front();
  }
  return n;
}

std::vector<ScriptPacket> ParseScript(std::istream& in) {
  std::vector<ScriptPacket> packets;
  std::string line;
  while (std::getline(in, line)) {
    const auto first = line.find_first_not_of(" \t\r");
    // Lines of only spaces, tabs or a carriage return, and lines whose first other character is
    // '#', are skipped.
    if (first == std::string::npos || line[first] == '#') continue;
    std::istringstream fields(line);
    ScriptPacket p;
    // A line lacking any of the four numbers is skipped; text after them is ignored.
    if (!(fields >> p.delayMs >> p.x >> p.y >> p.pressure)) continue;
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
    p.delayMs = std::max(p.delayMs, 0);
    p.pressure = std::clamp(p.pressure, 0, kTabletMaxPressure);
    packets.push_back(p);
  }
  return packets;
}

}  // namespace tablet

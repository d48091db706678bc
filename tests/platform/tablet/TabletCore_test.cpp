/*
 * Unit tests of the tablet core without any window: the serial-numbered packet queue, the default
 * context built from a screen frame, the conversion of pen samples into packets, packed packet
 * layouts and the text script parser. Each test builds its own queue or context, so the tests
 * share no state. kScreen, a 1280 x 1024 frame at the origin, serves as both the current screen
 * and the screen the context was opened on unless a test passes another frame.
 */
#include "platform/tablet/TabletCore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

using namespace tablet;

namespace {

// Only pkX is set and the rest is zero-initialised, so tests tell packets apart by their x value
// alone.
PACKET Packet(LONG x) {
  PACKET p{};
  p.pkX = x;
  return p;
}

// The screen frame most tests open their context on, as origin x, origin y, width and height.
const ScreenFrame kScreen{0, 0, 1280, 1024};

}  // namespace

// Taking serial b also drops the older a, so only c is left; taking a or b again then fails
// without changing the queue, and a null output pointer still removes the packet.
TEST(PacketQueue, SerialsIncreaseAndTakeDropsOlderPackets) {
  PacketQueue q(8);
  const UINT a = q.Push(Packet(1)), b = q.Push(Packet(2)), c = q.Push(Packet(3));
  EXPECT_NE(a, 0u);
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  PACKET out{};
  ASSERT_TRUE(q.Take(b, &out));
  EXPECT_EQ(out.pkX, 2);
  EXPECT_EQ(q.Size(), 1u);  // a went with b
  EXPECT_FALSE(q.Take(a, &out));
  EXPECT_FALSE(q.Take(b, &out));
  EXPECT_EQ(q.Size(), 1u);  // a failed take changes nothing
  ASSERT_TRUE(q.Take(c, nullptr));
  EXPECT_EQ(q.Size(), 0u);
}

// A capacity of 4 with six pushes overwrites the first two, so serials[2] is the oldest left,
// while LastSerial still reports the newest push.
TEST(PacketQueue, OverflowDropsTheOldest) {
  PacketQueue q(4);
  UINT serials[6];
  for (int i = 0; i < 6; ++i) serials[i] = q.Push(Packet(i));
  EXPECT_EQ(q.Size(), 4u);
  PACKET out{};
  EXPECT_FALSE(q.Take(serials[0], &out));
  EXPECT_FALSE(q.Take(serials[1], &out));
  ASSERT_TRUE(q.Take(serials[2], &out));
  EXPECT_EQ(out.pkX, 2);
  EXPECT_EQ(q.LastSerial(), serials[5]);
}

// TakeOldest copies from the front in push order; a count of 0 or below returns 0 and takes
// nothing, and a null output with a count of 10 removes the 2 remaining packets and returns how
// many it removed.
TEST(PacketQueue, TakeOldestCopiesInOrder) {
  PacketQueue q(8);
  for (int i = 0; i < 5; ++i) q.Push(Packet(i));
  PACKET out[3]{};
  EXPECT_EQ(q.TakeOldest(3, out), 3);
  EXPECT_EQ(out[0].pkX, 0);
  EXPECT_EQ(out[2].pkX, 2);
  EXPECT_EQ(q.TakeOldest(0, out), 0);
  EXPECT_EQ(q.TakeOldest(-1, out), 0);
  EXPECT_EQ(q.TakeOldest(10, nullptr), 2);  // flushes
  EXPECT_EQ(q.Size(), 0u);
}

// The input extent is the screen size in pixels times kTabletUnitsPerPixel, here 1280 x 1024
// pixels, and the output extent repeats it, so by default one tablet unit in equals one unit out.
TEST(DefaultContext, WholeTabletIsWholeScreen) {
  const LOGCONTEXTA c = DefaultContext(kScreen, false);
  EXPECT_EQ(c.lcInExtX, 1280 * kTabletUnitsPerPixel);
  EXPECT_EQ(c.lcInExtY, 1024 * kTabletUnitsPerPixel);
  EXPECT_EQ(c.lcOutExtX, c.lcInExtX);
  EXPECT_EQ(c.lcOutExtY, c.lcInExtY);
  EXPECT_EQ(c.lcMsgBase, WT_DEFBASE);
  EXPECT_EQ(c.lcPktData, kSupportedPacketData);
  EXPECT_EQ(c.lcOptions & CXO_SYSTEM, 0u);
  EXPECT_EQ(DefaultContext(kScreen, true).lcOptions & CXO_SYSTEM, CXO_SYSTEM);
}

// The expected values use 1024 units a pixel with Y counted up from the bottom: 100.5 gives
// 102912, 200.25 gives 1024 * 1024 - 205056, and positions off the screen clamp to 0 or the full
// extent.
TEST(MakePacket, PositionsInTabletUnitsWithYUp) {
  const LOGCONTEXTA c = DefaultContext(kScreen, false);
  struct Case {
    double x, y;
    LONG ux, uy;
  } cases[] = {
      {0, 0, 0, 1024 * 1024},                         // top-left is the top of the tablet
      {0, 1024, 0, 0},                                // bottom edge
      {100.5, 200.25, 102912, (1024 * 1024) - 205056},  // fractions are kept
      {-50, -10, 0, 1024 * 1024},                     // off the screen: clamped
      {5000, 5000, 1280 * 1024, 0},
  };
  for (const Case& k : cases) {
    PenSample s;
    s.screenX = k.x;
    s.screenY = k.y;
    const PACKET p = MakePacket(c, kScreen, kScreen, s);
    EXPECT_EQ(p.pkX, k.ux) << k.x;
    EXPECT_EQ(p.pkY, k.uy) << k.y;
  }
}

// The frame's top-left at (100, 50) maps to x 0 and the full Y extent of 600 * 1024; a pressure of
// 2000 clamps to 1023, and with PK_BUTTONS in lcPktMode the button change is expected in the high
// word, so TBN_DOWN shifted left by 16.
TEST(MakePacket, ScreenOffsetPressureAndButtons) {
  const ScreenFrame screen{100, 50, 800, 600};
  LOGCONTEXTA c = DefaultContext(screen, true);
  c.lcPktMode = PK_BUTTONS;
  PenSample s;
  s.screenX = 100;
  s.screenY = 50;
  s.pressure = 2000;
  s.change = TBN_DOWN;
  PACKET p = MakePacket(c, screen, screen, s);
  EXPECT_EQ(p.pkX, 0);
  EXPECT_EQ(p.pkY, 600 * 1024);
  EXPECT_EQ(p.pkNormalPressure, 1023u);
  EXPECT_EQ(p.pkButtons, TBN_DOWN << 16);
  EXPECT_EQ(p.pkCursor, kCursorPen);

  // Cleared, the mode puts the held-button mask straight into pkButtons, and a negative pressure
  // clamps to 0.
  c.lcPktMode = 0;  // absolute: a bit per button held
  s.buttonsDown = 3;
  s.pressure = -4;
  p = MakePacket(c, screen, screen, s);
  EXPECT_EQ(p.pkButtons, 3u);
  EXPECT_EQ(p.pkNormalPressure, 0u);
}

// An output extent of 1280 over an input of 1280 * 1024 scales to one unit a pixel, so x 640
// becomes 640 plus the origin 10, which is 650; the negative Y extent flips the axis, so y 100
// from the top stays 100.
TEST(MakePacket, OutputRectangleScalesAndTurns) {
  LOGCONTEXTA c = DefaultContext(kScreen, false);
  c.lcOutOrgX = 10;
  c.lcOutExtX = 1280;  // one unit a pixel
  c.lcOutExtY = -1024;  // Y down
  PenSample s;
  s.screenX = 640;
  s.screenY = 100;
  const PACKET p = MakePacket(c, kScreen, kScreen, s);
  EXPECT_EQ(p.pkX, 650);
  EXPECT_EQ(p.pkY, 100);
}

// The current frame is mapped onto the frame the context was opened on, so a position is first
// scaled by 1280 / 640 and 1024 / 512 before it becomes tablet units.
TEST(MakePacket, ScreenOfAnotherSizeSpreadsOverTheSameTabletUnits) {
  // Opened on 1280 x 1024; the screen then became 640 x 512 at (0, 0).
  const LOGCONTEXTA c = DefaultContext(kScreen, false);
  const ScreenFrame smaller{0, 0, 640, 512};
  PenSample s;
  s.screenX = 320;  // the middle of the smaller screen is the middle of the tablet
  s.screenY = 256;
  PACKET p = MakePacket(c, smaller, kScreen, s);
  EXPECT_EQ(p.pkX, 640 * 1024);
  EXPECT_EQ(p.pkY, 512 * 1024);
  s.screenX = 640;  // its bottom-right corner is the tablet's
  s.screenY = 512;
  p = MakePacket(c, smaller, kScreen, s);
  EXPECT_EQ(p.pkX, 1280 * 1024);
  EXPECT_EQ(p.pkY, 0);
}

// PacketSize counts 4 bytes a field, so PK_X | PK_Y is 8; a bit the packet does not supply, such
// as PK_TIME, gives -1, and no bits give 0.
TEST(PacketLayout, FieldsInBitOrder) {
  EXPECT_EQ(PacketSize(kSupportedPacketData), int(sizeof(PACKET)));
  EXPECT_EQ(PacketSize(PK_X | PK_Y), 8);
  EXPECT_EQ(PacketSize(PK_X | PK_TIME), -1);
  EXPECT_EQ(PacketSize(0), 0);
  PACKET p{7, 8, -9, 10, 11};
  PACKET whole{};
  // With every supported bit the packed form is byte for byte the PACKET struct.
  WritePacket(p, kSupportedPacketData, &whole);
  EXPECT_EQ(std::memcmp(&p, &whole, sizeof p), 0);
  std::int32_t two[3] = {0, 0, 99};
  // Only the two asked fields are written, packed in bit order: the PK_Y value 10 first, then the
  // pressure 11.
  WritePacket(p, PK_Y | PK_NORMAL_PRESSURE, two);
  EXPECT_EQ(two[0], 10);
  EXPECT_EQ(two[1], 11);
  EXPECT_EQ(two[2], 99);  // nothing past the asked fields
}

// A script line is delay, x, y and pressure. Comments, blank lines, the line of words, the line
// with only two fields and the line with nan are skipped, and a CR before the line break is
// accepted, so three packets remain.
TEST(Script, ParsesPacketsAndSkipsTheRest) {
  std::istringstream in(
      "# a stroke\n"
      "500 10 20.5 300\n"
      "\n"
      "   # indented comment\n"
      "16 11 21 2000\n"
      "x y z\n"
      "16 12\n"
      "-5 13 22 0\r\n"
      "16 nan 1 5\n");
  const auto packets = ParseScript(in);
  ASSERT_EQ(packets.size(), 3u);
  EXPECT_EQ(packets[0].delayMs, 500);
  EXPECT_DOUBLE_EQ(packets[0].y, 20.5);
  EXPECT_EQ(packets[0].pressure, 300);
  // The second line asks for 2000, which is above the 1023 ceiling.
  EXPECT_EQ(packets[1].pressure, 1023);  // clamped
  EXPECT_EQ(packets[2].delayMs, 0);      // no negative delays
  EXPECT_EQ(packets[2].pressure, 0);
}

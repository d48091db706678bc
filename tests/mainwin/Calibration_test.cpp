// Calibration of the real window: the target, its start and end, and the
// offsets kept in the settings.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>

#include "mainwin/MessageList.h"
#include "tests/mainwin/PaperViewKit.h"

namespace {

using namespace viewtest;

class Calibration : public TViewFixture {
 protected:
  std::int32_t Cx() { return (A::FAreaLeft(*w) + A::FAreaRight(*w)) >> 1; }
  std::int32_t Cy() { return (A::FAreaTop(*w) + A::FAreaBottom(*w)) >> 1; }
  // What the packet procedures do while calibrating: keep the raw position.
  void Tap(std::int32_t rawX, std::int32_t rawY) {
    A::FTabletOffsetX(*w) = rawX;
    A::FTabletOffsetY(*w) = rawY;
    A::FCalibrationPacket(*w) = true;
  }
};

// The frame and the cross stay whole, and the instruction's ink lies
// wholly inside one quarter, clear of every line of the target.
void ExpectTarget(const TBitmap& target) {
  ASSERT_EQ(target.Width(), 256);
  ASSERT_EQ(target.Height(), 256);
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(target.Pixel(0, i), 255u) << "frame at y " << i;
    ASSERT_EQ(target.Pixel(255, i), 255u) << "frame at y " << i;
    ASSERT_EQ(target.Pixel(i, 0), 255u) << "frame at x " << i;
    ASSERT_EQ(target.Pixel(i, 255), 255u) << "frame at x " << i;
    ASSERT_EQ(target.Pixel(128, i), 255u) << "cross at y " << i;
    ASSERT_EQ(target.Pixel(i, 128), 255u) << "cross at x " << i;
  }
  int ink = 0;
  std::set<int> quarters;
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      if (!Dark(target.Pixel(x, y))) continue;
      ++ink;
      quarters.insert((y < 128 ? 0 : 2) + (x < 128 ? 0 : 1));
      const int clear = std::min({std::abs(x - 128), std::abs(y - 128), x, y, 255 - x, 255 - y});
      EXPECT_GE(clear, 2) << "ink at (" << x << ", " << y << ") touches a line";
    }
  EXPECT_GT(ink, 20) << "the instruction is written";
  EXPECT_EQ(quarters.size(), 1u) << "the instruction crosses a line of the target";
}

TEST_F(Calibration, TargetPicture) {
  ExpectTarget(*w->ImgTmp->Picture());
  const TBitmap& target = *w->ImgTmp->Picture();
  EXPECT_EQ(target.Pixel(40, 40), clWhite);
  EXPECT_FALSE(A::FCalibrating(*w));
}

// The default skin's instruction in the window's own font, and one too
// long for a quarter, which is cut at the quarter's edge.
TEST(CalibrationTarget, InstructionStaysInOneQuarter) {
  for (const std::string& instruction :
       {std::string(), std::string("Tap the centre of the cross with the pen, then lift it again; a mouse click "
                                   "leaves the old offsets as they were, and so does a pen that never came near"),
        std::string("Supercalifragilisticexpialidocious")}) {
    SCOPED_TRACE(instruction.empty() ? "the default skin's" : instruction);
    wintest::TWindowEnv env;  // the default skin, with its own message list
    if (!instruction.empty()) {
      std::ofstream out(env.SkinDir + "Messages.txt", std::ios::binary | std::ios::trunc);
      out << instruction << "\r\n";
      for (int i = 1; i < 20; ++i) out << "message " << i << "\r\n";
    }
    auto w = wintest::MakeWindow();
    ExpectTarget(*w->ImgTmp->Picture());
  }
}

TEST_F(Calibration, StartShowsTheTargetInTheMiddle) {
  w->ZoomPanel->show();
  w->PenWPanel->show();
  A::FWritingEnabled(*w) = false;
  w->WriteCenterCheckExecute(nullptr);
  EXPECT_TRUE(A::FCalibrating(*w));
  EXPECT_TRUE(A::FWritingEnabled(*w));
  EXPECT_TRUE(w->ImgA->isHidden());
  EXPECT_FALSE(w->ImgTmp->isHidden());
  EXPECT_EQ(w->ImgTmp->x(), w->TabletPanel->width() / 2 - 128);
  EXPECT_EQ(w->ImgTmp->y(), w->TabletPanel->height() / 2 - 128);
  for (QWidget* panel : {(QWidget*)w->ControlPanel, (QWidget*)w->ZoomPanel, (QWidget*)w->PanelBlack,
                         (QWidget*)w->PanelRed, (QWidget*)w->PanelYellow, (QWidget*)w->PenWPanel,
                         (QWidget*)w->GridPanel})
    EXPECT_TRUE(panel->isHidden());
  EXPECT_FALSE(w->PlayPanel->isHidden());
}

TEST_F(Calibration, ClickWhileNotCalibratingChangesNothing) {
  A::FTabletOffsetX(*w) = 7;
  A::FTabletOffsetY(*w) = -2;
  w->ImgTmpClick(nullptr);
  EXPECT_EQ(A::FTabletOffsetX(*w), 7);
  EXPECT_EQ(A::FTabletOffsetY(*w), -2);
  EXPECT_EQ(RegReadInt("Tablet_OffsetX", 99), 99);
  EXPECT_FALSE(w->ImgA->isHidden());
}

TEST_F(Calibration, OffsetsFromTheTap) {
  const struct {
    int dx, dy;  // raw tap relative to the centre, Y up
    int offX, offY;
  } cases[] = {{0, 0, 0, 0}, {-5, 3, 5, -3}, {40, -17, -40, 17}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
    w->WriteCenterCheckExecute(nullptr);
    Tap(Cx() + c.dx, Cy() + c.dy);
    w->ImgTmpClick(nullptr);
    EXPECT_FALSE(A::FCalibrating(*w));
    EXPECT_EQ(A::FTabletOffsetX(*w), c.offX);
    EXPECT_EQ(A::FTabletOffsetY(*w), c.offY);
    EXPECT_EQ(RegReadInt("Tablet_OffsetX", 99), c.offX * 1024);
    EXPECT_EQ(RegReadInt("Tablet_OffsetY", 99), c.offY * 1024);
    EXPECT_TRUE(w->ImgTmp->isHidden());
    EXPECT_FALSE(w->ImgA->isHidden());
    EXPECT_TRUE(w->ControlPanel->isHidden()) << "the panels stay hidden";
  }
  w->ImgTmpClick(nullptr);  // a second click: calibration is over
  EXPECT_EQ(A::FTabletOffsetX(*w), 40 * -1);
}

// A mouse click on the target, or a pen that never came near it: the
// fields still hold the old offsets, not a raw position to subtract.
TEST_F(Calibration, EndedWithoutAPacketKeepsTheOffsets) {
  RegWriteInt("Tablet_OffsetX", 7 * 1024);
  RegWriteInt("Tablet_OffsetY", -2 * 1024);
  w.reset();
  w = wintest::MakeWindow();
  ASSERT_EQ(A::FTabletOffsetX(*w), 7);
  for (bool restarted : {false, true}) {
    SCOPED_TRACE(restarted ? "started again by the clear command" : "started once");
    w->WriteCenterCheckExecute(nullptr);
    if (restarted) w->WriteClearExecute(nullptr);
    w->ImgTmpClick(nullptr);
    EXPECT_FALSE(A::FCalibrating(*w));
    EXPECT_EQ(A::FTabletOffsetX(*w), 7);
    EXPECT_EQ(A::FTabletOffsetY(*w), -2);
    EXPECT_EQ(RegReadInt("Tablet_OffsetX", 0), 7 * 1024);
    EXPECT_EQ(RegReadInt("Tablet_OffsetY", 0), -2 * 1024);
    EXPECT_TRUE(w->ImgTmp->isHidden());
    EXPECT_FALSE(w->ImgA->isHidden());
  }
  // A packet of an earlier calibration does not count for the next one.
  w->WriteCenterCheckExecute(nullptr);
  Tap(Cx() - 5, Cy() + 3);
  w->ImgTmpClick(nullptr);
  ASSERT_EQ(A::FTabletOffsetX(*w), 5);
  w->WriteCenterCheckExecute(nullptr);
  w->ImgTmpClick(nullptr);
  EXPECT_EQ(A::FTabletOffsetX(*w), 5);
  EXPECT_EQ(A::FTabletOffsetY(*w), -3);
  EXPECT_EQ(RegReadInt("Tablet_OffsetX", 0), 5 * 1024);
}

// The clear command restarts a running calibration: a position the pen gave
// before it stays the one the end uses, as the fields no longer hold the old
// offsets; a packet after the restart replaces it.
TEST_F(Calibration, RestartedByTheClearCommandKeepsThePositionTaken) {
  RegWriteInt("Tablet_OffsetX", 7 * 1024);
  RegWriteInt("Tablet_OffsetY", -2 * 1024);
  w.reset();
  w = wintest::MakeWindow();
  const struct {
    const char* Name;
    bool TapAfterRestart;
    int OffX, OffY;
  } cases[] = {{"no packet after the restart", false, 5, -3}, {"a packet after the restart", true, -40, 17}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    w->WriteCenterCheckExecute(nullptr);
    Tap(Cx() - 5, Cy() + 3);
    w->WriteClearExecute(nullptr);
    ASSERT_TRUE(A::FCalibrating(*w));
    if (c.TapAfterRestart) Tap(Cx() + 40, Cy() - 17);
    w->ImgTmpClick(nullptr);
    EXPECT_FALSE(A::FCalibrating(*w));
    EXPECT_EQ(A::FTabletOffsetX(*w), c.OffX);
    EXPECT_EQ(A::FTabletOffsetY(*w), c.OffY);
    EXPECT_EQ(RegReadInt("Tablet_OffsetX", 0), c.OffX * 1024);
    EXPECT_EQ(RegReadInt("Tablet_OffsetY", 0), c.OffY * 1024);
  }
}

TEST_F(Calibration, StoredOffsetIsReadBackAtTheNextStart) {
  w->WriteCenterCheckExecute(nullptr);
  Tap(Cx() - 5, Cy() + 3);
  w->ImgTmpClick(nullptr);
  EXPECT_EQ(RegReadInt("Tablet_OffsetX", 0), 5120);
  EXPECT_EQ(RegReadInt("Tablet_OffsetY", 0), -3072);
  w.reset();
  w = wintest::MakeWindow();
  EXPECT_EQ(A::FTabletOffsetX(*w), 5);
  EXPECT_EQ(A::FTabletOffsetY(*w), -3);
}

}  // namespace

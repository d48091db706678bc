// The program's arguments as the system gave them: file names that are no
// valid UTF-8 come back byte for byte, Qt's own options are gone. The
// application is made from a command line of the test's own, so it has a
// process of its own.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "platform/ui/Application.h"

namespace {

TEST(ProgramArguments, ComeAsBytesWithoutQtsOptions) {
  char name[] = "Zumo3B";
  char platform[] = "-platform";
  char offscreen[] = "offscreen";
  char latin1[] = "caf\xe9.stk";         // a Latin-1 name
  char broken[] = "-s:\xff\xfe\x80.stk";  // no UTF-8 at all
  char cut[] = "\xe6\x9b\xb8.stk\xe6\x9b";  // a character cut at the end
  char plain[] = "-w:800";
  char* argv[] = {name, platform, offscreen, latin1, broken, cut, plain, nullptr};
  int argc = 7;
  ui::TApplication app(argc, argv);
  EXPECT_EQ(ui::ProgramArguments(),
            (std::vector<std::string>{"caf\xe9.stk", "-s:\xff\xfe\x80.stk", "\xe6\x9b\xb8.stk\xe6\x9b", "-w:800"}));
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

// The tablet library's binding in the test process (the program's failure
// paths run as processes in the main window tests).
#include <gtest/gtest.h>

#include <cstring>

#include "mainwin/WintabLibrary.h"

TEST(TabletBinding, BindsAllSevenEntriesAndFreesThem) {
  for (int round = 0; round < 2; ++round) {  // binding again after a free
    ASSERT_EQ(LoadWintabLibrary(), 1) << GetWintabErrorText();
    EXPECT_STREQ(GetWintabErrorText(), "");
    EXPECT_NE(WTInfoA, nullptr);
    EXPECT_NE(WTOpenA, nullptr);
    EXPECT_NE(WTClose, nullptr);
    EXPECT_NE(WTPacket, nullptr);
    EXPECT_NE(WTPacketsGet, nullptr);
    EXPECT_NE(WTGetA, nullptr);
    EXPECT_NE(WTEnable, nullptr);
    LOGCONTEXTA context{};
    EXPECT_EQ(WTInfoA(WTI_DEFCONTEXT, 0, &context), sizeof context);
    EXPECT_GT(context.lcInExtX, 0);
    FreeWintabLibrary();
    EXPECT_EQ(WTInfoA, nullptr);
    EXPECT_EQ(WTOpenA, nullptr);
    EXPECT_EQ(WTClose, nullptr);
    EXPECT_EQ(WTPacket, nullptr);
    EXPECT_EQ(WTPacketsGet, nullptr);
    EXPECT_EQ(WTGetA, nullptr);
    EXPECT_EQ(WTEnable, nullptr);
  }
  FreeWintabLibrary();  // twice is harmless
}

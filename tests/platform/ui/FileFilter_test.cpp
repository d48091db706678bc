#include <gtest/gtest.h>

#include "platform/ui/FileFilter.h"

namespace {

TEST(FileFilterTest, PairsBecomeQtNameFilters) {
  struct Case {
    std::string filter;
    QStringList expected;
  };
  const Case cases[] = {
      {"", {}},
      {"All Image (*.bmp;*.jpg;*.jpeg)|*.bmp;*.jpg;*.jpeg|All File (*.*)|*.*",
       {"All Image (*.bmp *.jpg *.jpeg)", "All File (*.*)"}},
      {"Stroke|*.stk", {"Stroke (*.stk)"}},
      {"Stroke|*.stk|Dangling", {"Stroke (*.stk)"}},
  };
  for (const auto& c : cases) EXPECT_EQ(ui::QtNameFilters(c.filter), c.expected) << c.filter;
}

}  // namespace

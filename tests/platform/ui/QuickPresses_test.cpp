// Runs of quick presses as the window system gives them: every press after
// the first counts only on the control that took the first, where it stood
// then, and the release of a press refused goes nowhere either.
#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "tests/platform/ui/QuickClicks.h"

namespace {

// A widget that logs the presses and releases it sees, and runs onPress at
// each press.
class TLogged : public QWidget {
 public:
  TLogged(QWidget* parent, std::string name, std::vector<std::string>& log)
      : QWidget(parent), FName(std::move(name)), FLog(log) {}
  std::function<void()> OnPress;

 protected:
  bool event(QEvent* e) override {
    const QEvent::Type type = e->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
      FLog.push_back(FName + " press");
      if (OnPress) OnPress();
      return true;
    }
    if (type == QEvent::MouseButtonRelease) {
      FLog.push_back(FName + " release");
      return true;
    }
    return QWidget::event(e);
  }

 private:
  std::string FName;
  std::vector<std::string>& FLog;
};

std::vector<std::string> Repeat(std::initializer_list<std::string> items, int times) {
  std::vector<std::string> all;
  for (int i = 0; i < times; ++i) all.insert(all.end(), items);
  return all;
}

std::vector<std::string> Then(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The first press opens a cover over the control under the pointer, or
// moves the control under the pointer, or does neither.
TEST(QuickPresses, CountOnlyOnTheControlThatTookTheFirstPressWhereItStood) {
  enum TFirst { kOpensCover, kMoves, kStays };
  struct TCase {
    const char* Name;
    TFirst First;
    int Gap;  // ms between presses; the double-click time is 400 ms
    std::function<std::vector<std::string>(int clicks)> Log;
  };
  const TCase cases[] = {
      {"a cover opens under the pointer", kOpensCover, 80,
       [](int) { return std::vector<std::string>{"control press", "control release"}; }},
      {"the control moves under the pointer", kMoves, 80,
       [](int) { return std::vector<std::string>{"control press", "control release"}; }},
      {"the control stays", kStays, 80,
       [](int clicks) { return Repeat({"control press", "control release"}, clicks); }},
      {"slow presses on the cover", kOpensCover, 500,
       [](int clicks) {
         return Then({"control press", "control release"}, Repeat({"cover press", "cover release"}, clicks - 1));
       }},
  };
  for (const TCase& c : cases)
    for (int clicks : {3, 4}) {
      SCOPED_TRACE(std::string(c.Name) + ", " + std::to_string(clicks) + " presses");
      std::vector<std::string> log;
      QWidget window;
      window.setGeometry(100, 100, 300, 200);
      auto* control = new TLogged(&window, "control", log);
      control->setGeometry(0, 0, 200, 200);
      auto* cover = new TLogged(&window, "cover", log);
      cover->setGeometry(0, 0, 200, 200);
      cover->hide();
      control->OnPress = [&, control, cover] {
        if (c.First == kOpensCover) cover->show();
        if (c.First == kMoves) control->move(control->x() + 10, 0);
      };
      window.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 120000));
      uitest::ClicksAt(&window, QPoint(100, 100), clicks, c.Gap);
      EXPECT_EQ(log, c.Log(clicks));
    }
}

}  // namespace

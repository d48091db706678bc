// Main of the window tests: a Qt application, offscreen unless told
// otherwise, and a settings store that is never the user's.
#include <QTemporaryDir>
#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/ui/Application.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QTemporaryDir home;
  setenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit().constData(), 1);
  ui::TApplication app(argc, argv);
  app.setApplicationName("Zumo3B");
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

// Runs the tests inside one QApplication, offscreen, with a private settings
// store and the scripted dialogs installed.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <string>

#include "platform/ui/Application.h"

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  char config[] = "/tmp/zumo-ui-test-XXXXXX";
  if (!mkdtemp(config)) return 2;
  setenv("XDG_CONFIG_HOME", config, 1);
  ui::TApplication app(argc, argv);
  QApplication::setApplicationName("Zumo3 test");
  testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  const std::string cleanup = std::string("rm -rf '") + config + "'";
  if (system(cleanup.c_str()) != 0) return result ? result : 3;
  return result;
}

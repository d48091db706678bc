#pragma once
// A settings store of its own for each test: XDG_CONFIG_HOME points at a
// fresh folder, removed afterwards.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/SettingsStore.h"
#include "platform/registry/Registry.h"

class StoreHome : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zumo-settings-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    home_ = pattern;
    setenv("XDG_CONFIG_HOME", home_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("XDG_CONFIG_HOME");
    std::filesystem::remove_all(home_);
  }
  // The settings key's file in the store XDG_CONFIG_HOME names now.
  std::filesystem::path KeyFile() const { return registry::Key::FilePathOf(kSettingsKey); }
  std::string KeyText() const {
    std::ifstream in(KeyFile(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::filesystem::path home_;
};

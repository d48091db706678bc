#pragma once
// A settings store of its own for every test (the test program points
// XDG_CONFIG_HOME at a temporary folder), scripted dialogs, and a temporary
// folder for skins and pictures.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/ScriptedDialogs.h"

class StoreFixture : public testing::Test {
 protected:
  void SetUp() override {
    ClearStore();
    char path[] = "/tmp/zumo-dialogs-XXXXXX";
    ASSERT_NE(mkdtemp(path), nullptr);
    folder = std::string(path) + "/";
  }
  void TearDown() override {
    ClearStore();
    Remove(folder);
  }
  static void ClearStore() { Remove(std::string(std::getenv("XDG_CONFIG_HOME")) + "/Software"); }
  static void Remove(const std::string& path) {
    const std::string command = "rm -rf '" + path + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  void WriteLines(const std::string& path, const std::vector<std::string>& lines) {
    std::ofstream out(path, std::ios::binary);
    for (const auto& line : lines) out << line << "\r\n";
  }

  ui::TScriptedDialogScope script;
  std::string folder;
};

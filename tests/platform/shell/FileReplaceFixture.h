/*
 * Each test gets a new folder from testfolder::Fresh and removes it afterwards. Path, Slurp, Stat
 * and Names read what the writer left there, and Replace writes through shell::ReplaceFile with
 * mode 0644.
 */
#pragma once
// A fresh folder for a test of the file writer, and what it looks at there.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "platform/shell/FileReplace.h"
#include "tests/support/TestFolder.h"

namespace writertest {

class TWriterFolder : public testing::Test {
 protected:
  void SetUp() override { FDir = testfolder::Fresh("zumo-replace"); }
  void TearDown() override { std::filesystem::remove_all(FDir); }
  std::string Path(const std::string& name) const { return (FDir / name).string(); }
  static std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static struct stat Stat(const std::string& path) {
    // lstat describes a link itself rather than where it leads, so a test can see whether the link
    // was replaced; a failed call returns the zeroed struct.
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st;
  }
  std::set<std::string> Names(const std::string& folder = "") const {
    std::set<std::string> names;
    // Lists a single folder level by file name only, so anything left beside the target shows up
    // in a set comparison.
    for (const auto& e : std::filesystem::directory_iterator(FDir / folder)) names.insert(e.path().filename());
    return names;
  }
  shell::TWriteResult Replace(const std::string& name, const std::string& bytes = "new") const {
    return shell::ReplaceFile(Path(name), bytes.data(), bytes.size(), 0644);
  }

  std::filesystem::path FDir;
};

}  // namespace writertest

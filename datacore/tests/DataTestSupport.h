// A test installation for the datacore tests: <root>/bin as the program folder, the shared
// settings in <root>/CFG, the application-data folder in <root>/appdata. The working
// directory and APPDATA are restored afterwards.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "datacore/TUtilData.h"
#include "platform/Paths.h"
#include "platform/Profile.h"
#include "sim/DataFixtures.h"

class DataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) != nullptr) savedCwd_ = cwd;
    if (const char *a = std::getenv("APPDATA")) {
      hadAppData_ = true;
      savedAppData_ = a;
    }
    root = sim::MakeTempFolder("datacore");
    ASSERT_FALSE(root.empty());
    tree = sim::MakeInstallTree(root);
    appData = root + "/appdata";
    setenv("APPDATA", appData.c_str(), 1);
    // The program's temporary folder (sorted-data files) is made below the system's one:
    // each test has its own, so tests running side by side never take each other's files.
    if (const char *t = std::getenv("TMPDIR")) {
      hadTmpDir_ = true;
      savedTmpDir_ = t;
    }
    const std::string tmp = root + "/systemp";
    mkdir(tmp.c_str(), 0700);
    setenv("TMPDIR", tmp.c_str(), 1);
    platform::FlushProfileCache();
  }

  void TearDown() override {
    if (!savedCwd_.empty()) {
      ASSERT_EQ(chdir(savedCwd_.c_str()), 0);
    }
    if (hadAppData_) {
      setenv("APPDATA", savedAppData_.c_str(), 1);
    } else {
      unsetenv("APPDATA");
    }
    if (hadTmpDir_) {
      setenv("TMPDIR", savedTmpDir_.c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
    platform::FlushProfileCache();
    sim::RemoveTree(root);
  }

  // Runs the start-up with <root>/bin as the program folder.
  void Init() {
    platform::FlushProfileCache();
    InitUtilData(tree.bin.c_str());
  }

  // The native folder of the default user folder.
  std::string DefaultUserFolder() const { return appData + "/norv"; }

  static bool Exists(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
  }
  static ino_t Inode(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
  }

  std::string root;
  sim::InstallTree tree;
  std::string appData;

 private:
  std::string savedCwd_;
  bool hadAppData_ = false;
  std::string savedAppData_;
  bool hadTmpDir_ = false;
  std::string savedTmpDir_;
};

// A fresh folder per test, removed afterwards, and whole-file helpers.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/text/utf.h"

namespace qvtest {

// Test files give this class a name of their own with "using", and that name becomes the suite
// name in the folder's name, as in qvpm_pkg_RunFiles_LockIsExclusiveUntilReleased.
class TempFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::temp_directory_path() /
           (std::string("qvpm_pkg_") + info->test_suite_name() + "_" + info->name());
    // The folder's name is the same on each run, so whatever an interrupted run left behind has to
    // go before the test starts.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

 public:
  // A path below the folder, in the form the package manager's calls take.
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  // The parent folders are made first because an ofstream does not create them. An existing file
  // is replaced.
  static void put(const std::string& file, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
  }
  // A file that cannot be opened gives an empty string, the same as an empty file.
  static std::string get(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
  }
  static std::string utf16(const std::string& text) { return text::EncodeUtf16Le(text::Utf8ToUtf16(text), true); }
  static std::string fromUtf16(const std::string& bytes) { return text::Utf16ToUtf8(text::DecodeUtf16Bytes(bytes)); }

  std::filesystem::path dir_;
};

}  // namespace qvtest

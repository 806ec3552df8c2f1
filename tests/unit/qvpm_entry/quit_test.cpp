// Quit runs the cleanups still registered, newest first, each once, and ends
// the process with its code.
#include "qvpm/u/quit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

void Append(const std::string& file, const std::string& text) { std::ofstream(file, std::ios::app) << text << "\n"; }

std::string Read(const std::string& file) {
  std::ifstream in(file);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Quit, RunsTheCleanupsStillRegisteredNewestFirstOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // In the working folder, which is the build's: the child that quits (the
  // test run again) must find the same name.
  const std::string file = "qv_quit_order.txt";
  std::filesystem::remove(file);
  EXPECT_EXIT(
      {
        const u::ExitCleanup first([&] { Append(file, "first"); });
        const u::ExitCleanup second([&] { Append(file, "second"); });
        {
          const u::ExitCleanup gone([&] { Append(file, "gone"); });
        }
        // A cleanup that quits again: the cleanups after it still run, none twice.
        const u::ExitCleanup again([&] {
          Append(file, "again");
          u::Quit(4);
        });
        u::Quit(3);
      },
      testing::ExitedWithCode(4), "");
  EXPECT_EQ(Read(file), "again\nsecond\nfirst\n");
  std::filesystem::remove(file);
}

}  // namespace

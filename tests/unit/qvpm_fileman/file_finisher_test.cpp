#include "qvpm/fileman/file_finisher.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "qvpm/fileman/fs.h"
#include "test_support.h"

namespace fileman {
namespace {

namespace fs = std::filesystem;
using fileman_test::ReadBytes;
using fileman_test::ScratchDir;

constexpr std::int64_t kTime = 1600000000;

std::int64_t modified(const std::string& path) {
  const auto sys = std::chrono::file_clock::to_sys(fs::last_write_time(PathFromUtf8(path)));
  return std::chrono::duration_cast<std::chrono::seconds>(sys.time_since_epoch()).count();
}

// A file written and handed to the finisher; false when its writes failed.
bool handOver(FileFinisher& finisher, const std::string& path, const std::string& content, bool sync) {
  auto file = std::make_unique<u::disk::FileOut>();
  if (file->create(u::NativePath(path)) || file->write(content.data(), content.size())) {
    return false;
  }
  finisher.finish(std::move(file), kTime, std::nullopt, sync);
  return true;
}

TEST(FileFinisher, EveryFileHandedOverIsFinishedByTheDrain) {
  for (const int threads : {0, 1, 4}) {
    SCOPED_TRACE(threads);
    ScratchDir dir;
    FileFinisher finisher(threads);
    constexpr int kFiles = 300;  // more than the queue holds: the writer finishes some itself
    for (int i = 0; i < kFiles; ++i) {
      ASSERT_TRUE(handOver(finisher, dir.path(std::to_string(i)), "content " + std::to_string(i), i % 2 == 0));
    }
    EXPECT_FALSE(finisher.drain());
    for (int i = 0; i < kFiles; ++i) {
      EXPECT_EQ(ReadBytes(dir.path(std::to_string(i))), "content " + std::to_string(i));
      EXPECT_EQ(modified(dir.path(std::to_string(i))), kTime);
    }
    EXPECT_FALSE(finisher.drain());  // nothing left, no error kept
  }
}

TEST(FileFinisher, TheEndFinishesWhatWasNotDrained) {
  ScratchDir dir;
  {
    FileFinisher finisher(4);
    for (int i = 0; i < 100; ++i) {
      ASSERT_TRUE(handOver(finisher, dir.path(std::to_string(i)), "x", false));
    }
  }
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(modified(dir.path(std::to_string(i))), kTime);
  }
}

#ifndef _WIN32
// A link to /dev/null: written like a file, but it cannot be synced. The
// removal after the failure takes the link, never what it points to.
TEST(FileFinisher, AFileThatCannotBeFinishedIsRemovedAndItsErrorReported) {
  for (const int threads : {0, 4}) {
    SCOPED_TRACE(threads);
    ScratchDir dir;
    fs::create_symlink("/dev/null", PathFromUtf8(dir.path("null")));
    FileFinisher finisher(threads);
    for (int i = 0; i < 20; ++i) {
      ASSERT_TRUE(handOver(finisher, dir.path(std::to_string(i)), "x", true));
    }
    ASSERT_TRUE(handOver(finisher, dir.path("null"), "x", true));
    ASSERT_TRUE(handOver(finisher, dir.path("after"), "y", true));
    const u::Error error = finisher.drain();
    ASSERT_TRUE(error);
    EXPECT_NE(error.text().find("sync"), std::string::npos) << error.text();
    EXPECT_FALSE(fs::exists(fs::symlink_status(PathFromUtf8(dir.path("null")))));
    EXPECT_TRUE(fs::exists("/dev/null"));
    EXPECT_EQ(ReadBytes(dir.path("after")), "y");
    EXPECT_FALSE(finisher.drain());  // reported once
  }
}
#endif

}  // namespace
}  // namespace fileman

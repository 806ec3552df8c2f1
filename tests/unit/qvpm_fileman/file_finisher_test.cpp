#include "qvpm/fileman/file_finisher.h"

#include <gtest/gtest.h>

#include <string>

#include "qvpm/u/files.h"
#include "test_support.h"

namespace {

using fileman::FileFinisher;

std::unique_ptr<u::disk::FileOut> written(const std::string& path, const std::string& bytes) {
  auto file = std::make_unique<u::disk::FileOut>();
  EXPECT_FALSE(file->create(u::NativePath(path)));
  EXPECT_FALSE(file->write(bytes.data(), bytes.size()));
  return file;
}

// The same files on the caller's thread and on several: each whole, with its
// time, whichever thread closed it.
TEST(FileFinisher, EveryFileIsFinishedWithItsTime) {
  for (int threads : {0, 1, 4}) {
    fileman_test::ScratchDir dir;
    FileFinisher finisher(threads);
    for (int i = 0; i < 200; ++i) {
      const std::string path = dir.path("f" + std::to_string(i));
      finisher.finish(written(path, std::string(i, 'x')), 1500000000 + i, std::nullopt, i % 2 == 0);
    }
    ASSERT_FALSE(finisher.wait()) << threads;
    for (int i = 0; i < 200; ++i) {
      const std::string path = dir.path("f" + std::to_string(i));
      u::disk::Status status;
      ASSERT_FALSE(u::disk::Stat(u::NativePath(path), status));
      EXPECT_EQ(status.size, static_cast<std::uint64_t>(i)) << threads << " " << path;
      EXPECT_EQ(status.modified, 1500000000 + i) << threads << " " << path;
    }
  }
}

// A file whose finish fails is removed and its error told by wait; the others
// are finished all the same.
TEST(FileFinisher, AFailedFinishIsToldAndItsFileRemoved) {
  for (int threads : {0, 3}) {
    fileman_test::ScratchDir dir;
    FileFinisher finisher(threads);
    finisher.finish(written(dir.path("good"), "good"), std::nullopt, std::nullopt, true);
    auto broken = std::make_unique<u::disk::FileOut>();  // never created: nothing to close
    finisher.finish(std::move(broken), 1500000000, std::nullopt, false);
    finisher.finish(written(dir.path("after"), "after"), std::nullopt, std::nullopt, false);
    EXPECT_TRUE(finisher.wait()) << threads;
    EXPECT_EQ(fileman_test::ReadBytes(dir.path("good")), "good");
    EXPECT_EQ(fileman_test::ReadBytes(dir.path("after")), "after");
  }
}

}  // namespace

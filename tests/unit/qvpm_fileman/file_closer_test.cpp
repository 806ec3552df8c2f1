#include "qvpm/fileman/file_closer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fileman {
namespace {

using fileman_test::ReadBytes;
using fileman_test::ScratchDir;

constexpr std::int64_t kTime = 1500000000;

std::string contentOf(int n) {
  return "file " + std::to_string(n) + std::string(static_cast<std::size_t>(n % 7) * 100, 'x');
}

// A written, still open file, to be finished with its time and read-only mode.
FileToClose written(const std::string& path, const std::string& content, bool sync) {
  auto file = std::make_unique<u::disk::FileOut>();
  EXPECT_FALSE(file->create(u::NativePath(path)));
  EXPECT_FALSE(file->write(content.data(), content.size()));
  return {std::move(file), u::NativePath(path), kTime + 1, 0444, sync};
}

// Each file has its content, its time and its mode, which are set only as it
// is finished; the last handed first, as the likeliest to be still unfinished.
void expectFinished(const ScratchDir& dir, int count) {
  for (int n = count - 1; n >= 0; --n) {
    const std::string path = dir.path("f" + std::to_string(n));
    u::disk::Status status;
    ASSERT_FALSE(u::disk::Stat(u::NativePath(path), status)) << path;
    EXPECT_EQ(ReadBytes(path), contentOf(n)) << path;
    EXPECT_EQ(status.modified, kTime + 1) << path;
    EXPECT_EQ(status.mode & 0222, 0u) << path;
  }
}

struct Shape {
  int threads;
  std::size_t inFlight;
  bool sync;
};
const Shape kShapes[] = {{4, 8, true}, {4, 1, false}, {1, 3, false}, {0, 8, false}};

TEST(FileCloser, EveryHandedFileIsFinishedWhenTheWaitReturns) {
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE("threads " + std::to_string(shape.threads) + ", in flight " + std::to_string(shape.inFlight));
    ScratchDir dir;
    constexpr int kFiles = 150;
    FileCloser closer(shape.threads, shape.inFlight);
    for (int n = 0; n < kFiles; ++n) {
      closer.hand(written(dir.path("f" + std::to_string(n)), contentOf(n), shape.sync));
    }
    EXPECT_FALSE(closer.wait());
    EXPECT_FALSE(closer.failed());
    expectFinished(dir, kFiles);
    // Closed: Windows removes no file that is still open.
    for (int n = 0; n < kFiles; ++n) {
      EXPECT_FALSE(u::disk::RemoveFile(u::NativePath(dir.path("f" + std::to_string(n)))));
    }
  }
}

TEST(FileCloser, DestroyedWithoutAWaitItStillFinishesEveryFile) {
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE("threads " + std::to_string(shape.threads));
    ScratchDir dir;
    constexpr int kFiles = 60;
    {
      FileCloser closer(shape.threads, shape.inFlight);
      for (int n = 0; n < kFiles; ++n) {
        closer.hand(written(dir.path("f" + std::to_string(n)), contentOf(n), shape.sync));
      }
    }
    expectFinished(dir, kFiles);
  }
}

#ifndef _WIN32
// A file whose finish fails, and that failure's text: a pipe takes data but
// cannot be synced. Its reading end stays open so that the write end opens at
// once. (Windows offers no such file: wine even takes a time before 1601.)
FileToClose failing(const ScratchDir& dir, const std::string& name, std::string& text) {
  const std::string path = dir.path(name);
  EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
  EXPECT_GE(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC), 0);  // closed with the test process
  text = "sync " + path;
  return written(path, "doomed", true);
}

TEST(FileCloser, TheEarliestFailedFileIsReportedAndRemovedAndTheOthersFinished) {
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE("threads " + std::to_string(shape.threads));
    ScratchDir dir;
    constexpr int kFiles = 40;
    std::string first;
    std::string second;
    FileCloser closer(shape.threads, shape.inFlight);
    for (int n = 0; n < kFiles; ++n) {
      if (n == 10) {
        closer.hand(failing(dir, "bad1", first));
      }
      if (n == 11) {
        closer.hand(failing(dir, "bad2", second));
      }
      closer.hand(written(dir.path("f" + std::to_string(n)), contentOf(n), shape.sync));
    }
    const u::Error error = closer.wait();
    ASSERT_TRUE(error);
    EXPECT_EQ(error.text().rfind(first, 0), 0u) << error.text();
    EXPECT_TRUE(closer.failed());
    for (const char* name : {"bad1", "bad2"}) {
      u::disk::Kind kind = u::disk::Kind::File;
      EXPECT_FALSE(u::disk::Examine(u::NativePath(dir.path(name)), kind));
      EXPECT_EQ(kind, u::disk::Kind::Missing) << name;
    }
    expectFinished(dir, kFiles);
  }
}
#endif

}  // namespace
}  // namespace fileman

// Committing a staged archive: a destination that does not exist yet gets the
// staged folder whole (one rename), one that exists gets the files one by one;
// both give the same entries and names and leave no staging folder behind.
#include <gtest/gtest.h>

#include "qvpm/fileman/fs.h"
#include "qvpm/fileman/staging.h"
#include "test_support.h"

namespace fileman {
namespace {

namespace fs = std::filesystem;
using fileman_test::MakeZip;
using fileman_test::ReadBytes;
using fileman_test::ScratchDir;
using fileman_test::WriteBytes;

constexpr std::int64_t kTime = 1600000000;

UnzipResult stageAndCommit(const ScratchDir& dir, const std::string& destination, bool overwrite) {
  WriteBytes(dir.path("a.zip"), MakeZip({{{"d/", 0755, kTime}, ""},
                                         {{"d/e/one.txt", 0644, kTime}, "one"},
                                         {{"two.txt", 0644, kTime}, "two"}}));
  StagedArchive staged;
  const u::Error staging = StageArchive(dir.path("a.zip"), destination, "key", staged);
  EXPECT_FALSE(staging) << staging.text();
  // No entry of the archive: it comes along only when the folder moves whole.
  WriteBytes(staged.folder + "/beside.txt", "moved whole");
  return CommitStaged(staged, destination, overwrite);
}

TEST(CommitStaged, FreshAndExistingDestinationsGetTheSameFiles) {
  const u::StringList names{"d/", "d/e/one.txt", "two.txt"};
  // A package's folder comes with its separator at the end.
  for (const bool existing : {false, true}) {
    ScratchDir dir;
    const std::string destination = dir.path("deep/pkg/");
    if (existing) {
      fs::create_directories(PathFromUtf8(destination));
      WriteBytes(dir.path("deep/pkg/two.txt"), "kept");
      WriteBytes(dir.path("deep/pkg/mine.txt"), "mine");
    }
    const UnzipResult result = stageAndCommit(dir, destination, false);
    ASSERT_FALSE(result.error) << result.error.text();
    EXPECT_EQ(result.names, names);
    EXPECT_EQ(ReadBytes(dir.path("deep/pkg/d/e/one.txt")), "one");
    EXPECT_EQ(ReadBytes(dir.path("deep/pkg/two.txt")), existing ? "kept" : "two");
    EXPECT_EQ(fs::exists(PathFromUtf8(dir.path("deep/pkg/mine.txt"))), existing);
    EXPECT_EQ(fs::exists(PathFromUtf8(dir.path("deep/pkg/beside.txt"))), !existing);
    EXPECT_FALSE(fs::exists(PathFromUtf8(dir.path("deep/pkg.qvstage"))));
  }
}

}  // namespace
}  // namespace fileman

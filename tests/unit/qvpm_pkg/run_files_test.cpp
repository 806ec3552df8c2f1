// The files that guard a run: the lock that allows one run per tree, and the
// leftover temporary files of an interrupted atomic write.
#include <gtest/gtest.h>

#include "qvpm/sysinfo/run_lock.h"
#include "qvpm/uini/fsys.h"
#include "temp_folder.h"

namespace {

using RunFiles = qvtest::TempFolder;

// Both locks are objects in this one process, so the exclusion has to hold between two RunLock
// objects as well as between two runs. A refused attempt leaves the second object not holding, and
// the same object can take the lock once the first lets go.
TEST_F(RunFiles, LockIsExclusiveUntilReleased) {
  const std::string file = path("qvpm.lock");
  sysinfo::RunLock first;
  sysinfo::RunLock second;
  u::Error error;
  ASSERT_EQ(first.tryTake(file, error), sysinfo::LockOutcome::Taken) << error.text();
  EXPECT_TRUE(first.held());
  EXPECT_EQ(second.tryTake(file, error), sysinfo::LockOutcome::Held);
  EXPECT_FALSE(second.held());
  first.release();
  EXPECT_EQ(second.tryTake(file, error), sysinfo::LockOutcome::Taken) << error.text();
}

// A lock file that cannot be made is told apart from one that another run holds: the outcome is
// Unavailable and the error is set.
TEST_F(RunFiles, LockInAMissingFolderIsUnavailable) {
  sysinfo::RunLock lock;
  u::Error error;
  EXPECT_EQ(lock.tryTake(path("missing/qvpm.lock"), error), sysinfo::LockOutcome::Unavailable);
  EXPECT_TRUE(error);
  EXPECT_FALSE(lock.held());
}

TEST(AtomicTemporaries, NamesOfTheWriter) {
  EXPECT_TRUE(uini::fsys::IsAtomicTemporary(uini::fsys::TemporaryNameFor("local.repo", 4242, 7)));
  // The accepted shape is a non-empty name, then ".tmp", digits, an underscore and digits up to
  // the very end. So "x.tmp12_0a" fails on its last letter, ".tmp12_0" on the empty name, and
  // "a.tmp1_2.tmp3_4" passes on its last suffix.
  const struct {
    const char* name;
    bool temporary;
  } rows[] = {
      {"local.repo.tmp12_0", true}, {"vxmain.ini.tmp1_23", true}, {"a.tmp1_2.tmp3_4", true}, {"local.repo", false},
      {".tmp12_0", false},          {"x.tmp12_", false},          {"x.tmp_0", false},        {"x.tmp12", false},
      {"x.tmp12_0a", false},        {"notes.tmp", false},         {"x.tmp1-2_3", false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(uini::fsys::IsAtomicTemporary(row.name), row.temporary) << row.name;
  }
}

TEST_F(RunFiles, LeftoverTemporariesAreRemovedAndNothingElse) {
  for (const char* name : {"local.repo.tmp99_0", "vxmain.ini.tmp5_12", "local.repo", "keep.tmp", "sub/x.tmp1_1"}) {
    put(path(name), "x");
  }
  std::filesystem::create_directories(dir_ / "folder.tmp1_2");
  // The count is 2 because the search stays in the one folder, leaving sub/x.tmp1_1, and skips a
  // folder even when its name has the right shape.
  EXPECT_EQ(uini::fsys::RemoveLeftoverTemporaries(path("")), 2);
  for (const char* name : {"local.repo", "keep.tmp", "sub/x.tmp1_1", "folder.tmp1_2"}) {
    EXPECT_TRUE(std::filesystem::exists(dir_ / name)) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ / "local.repo.tmp99_0"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "vxmain.ini.tmp5_12"));
  EXPECT_EQ(uini::fsys::RemoveLeftoverTemporaries(path("missing")), 0);
}

}  // namespace

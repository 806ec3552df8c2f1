// The one file layer, on a folder whose path is longer than Windows' old limit
// of 260 characters, so every call must take the long form there.
#include "qvpm/u/disk.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using u::NativePath;
namespace disk = u::disk;

class DiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NativePath temp;
    ASSERT_FALSE(disk::TemporaryFolder(temp));
    ASSERT_FALSE(disk::MakePrivateDir(temp, "qvpm-disk-", base_));
    root_ = base_;
    for (int i = 0; i < 12; ++i) {  // over 300 characters below any temporary folder
      root_ = root_ / ("папка-с-длинным-именем-" + std::to_string(i));
    }
    ASSERT_GT(root_.str().size(), 500u);  // bytes: two for most characters here
    ASSERT_FALSE(disk::MakeDirs(root_));
  }
  void TearDown() override { EXPECT_FALSE(disk::RemoveTree(base_)); }

  void write(const NativePath& path, const std::string& bytes, std::optional<std::int64_t> modified = {}) {
    disk::FileOut out;
    ASSERT_FALSE(out.create(path));
    ASSERT_FALSE(out.write(bytes.data(), bytes.size()));
    ASSERT_FALSE(out.finish(modified, std::nullopt, true));
  }

  NativePath base_;
  NativePath root_;
};

TEST_F(DiskTest, StatTellsKindSizeAndTimeFollowingNothingMissing) {
  write(root_ / "file.bin", std::string(1234, 'x'), 1600000000);
  struct Row {
    NativePath path;
    disk::Kind kind;
    std::uint64_t size;
  };
  for (const Row& row :
       {Row{root_ / "file.bin", disk::Kind::File, 1234}, Row{root_, disk::Kind::Directory, 0},
        Row{root_ / "absent", disk::Kind::Missing, 0}, Row{root_ / "absent" / "below", disk::Kind::Missing, 0}}) {
    disk::Status status;
    ASSERT_FALSE(disk::Stat(row.path, status)) << row.path.str();
    EXPECT_EQ(status.kind, row.kind) << row.path.str();
    if (row.kind == disk::Kind::File) {
      EXPECT_EQ(status.size, row.size);
      EXPECT_EQ(status.modified, 1600000000);
      EXPECT_NE(status.mode & 0200, 0u);
    }
  }
}

TEST_F(DiskTest, StreamsReadWhatWasWrittenAndNameTheMissingFile) {
  write(root_ / "a.txt", "hello");
  std::FILE* file = nullptr;
  ASSERT_FALSE(disk::OpenStream(root_ / "a.txt", "ab", file));
  ASSERT_GE(std::fputs(" world", file), 0);
  ASSERT_EQ(std::fclose(file), 0);
  ASSERT_FALSE(disk::OpenStream(root_ / "a.txt", "rb", file));
  char buffer[32] = {};
  EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, file), 11u);
  std::fclose(file);
  EXPECT_EQ(std::string(buffer), "hello world");

  const u::Error missing = disk::OpenStream(root_ / "absent.txt", "rb", file);
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing.text().rfind("open " + (root_ / "absent.txt").str() + ": ", 0), 0u) << missing.text();
}

TEST_F(DiskTest, PrivateFoldersAreNewEachTime) {
  NativePath first;
  NativePath second;
  ASSERT_FALSE(disk::MakePrivateDir(root_, "run-", first));
  ASSERT_FALSE(disk::MakePrivateDir(root_, "run-", second));
  EXPECT_NE(first, second);
  EXPECT_EQ(first.name().substr(0, 4), "run-");
  std::vector<std::string> names;
  ASSERT_FALSE(disk::ListDir(root_, names));
  EXPECT_EQ(names.size(), 2u);
#ifndef _WIN32
  disk::Status status;
  ASSERT_FALSE(disk::Stat(first, status));
  EXPECT_EQ(status.mode, 0700u);
#endif
}

TEST_F(DiskTest, AHoldRefusesASecondHolderUntilLetGo) {
  const NativePath lock = root_ / "qvpm.lock";
  std::intptr_t first = -1;
  std::intptr_t second = -1;
  u::Error error;
  ASSERT_EQ(disk::TryHold(lock, first, error), disk::Hold::Taken) << error.text();
  EXPECT_EQ(disk::TryHold(lock, second, error), disk::Hold::Held);
  disk::Unhold(first);
  ASSERT_EQ(disk::TryHold(lock, second, error), disk::Hold::Taken) << error.text();
  disk::Unhold(second);

  std::intptr_t none = -1;
  EXPECT_EQ(disk::TryHold(root_ / "absent" / "qvpm.lock", none, error), disk::Hold::Unavailable);
  EXPECT_NE(error.text().find("absent"), std::string::npos) << error.text();
}

TEST_F(DiskTest, TreesGoWholeAndFilesReplaceByRename) {
  ASSERT_FALSE(disk::MakeDirs(root_ / "tree" / "deeper"));
  write(root_ / "tree" / "deeper" / "f", "1");
  write(root_ / "tree" / "g", "2");
  write(root_ / "new", "new");
  write(root_ / "old", "old");
  ASSERT_FALSE(disk::Rename(root_ / "new", root_ / "old"));
  std::FILE* file = nullptr;
  ASSERT_FALSE(disk::OpenStream(root_ / "old", "rb", file));
  char buffer[8] = {};
  EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, file), 3u);
  std::fclose(file);
  EXPECT_EQ(std::string(buffer), "new");

  ASSERT_FALSE(disk::RemoveTree(root_ / "tree"));
  std::vector<std::string> names;
  ASSERT_FALSE(disk::ListDir(root_, names));
  EXPECT_EQ(names, std::vector<std::string>{"old"});
}

}  // namespace

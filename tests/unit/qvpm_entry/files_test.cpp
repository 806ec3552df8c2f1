#include "qvpm/u/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ =
        fs::temp_directory_path() / ("qvpm_files_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string path(const char* name) const { return (dir_ / name).string(); }
  fs::path dir_;
};

// The copy is made piece by piece: an empty file, a short one over a longer
// destination, and one of several pieces that does not end on a piece's edge.
TEST_F(FilesTest, CopyFileGivesTheSourcesBytesWhateverTheDestinationHeld) {
  std::string several;
  for (int i = 0; several.size() < 200 * 1024 + 3; ++i) {
    several += static_cast<char>('a' + i % 26);
  }
  for (const std::string& source : {std::string(), std::string("short"), several}) {
    ASSERT_FALSE(u::WriteFileBytes(path("src"), source));
    ASSERT_FALSE(u::WriteFileBytes(path("dst"), "a much longer old content"));
    EXPECT_FALSE(u::CopyFile(path("src"), path("dst")));
    std::string copied;
    ASSERT_FALSE(u::ReadFileBytes(path("dst"), copied));
    EXPECT_EQ(copied, source) << source.size();
  }
}

TEST_F(FilesTest, ReplaceFileRenamesOverTheOldOneOrChangesNothing) {
  ASSERT_FALSE(u::WriteFileBytes(path("new"), "new"));
  ASSERT_FALSE(u::WriteFileBytes(path("old"), "old content"));
  ASSERT_FALSE(u::ReplaceFile(path("new"), path("old")));
  std::string content;
  ASSERT_FALSE(u::ReadFileBytes(path("old"), content));
  EXPECT_EQ(content, "new");
  EXPECT_FALSE(u::FileExists(path("new")));
  // With no source the call fails, and the existing target must still hold its content.
  EXPECT_TRUE(u::ReplaceFile(path("missing"), path("old")));
  ASSERT_FALSE(u::ReadFileBytes(path("old"), content));
  EXPECT_EQ(content, "new");
  ASSERT_FALSE(u::WriteFileBytes(path("fresh"), "f"));
  // The target need not exist; the call is then a plain rename.
  EXPECT_FALSE(u::ReplaceFile(path("fresh"), path("absent")));
  EXPECT_TRUE(u::FileExists(path("absent")));
}

#ifndef _WIN32
TEST_F(FilesTest, ReplaceFileKeepsTheOldPermissionBits) {
  ASSERT_FALSE(u::WriteFileBytes(path("new"), "new"));
  ASSERT_FALSE(u::WriteFileBytes(path("old"), "old"));
  // Owner-only rights with the execute bit differ from those of a newly written file, so the final
  // check shows that the bits came from the old file.
  fs::permissions(dir_ / "old", fs::perms::owner_all, fs::perm_options::replace);
  ASSERT_FALSE(u::ReplaceFile(path("new"), path("old")));
  EXPECT_EQ(fs::status(dir_ / "old").permissions() & fs::perms::all, fs::perms::owner_all);
}
#endif

TEST_F(FilesTest, CopyFileReportsAMissingSourceAndCreatesNothing) {
  const u::Error e = u::CopyFile(path("missing"), path("dst"));
  ASSERT_TRUE(e);
  EXPECT_NE(e.text().find("missing"), std::string::npos);
  // Creating the target before opening the source would leave an empty file here.
  EXPECT_FALSE(u::FileExists(path("dst")));
}

TEST_F(FilesTest, FileExistsCountsDirectoriesAndRefusesMissingPaths) {
  EXPECT_TRUE(u::FileExists(dir_.string()));
  EXPECT_FALSE(u::FileExists(path("nothing")));
  // A missing parent folder is also simply "does not exist".
  EXPECT_FALSE(u::FileExists(path("no-dir/below")));
}

TEST_F(FilesTest, ReadAndWriteKeepBytesExactly) {
  // The length is given because the text contains a zero byte. The CR LF pair would show up any
  // line-end translation.
  const std::string bytes("\xFF\xFE\0a\r\n", 6);
  ASSERT_FALSE(u::WriteFileBytes(path("b"), bytes));
  std::string back;
  ASSERT_FALSE(u::ReadFileBytes(path("b"), back));
  EXPECT_EQ(back, bytes);
}

}  // namespace

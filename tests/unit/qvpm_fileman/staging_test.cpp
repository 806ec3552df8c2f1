#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "qvpm/fileman/fs.h"
#include "qvpm/fileman/staging.h"
#include "test_support.h"

namespace fileman {
namespace {

namespace fs = std::filesystem;
using fileman_test::FilesBelow;
using fileman_test::Item;
using fileman_test::MakeZip;
using fileman_test::ScratchDir;
using fileman_test::WriteBytes;

constexpr std::int64_t kTime = 1600000000;

Item file(const std::string& name, const std::string& content) { return {{name, 0644, kTime}, content}; }
Item folder(const std::string& name) { return {{name, 0755, kTime}, ""}; }

struct CommitCase {
  const char* what;
  std::vector<Item> archive;
  std::map<std::string, std::string> before;  // files in the destination already
  bool overwrite;
  std::vector<std::string> placed;           // what the commit lists as moved in, in order
  std::map<std::string, std::string> after;  // the destination afterwards
};

TEST(CommitStaged, FilesEndInPlaceAndTheMovedOnesAreListedOnce){
    const std::vector<CommitCase> cases = {
        {"fresh destination: folders, a nested folder, a file at the top",
         {folder("d/"), file("d/a.txt", "A"), file("d/s/b.txt", "B"), file("top.txt", "T"), file("e/c.txt", "C")},
         {},
         true,
         {"d/a.txt", "d/s/b.txt", "top.txt", "e/c.txt"},
         {{"d/a.txt", "A"}, {"d/s/b.txt", "B"}, {"top.txt", "T"}, {"e/c.txt", "C"}}},
        {"a name the archive holds twice is listed once, with its last content",
         {file("d/a.txt", "1"), file("d/x.txt", "X"), file("d/a.txt", "2")},
         {},
         true,
         {"d/a.txt", "d/x.txt"},
         {{"d/a.txt", "2"}, {"d/x.txt", "X"}}},
        {"a folder the destination has already: file by file, existing files kept without overwrite",
         {file("d/a.txt", "new"), file("d/n.txt", "N"), file("f/z.txt", "Z")},
         {{"d/a.txt", "old"}, {"d/keep.txt", "K"}},
         false,
         {"d/n.txt", "f/z.txt"},
         {{"d/a.txt", "old"}, {"d/keep.txt", "K"}, {"d/n.txt", "N"}, {"f/z.txt", "Z"}}},
        {"an existing folder with overwrite",
         {file("d/a.txt", "new"), file("g/h/i.txt", "I")},
         {{"d/a.txt", "old"}},
         true,
         {"d/a.txt", "g/h/i.txt"},
         {{"d/a.txt", "new"}, {"g/h/i.txt", "I"}}},
        // One folder on Windows, two elsewhere: either way both files are listed.
        {"folder names that differ in case only",
         {file("D/a.txt", "A"), file("d/b.txt", "B")},
         {},
         true,
         {"D/a.txt", "d/b.txt"},
#ifdef _WIN32
         {{"D/a.txt", "A"}, {"D/b.txt", "B"}}},
#else
         {{"D/a.txt", "A"}, {"d/b.txt", "B"}}},
#endif
    };
for (const CommitCase& c : cases) {
  SCOPED_TRACE(c.what);
  ScratchDir dir;
  const std::string destination = dir.path("dest");
  fs::create_directories(PathFromUtf8(destination));
  for (const auto& [name, content] : c.before) {
    fs::create_directories(PathFromUtf8(destination + "/" + name).parent_path());
    WriteBytes(destination + "/" + name, content);
  }
  WriteBytes(dir.path("a.zip"), MakeZip(c.archive));
  StagedArchive staged;
  ASSERT_FALSE(StageArchive(dir.path("a.zip"), destination, "k", staged));
  const UnzipResult result = CommitStaged(staged, destination, c.overwrite);
  ASSERT_FALSE(result.error) << result.error.text();
  std::vector<std::string> placed;
  for (const std::string& path : result.placed) {
    placed.push_back(fs::relative(PathFromUtf8(path), PathFromUtf8(destination)).generic_string());
  }
  EXPECT_EQ(placed, c.placed);
  EXPECT_EQ(FilesBelow(destination), c.after);  // the staged folder has gone as well
  EXPECT_EQ(result.names.size(), c.archive.size());
}
}  // namespace

TEST(CommitStaged, AFailedCommitPutsWholeFoldersBack) {
  ScratchDir dir;
  const std::string destination = dir.path("dest");
  fs::create_directories(PathFromUtf8(destination + "/keep"));
  WriteBytes(destination + "/keep/k.txt", "K");
  WriteBytes(dir.path("a.zip"), MakeZip({file("d/a.txt", "A"), file("d/s/b.txt", "B"), file("keep/n.txt", "N")}));
  StagedArchive staged;
  ASSERT_FALSE(StageArchive(dir.path("a.zip"), destination, "k", staged));
  staged.names.push_back("../outside.txt");  // refused when the commit reaches it
  const UnzipResult result = CommitStaged(staged, destination, true);
  EXPECT_TRUE(result.error);
  EXPECT_TRUE(result.placed.empty());
  EXPECT_EQ(FilesBelow(destination), (std::map<std::string, std::string>{{"keep/k.txt", "K"}}));
  EXPECT_FALSE(fs::exists(PathFromUtf8(destination + "/d")));
}

}  // namespace fileman
}  // namespace fileman

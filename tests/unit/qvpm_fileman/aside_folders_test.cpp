/*
 * Runs WholeListedFolders and SetAside on real trees in scratch folders. One list of relative
 * names serves three ends: makeTree creates it on disk, below turns it into the paths handed to
 * the tested code, and contentOf gives the files expected when the tree is read back. As each file
 * holds its own name, comparing the maps shows a lost file as well as one that came back under
 * another's name.
 */
#include "qvpm/fileman/aside_folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "qvpm/fileman/fs.h"
#include "qvpm/fileman/staging.h"
#include "test_support.h"

namespace fileman {
namespace {

namespace fs = std::filesystem;
using fileman_test::ScratchDir;
using fileman_test::WriteBytes;

// Makes `files` below `root` (a name ending in "/" is an empty folder), each
// file holding its own name.
void makeTree(const std::string& root, const std::vector<std::string>& files) {
  fs::create_directories(PathFromUtf8(root));
  for (const std::string& name : files) {
    if (name.ends_with("/")) {
      fs::create_directories(PathFromUtf8(root + "/" + name));
      continue;
    }
    // Parents are made here, so a list may name "d/s/b" without "d/" or "d/s/"; that lets a case
    // have a folder on disk that is not listed.
    fs::create_directories(PathFromUtf8(root + "/" + name).parent_path());
    WriteBytes(root + "/" + name, name);
  }
}

std::vector<u::NativePath> below(const std::string& root, const std::vector<std::string>& names) {
  std::vector<u::NativePath> paths;
  for (const std::string& name : names) {
    paths.push_back(u::NativePath(root) / name);
  }
  return paths;
}

// Every file below `root` but those in the package manager's own folders.
std::map<std::string, std::string> filesOf(const std::string& root) {
  std::map<std::string, std::string> tree = fileman_test::FilesBelow(root);
  // Names are relative to the root, so this drops only what lies in top folders with that prefix.
  // Without it, files that were set aside would still show up while they are held.
  std::erase_if(tree, [](const auto& file) { return file.first.starts_with(".qvpm-"); });
  return tree;
}

// The map that filesOf should give for a tree made from the same names. Folder names are skipped
// because the map holds files only, so a missing empty folder would not be noticed by the
// comparison.
std::map<std::string, std::string> contentOf(const std::vector<std::string>& files) {
  std::map<std::string, std::string> tree;
  for (const std::string& name : files) {
    if (!name.ends_with("/")) {
      tree[name] = name;
    }
  }
  return tree;
}

// `onDisk` is what exists, `listed` what the call is told about, and `whole` the expected answer,
// relative to the root and in the order returned.
struct WholeCase {
  const char* what;
  std::vector<std::string> onDisk;
  std::vector<std::string> listed;
  std::vector<std::string> whole;
};

// Only the outermost whole folder is reported: in the first case both d and d/s qualify, and the
// answer is d alone. In the second, user.txt rules out d, so d/s is reported in its own right.
TEST(WholeListedFolders, OnlyFoldersHoldingNothingButListedEntries) {
  const std::vector<WholeCase> cases = {
      {"a listed folder of listed files, nested", {"d/a", "d/s/b"}, {"d/", "d/a", "d/s/", "d/s/b"}, {"d"}},
      {"a file of the user's keeps its folder; a whole folder below it still counts",
       {"d/a", "d/user.txt", "d/s/b"},
       {"d/", "d/a", "d/s/", "d/s/b"},
       {"d/s"}},
      {"a file left out of the listing (excluded) deep down",
       {"d/s/keep.ini", "d/s/b", "d/t/c"},
       {"d/", "d/s/", "d/s/b", "d/t/", "d/t/c"},
       {"d/t"}},
      {"an empty folder the part does not list", {"d/a", "d/empty/"}, {"d/", "d/a"}, {}},
      {"a folder that is not listed itself", {"d/a"}, {"d/a"}, {}},
      {"files at the top and other folders beside", {"top.txt", "d/a", "other/x"}, {"top.txt", "d/", "d/a"}, {"d"}},
      {"nothing listed", {"d/a"}, {}, {}},
  };
  for (const WholeCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const std::string root = dir.path("part");
    makeTree(root, c.onDisk);
    const std::vector<u::NativePath> found = WholeListedFolders(u::NativePath(root), below(root, c.listed));
    std::vector<std::string> names;
    for (const u::NativePath& path : found) {
      names.push_back(fs::relative(PathFromUtf8(path.str()), PathFromUtf8(root)).generic_string());
    }
    EXPECT_EQ(names, c.whole);
  }
}

#ifndef _WIN32
// The link is listed like the file beside it, and d is still not whole: being listed is not enough
// for a link.
TEST(WholeListedFolders, ALinkInsideKeepsTheFolder) {
  ScratchDir dir;
  const std::string root = dir.path("part");
  makeTree(root, {"d/a"});
  makeTree(dir.path("elsewhere"), {"x"});
  fs::create_directory_symlink(PathFromUtf8(dir.path("elsewhere")), PathFromUtf8(root + "/d/link"));
  EXPECT_TRUE(WholeListedFolders(u::NativePath(root), below(root, {"d/", "d/a", "d/link"})).empty());
}

TEST(WholeListedFolders, ABackslashIsPartOfANativeName) {
  ScratchDir dir;
  const std::string root = dir.path("part");
  // Were the backslash read as a separator, the user's file would pass for the listed d/s/b and d
  // would wrongly count as whole. As it is, d holds an unlisted file and only d/s qualifies.
  makeTree(root, {"d/s/b", "d/s\\b"});  // the second is the user's, named "s\b"
  const std::vector<u::NativePath> found =
      WholeListedFolders(u::NativePath(root), below(root, {"d/", "d/s/", "d/s/b"}));
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].str(), (u::NativePath(root) / "d" / "s").str());
}
#endif

TEST(SetAside, WholeFoldersAndSingleFilesGoAndComeBack) {
  // More single files than one of the holder's subfolders takes.
  std::vector<std::string> part = {"d/", "d/a", "d/s/", "d/s/b", "mixed/", "mixed/m"};
  for (int i = 0; i < 300; ++i) {
    part.push_back("top" + std::to_string(i) + ".txt");
  }
  // mixed/ is listed but also holds the user's mine.txt, so only mixed/m may go, while d/ can go
  // as a folder.
  const std::vector<std::string> users = {"mixed/mine.txt", "own/x"};
  for (const bool undo : {true, false}) {
    SCOPED_TRACE(undo ? "restored" : "dropped");
    ScratchDir dir;
    const std::string root = dir.path("part");
    makeTree(root, part);
    makeTree(root, users);
    std::map<std::string, std::string> before = contentOf(part);
    before.merge(contentOf(users));
    {
      // The block ends the SetAside before the root is searched for leftovers below, so the search
      // also covers what its destructor does.
      SetAside aside;
      ASSERT_FALSE(aside.move(u::NativePath(root), below(root, part)));
      EXPECT_EQ(filesOf(root), contentOf(users));  // the part's files are out of the way
      if (undo) {
        ASSERT_FALSE(aside.restore());
        EXPECT_EQ(filesOf(root), before);
      } else {
        aside.drop();
        EXPECT_EQ(filesOf(root), contentOf(users));
      }
    }
    // Whether the files were restored or dropped, no holder folder may remain in the root.
    for (const auto& entry : fs::directory_iterator(PathFromUtf8(root))) {
      EXPECT_FALSE(entry.path().filename().string().starts_with(".qvpm-aside")) << entry.path();
    }
  }
}

}  // namespace
}  // namespace fileman

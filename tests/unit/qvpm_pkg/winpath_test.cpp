/*
 * Checks the handling of Windows paths as plain text: the list of folders to create for a path,
 * its cleaned form and its parent. Each test runs a table of inputs and expected results, and both
 * kinds of slash are accepted where a path is cleaned.
 */
#include "qvpm/uini/winpath.h"

#include <gtest/gtest.h>

namespace {

using Chain = std::vector<std::string>;

TEST(WinPath, FolderChainStartsAfterTheVolume) {
  struct Case {
    std::string path;
    Chain chain;
  };
  // Each chain runs from the shallowest folder to the deepest and never holds the volume itself. A
  // doubled separator stays as written, while one at the end is dropped.
  const std::vector<Case> cases = {
      {"C:\\host\\user\\bars", {"C:\\host", "C:\\host\\user", "C:\\host\\user\\bars"}},
      {"C:\\a\\\\b\\", {"C:\\a", "C:\\a\\\\b"}},
      // A host reached by a network path: the server and share are never created.
      {"\\\\server\\share\\host\\user\\bars",
       {"\\\\server\\share\\host", "\\\\server\\share\\host\\user", "\\\\server\\share\\host\\user\\bars"}},
      {"\\\\server\\share", {}},
      {"\\\\?\\C:\\x", {"\\\\?\\C:\\x"}},
      {"rel\\dir", {"rel", "rel\\dir"}},
      {"\\rooted\\dir", {"\\rooted", "\\rooted\\dir"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(uini::winpath::FolderChain(c.path), c.chain) << c.path;
  }
}

TEST(WinPath, CleanResolvesAndIsStable) {
  // In the first row "." disappears and ".." cancels "d". At a root, ".." has nowhere to go and is
  // dropped. Where the result would begin with "C:" only because earlier parts cancelled out, ".\"
  // is put in front so that it is not read as a drive.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a/b//c/./d/..", "a\\b\\c"},
      {"..\\x\\..\\..\\y", "..\\..\\y"},
      {"\\..\\x", "\\x"},
      {"C:", "C:."},
      {"C:\\", "C:\\"},
      {"", "."},
      {"x\\..\\C:", ".\\C:"},
      {"\n\\/\\..\\C:y", ".\\C:y"},
      {".\\c:\\d", ".\\c:\\d"},
      {"\\\\srv\\sh", "\\\\srv\\sh"},
      {"\\\\srv\\sh\\a\\..\\..", "\\\\srv\\sh\\"},
  };
  for (const auto& [path, clean] : cases) {
    EXPECT_EQ(uini::winpath::Clean(path), clean) << path;
    EXPECT_EQ(uini::winpath::Clean(clean), clean) << path;
  }
}

TEST(WinPath, DirIsCleaned) {
  // A separator at the end means an empty last name, so "a/b/" gives "a\b" and not "a".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a/b/c.txt", "a\\b"},
      {"a/b/", "a\\b"},
      {"x/./y.txt", "x"},
      {"p/q/../r/s.txt", "p\\r"},
      {"top.txt", "."},
      {"C:\\x\\y", "C:\\x"},
      {"\\\\srv\\sh\\f", "\\\\srv\\sh\\"},
  };
  for (const auto& [path, dir] : cases) {
    EXPECT_EQ(uini::winpath::Dir(path), dir) << path;
  }
}

}  // namespace

// Catalogue paths that leave the host's folder are refused before anything is
// touched, at installation and at removal.
#include "qvpm/pkgman/confine.h"

#include <gtest/gtest.h>

#include "fakes.h"
#include "qvpm/pkgman/install.h"
#include "qvpm/pkgman/remove.h"

namespace {

// Paths are compared after resolving parent steps and element by element. C:\host\soft\..\..\x
// becomes C:\x and is outside, and C:\hostile\x is not below C:\host although the text begins the
// same. Both kinds of slash count as separators, and orEqual decides whether the folder itself
// passes.
TEST(Confine, StaysBelow) {
  const struct {
    const char* folder;
    const char* path;
    bool orEqual;
    bool below;
  } rows[] = {
      {"C:\\host\\", "C:\\host\\soft\\a", false, true},
      {"C:\\host", "C:\\host\\soft\\..\\x", false, true},
      {"C:\\host\\", "C:\\host", false, false},
      {"C:\\host\\", "C:\\host\\", true, true},
      {"C:\\host\\", "C:\\host\\soft\\..\\..\\x", false, false},
      {"C:\\host\\", "C:\\hostile\\x", false, false},
      {"C:\\host\\", "C:\\", false, false},
      {"C:\\", "C:\\x", false, true},
      {"/tmp/tree\\", "\\tmp\\tree\\soft\\t\\ed", false, true},
      {"/tmp/tree\\", "\\tmp\\other", false, false},
      {"..\\tree\\", "..\\tree\\..\\x", false, false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(pkgman::StaysBelow(row.folder, row.path, row.orEqual), row.below) << row.folder << " " << row.path;
  }
}

class Confined : public qvtest::HostTree {
 protected:
  // The keys are appended to [bad], so a row may also open a section such as [bad.part] to add a
  // part to the package.
  u::Error check(const std::string& section) {
    catalogue("[_cat:tools]\nname = Tools\n[bad]\nname = Bad\nsha1 = b1\n" + section);
    return pkgman::CheckPackagePaths(*state.main->packages.at("bad"), state.root);
  }
};

TEST_F(Confined, PackagePathsThatLeaveTheRootAreRefused) {
  const struct {
    const char* keys;
    bool refused;
  } rows[] = {
      {"category = tools\n", false},
      {"category = ..\\..\n", true},
      {"category = ..\n", false},  // soft\..\bad is still below the root
      {"category = ...\n", true},  // Windows would read ".."
      {"category = a\\. .\\..\\..\n", true},
      {"category = tools\nexe = ..\\..\\..\\..\\evil.exe\n", true},
      {"category = tools\nexe = ..\\own.exe,1\n", false},
      {"category = tools\nkill_path = ..\\..\\..\\..\\x.exe\n", true},
      {"category = tools\nkill_path = bin\\x.exe\n", false},
      {"type = root\ncategory = root\n", false},
      {"type = root\npath = ..\n", true},
      {"type = wcx\n[bad.part]\ntype = wcx\npath = ..\\..\\..\\..\\out\n", true},
      {"type = root\n[bad.part]\ntype = x\n", true},  // a program part whose folder is the root itself
  };
  for (const auto& row : rows) {
    EXPECT_EQ(static_cast<bool>(check(row.keys)), row.refused) << row.keys;
  }
}

TEST_F(Confined, InstallOfALeavingPackageTouchesNothing) {
  archives.archives["b1"] = {{"evil.exe", "x"}};
  catalogue("[bad]\nname = Bad\nsha1 = b1\ncategory = ..\\..\n[good]\nname = Good\nsha1 = b1\ncategory = t\n");
  EXPECT_EXIT(pkgman::InstallBatch(sv, {"good", "bad"}), ::testing::ExitedWithCode(1), "");
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(exists("user/local.repo"));
  EXPECT_FALSE(pkgman::installPkg(sv, state.main->packages.at("bad")));
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(exists("user/local.repo"));
}

TEST_F(Confined, RemovalOfARecordedLeavingPackageDeletesNothing) {
  std::filesystem::create_directories(dir_ / "outside" / "keep");
  put(path("outside/keep/file.txt"), "mine");
  put(path("root/user/local.repo"),
      "[bad]\nname = Bad\nsha1 = b1\ncategory = ..\\..\\..\\outside\n"
      "installed_files = keep/file.txt\n");
  resetState();
  EXPECT_EXIT(pkgman::RemoveBatch(sv, {"bad"}), ::testing::ExitedWithCode(1), "");
  EXPECT_FALSE(pkgman::removePkg(sv, *state.local.packages.at("bad")));
  EXPECT_EQ(get(path("outside/keep/file.txt")), "mine");
  EXPECT_TRUE(log.empty());
  // Whatever calls it, the files of a part never go outside the root.
  EXPECT_TRUE(pkgman::RemoveFiles(*state.local.packages.at("bad"), state.root, true));
  EXPECT_EQ(get(path("outside/keep/file.txt")), "mine");
}

TEST_F(Confined, ListedFilesOutsideThePartsFolderAreKept) {
  put(path("root/soft/t/ed/ed.exe"), "x");
  put(path("root/soft/t/secret.txt"), "mine");
  put(path("root/user/local.repo"),
      "[ed]\nname = Ed\nsha1 = a1\ncategory = t\n"
      "installed_files = \"\"\"\ned.exe\n..\\secret.txt\n\"\"\"\n");
  resetState();
  ASSERT_FALSE(pkgman::RemoveFiles(*state.local.packages.at("ed"), state.root, false));
  EXPECT_FALSE(exists("soft/t/ed/ed.exe"));
  EXPECT_EQ(file("soft/t/secret.txt"), "mine");
}

}  // namespace

/*
 * Installs packages, removes them again and checks what disappears and what has to stay, both
 * through RemoveBatch and through RemoveFiles directly.
 */
#include "qvpm/pkgman/remove.h"

#include <gtest/gtest.h>

#include "fakes.h"
#include "qvpm/pkgman/install.h"

namespace {

using Remove = qvtest::HostTree;

TEST_F(Remove, LastPackageOfABarTakesBarCategoryButtonAndFoldersWithIt) {
  archives.archives["a1"] = {{"ed.exe", "v1"}};
  archives.archives["b1"] = {{"b.exe", "b"}};
  // The two packages sit in different categories, so ed is the last one on its bar while the misc
  // bar shows that the clean-up stays within tools.
  catalogue(
      "[_cat:tools]\nname = Tools\nicon = t.ico\n[_cat:misc]\nname = Misc\n"
      "[ed]\nname = Ed\ncategory = tools\nsha1 = a1\nassoc_f4 = txt\nexec_before_remove = hook gone\n"
      "[other]\nname = Other\ncategory = misc\nsha1 = b1\n");
  pkgman::InstallBatch(sv, {"ed", "other"});
  put(path("root/user/bars/tools.br96"), "cache");
  resetState();
  log.clear();
  pkgman::RemoveBatch(sv, {"ed"});
  EXPECT_FALSE(exists("soft/tools"));
  EXPECT_TRUE(exists("soft/misc/other/b.exe"));
  EXPECT_FALSE(exists("user/bars/tools.bar"));
  EXPECT_FALSE(exists("user/bars/tools.br96"));
  const std::string defaultBar = fromUtf16(file("default.bar"));
  EXPECT_EQ(defaultBar.find("tools.bar"), std::string::npos);
  EXPECT_NE(defaultBar.find("misc.bar"), std::string::npos);
  const pkgman::Repository local = pkgman::RepoLoad(state.localRepoPath);
  EXPECT_FALSE(local.packages.contains("ed"));
  EXPECT_TRUE(local.packages.contains("other"));
  // The association is withdrawn before the exec_before_remove hook runs.
  EXPECT_LT(firstEvent("run pickora.exe /del ..\\soft\\tools\\ed\\ed.exe"), firstEvent("run hook gone"));
  EXPECT_EQ(deferred.actions, (u::StringList{"RenewToolbars"}));
}

TEST_F(Remove, RootPackageDeletesOnlyItsListedEntries) {
  archives.archives["r1"] = {{"tools/x.txt", "x"}};
  catalogue("[rootfiles]\nname = R\ntype = root\ncategory = root\nsha1 = r1\n");
  pkgman::InstallBatch(sv, {"rootfiles"});
  // The package shares the tools folder with this foreign file, so removal has to go by the
  // recorded entries and may not delete the folder.
  put(path("root/tools/keep.txt"), "keep");
  resetState();
  pkgman::RemoveBatch(sv, {"rootfiles"});
  EXPECT_FALSE(exists("tools/x.txt"));
  EXPECT_TRUE(exists("tools/keep.txt"));
  EXPECT_TRUE(exists("vxmain.ini"));
}

TEST_F(Remove, PartialRemovalKeepsExcludedPrefixesIgnoringCase) {
  // The exclusion is trimmed and matched without regard to case, so ` Settings ` covers
  // settings/user.ini. The blank item after the comma must not count as a prefix, since every name
  // begins with an empty one. Files are listed before their folders, so bin is empty when its turn
  // comes, and gone.txt, absent from disk, is no error.
  pkgman::PackagePtr p =
      pkgman::NewPackage("ed",
                         {{"category", "tools"},
                          {"sha1", "a1"},
                          {"_new_exclude_update", " Settings , "},
                          {"installed_files", "settings/user.ini\nbin/a.exe\ngone.txt\nsettings\nbin"}},
                         nullptr);
  put(path("root/soft/tools/ed/settings/user.ini"), "mine");
  put(path("root/soft/tools/ed/bin/a.exe"), "old");
  EXPECT_FALSE(pkgman::RemoveFiles(*p, state.root, false));
  EXPECT_TRUE(exists("soft/tools/ed/settings/user.ini"));
  EXPECT_FALSE(exists("soft/tools/ed/bin"));
}

TEST_F(Remove, UnknownIdIsFatalBeforeAnythingIsRemoved) {
  // Writing the record by hand is enough here, as the unknown id ends the run.
  put(path("root/user/local.repo"), "[ed]\nname = Ed\n");
  EXPECT_EXIT(pkgman::RemoveBatch(sv, {"ed", "nope"}), ::testing::ExitedWithCode(1), "");
}

}  // namespace

/*
 * Runs whole installs and updates against a host tree on disk and judges them by the files left
 * there, the saved local repository and the order of entries in the event log. Archives are keyed
 * by digest, so the sha1 written into a catalogue chooses what a part unpacks to. A test with two
 * runs calls resetState() between them, and clears the log as well where only the second run's
 * events count. An event that did not happen is reported at position log.size(). The last test
 * needs no tree and compares packages built in memory.
 */
#include "qvpm/pkgman/install.h"

#include <gtest/gtest.h>

#include "fakes.h"

namespace {

// An editor with a documentation part; its parts' digests are filled in per test.
std::string editorCatalogue(const std::string& own, const std::string& docs, const std::string& extra = "") {
  // `extra` lands before the [ed.docs] header, so its keys belong to [ed]; each of its lines must
  // bring its own newline or it would run into that header.
  return "[_cat:tools]\nname = Tools\nicon = tools.ico\n"
         "[ed]\nname = Editor\ncategory = tools\nsha1 = " +
         own +
         "\nversion = 1\nassoc_f4 = txt,log\n"
         "exec_after_install = hook after\nexec_before_update = hook before_update\n" +
         extra + "[ed.docs]\nsha1 = " + docs + "\nbar = _\nexclude_update = notes\n";
}

class Install : public qvtest::HostTree {
 protected:
  void SetUp() override {
    HostTree::SetUp();
    archives.archives["a1"] = {{"ed.exe", "v1"}};
    // d1 carries notes/mine.txt and d2 does not, so after an update from d1 to d2 the file can
    // only still be there because exclude_update held it back.
    archives.archives["d1"] = {{"docs/readme.txt", "docs v1"}, {"notes/mine.txt", "mine"}};
    archives.archives["d2"] = {{"docs/readme.txt", "docs v2"}};
  }

  // Replaces the catalogue and then installs from it, so a second call with other digests acts as
  // an update of what the first one installed.
  void installEditor(const std::string& own, const std::string& docs, const std::string& extra = "") {
    catalogue(editorCatalogue(own, docs, extra));
    pkgman::InstallBatch(sv, {"ed"});
  }
};

TEST_F(Install, FirstInstallUnpacksRegistersRecordsAndRenewsBarsAtTheEnd) {
  installEditor("a1", "d1");
  EXPECT_EQ(file("soft/tools/ed/ed.exe"), "v1");
  EXPECT_EQ(file("soft/tools/ed/docs/readme.txt"), "docs v1");
  const pkgman::Repository local = pkgman::RepoLoad(state.localRepoPath);
  ASSERT_TRUE(local.packages.contains("ed"));
  // The record of the package lists its own file only; the file of the docs part is not mixed in,
  // which lets an update treat the parts separately.
  EXPECT_EQ(local.packages.at("ed")->Value("installed_files"), "ed.exe");
  EXPECT_EQ(local.packages.at("ed")->Value("assoc_f4_exe"), "soft\\tools\\ed\\ed.exe");
  // The bar files are UTF-16 on disk and have to be decoded before they can be searched.
  EXPECT_NE(fromUtf16(file("user/bars/tools.bar")).find("cmd1=%VARNIX_PATH%\\soft\\tools\\ed\\ed.exe"),
            std::string::npos);
  EXPECT_NE(fromUtf16(file("default.bar")).find("cmd1=%VARNIX_PATH%\\user\\bars\\tools.bar"), std::string::npos);
  // Parts last first: the documentation before the package itself; hooks after registration.
  EXPECT_LT(firstEvent("unpack d1"), firstEvent("unpack a1"));
  // A missing event on the left reads as log.size() and so fails the comparison.
  EXPECT_LT(firstEvent("unpack a1"), firstEvent("run pickora.exe /add txt,log ..\\soft\\tools\\ed\\ed.exe"));
  EXPECT_LT(firstEvent("run pickora.exe"), firstEvent("run hook after"));
  // The bar renewal is the very last event of the run, after the hooks, so it sees everything the
  // install has registered.
  EXPECT_EQ(lastEvent("ravlin"), log.size() - 1);
  EXPECT_EQ(deferred.actions, (u::StringList{"RenewToolbars"}));
}

TEST_F(Install, SameArchivesChangeNothing) {
  installEditor("a1", "d1");
  const std::string before = file("user/local.repo");
  // Without this the fetches of the first run would still be in the log and the checks for absence
  // below would fail.
  log.clear();
  resetState();
  installEditor("a1", "d1");
  EXPECT_EQ(file("user/local.repo"), before);
  // Equal to log.size() means no such event: with both digests unchanged, nothing is fetched and
  // no program or hook is run.
  EXPECT_EQ(firstEvent("fetch"), log.size());
  EXPECT_EQ(firstEvent("run"), log.size());
}

TEST_F(Install, UpdateFetchesOnlyChangedPartsAndAllOfThemBeforeRemovingAnything) {
  installEditor("a1", "d1");
  resetState();
  log.clear();
  installEditor("a1", "d2");
  EXPECT_EQ(log[firstEvent("fetch")], "fetch d2");
  EXPECT_EQ(firstEvent("fetch a1"), log.size());
  // The last fetch precedes the first unpack, so a failed download cannot leave a package half
  // replaced.
  EXPECT_LT(lastEvent("fetch"), firstEvent("unpack"));
  EXPECT_EQ(file("soft/tools/ed/docs/readme.txt"), "docs v2");
  EXPECT_EQ(file("soft/tools/ed/notes/mine.txt"), "mine");  // kept by exclude_update
  const pkgman::Repository local = pkgman::RepoLoad(state.localRepoPath);
  // The docs part stands at index 1 of `subs`, and its new digest must be saved or the next run
  // would update it again.
  EXPECT_EQ(local.packages.at("ed")->subs.at(1)->sha1(), "d2");
  EXPECT_EQ(local.packages.at("ed")->Value("installed_files"), "ed.exe");  // unchanged part keeps its record
}

// A digest-correct archive that cannot be unpacked: every part is staged before
// the first old part goes, so the installed version stays whole and recorded.
TEST_F(Install, UpdateThatCannotBeUnpackedLeavesTheInstalledVersion) {
  archives.archives["a2"] = {{"ed.exe", "v2"}};
  installEditor("a1", "d1");
  const std::string before = file("user/local.repo");
  resetState();
  log.clear();
  // Only the docs archive fails here. The a2 archive is good, yet ed.exe must stay at v1, because
  // one bad part stops the whole update.
  archives.unpackable.insert("d2");
  catalogue(editorCatalogue("a2", "d2"));
  // The statement runs in a child process. Its changes on disk are visible afterwards but its
  // changes to `log` and `state` are not, so the checks that follow read files only.
  EXPECT_EXIT(pkgman::InstallBatch(sv, {"ed"}), ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(file("user/local.repo"), before);
  EXPECT_EQ(file("soft/tools/ed/ed.exe"), "v1");
  EXPECT_EQ(file("soft/tools/ed/docs/readme.txt"), "docs v1");
}

TEST_F(Install, ChangedPackageFetchesBeforeItsOldPartsAreUnregistered) {
  archives.archives["a2"] = {{"ed.exe", "v2"}};
  installEditor("a1", "d1");
  resetState();
  log.clear();
  installEditor("a2", "d2");
  // Fetching and staging can fail, so both are finished before the hook runs and before the
  // associations are taken away with /del.
  EXPECT_LT(lastEvent("fetch"), firstEvent("run hook before_update"));
  EXPECT_LT(lastEvent("stage"), firstEvent("run hook before_update"));
  EXPECT_LT(lastEvent("stage"), firstEvent("run pickora.exe /del"));
  EXPECT_EQ(file("soft/tools/ed/ed.exe"), "v2");
}

TEST_F(Install, DeclinedForcedUpdateChangesNothing) {
  // Going from 3 to 4 makes the update a forced one, which is what brings up the question.
  installEditor("a1", "d1", "force_update_version = 3\n");
  const std::string before = file("user/local.repo");
  resetState();
  log.clear();
  processes.answer = false;
  catalogue(editorCatalogue("a1", "d2", "force_update_version = 4\nmessage_before_force_update = Now?\n"));
  // Called directly instead of through InstallBatch so that the result can be checked: false for a
  // declined update.
  EXPECT_FALSE(pkgman::installPkg(sv, state.main->packages.at("ed")));
  // The whole log is compared: the question is the only event, so it is asked before anything is
  // fetched.
  EXPECT_EQ(log, (qvtest::EventLog{"confirm Now?"}));
  EXPECT_EQ(file("user/local.repo"), before);
  EXPECT_EQ(file("soft/tools/ed/docs/readme.txt"), "docs v1");
}

TEST_F(Install, RequiredPackagesOnFirstInstallOnly) {
  archives.archives["l1"] = {{"lib.exe", "lib"}};
  // The list names the package itself, an id that does not exist and a real one. The first two
  // must neither stop the run nor keep lib from being installed.
  catalogue(editorCatalogue("a1", "d1", "require_install = ed nothing lib\n") +
            "[lib]\nname = Lib\ncategory = tools\nsha1 = l1\n");
  pkgman::InstallBatch(sv, {"ed"});
  EXPECT_EQ(file("soft/tools/lib/lib.exe"), "lib");
}

TEST_F(Install, ReplaceGroupRemovesTheOtherMembers) {
  archives.archives["o1"] = {{"old.exe", "old"}};
  catalogue("[ed-old]\nname = Old\ncategory = tools\nsha1 = o1\n");
  pkgman::InstallBatch(sv, {"ed-old"});
  resetState();
  // The value `ed-` reaches ed-old but not ed, so the package being installed is not removed by
  // its own group. This catalogue no longer lists ed-old, which must be removed all the same.
  installEditor("a1", "d1", "replace_group = ed-\n");
  EXPECT_FALSE(exists("soft/tools/ed-old"));
  const pkgman::Repository local = pkgman::RepoLoad(state.localRepoPath);
  EXPECT_FALSE(local.packages.contains("ed-old"));
  EXPECT_TRUE(local.packages.contains("ed"));
}

// A plug-in part that an update adds is new: it is unpacked with overwrite and
// enters the host's plug-in list; the part that was there before stays as it is.
TEST_F(Install, PluginPartNewInAnUpdateIsRegistered) {
  archives.archives["v1"] = {{"view.wdx64", "view"}};
  archives.archives["v2"] = {{"view.wdx64", "view 2"}};
  archives.archives["x1"] = {{"extra.wdx64", "extra"}};
  const std::string view = "[view]\nname = view\ncategory = plugins\ntype = wdx\nsha1 = ";
  catalogue(view + "v1\n");
  pkgman::InstallBatch(sv, {"view"});
  resetState();
  log.clear();
  catalogue(view + "v2\n[view.extra]\nname = extra\nsha1 = x1\n");
  pkgman::InstallBatch(sv, {"view"});
  // Here the check is for presence: anything but log.size() means the event took place. The new
  // part is unpacked with overwrite, the changed one with keep.
  EXPECT_NE(firstEvent("unpack x1 overwrite"), log.size());
  EXPECT_NE(firstEvent("unpack v2 keep"), log.size());
  const std::string ini = file("vxmain.ini");
  EXPECT_NE(ini.find("plugins\\wdx\\view\\extra.wdx64"), std::string::npos) << ini;
  EXPECT_NE(ini.find("plugins\\wdx\\view\\view.wdx64"), std::string::npos) << ini;
  // A plug-in package also asks for the plug-ins to be loaded, ahead of the bar renewal.
  EXPECT_EQ(deferred.actions, (u::StringList{"VXLoadPlugins", "RenewToolbars"}));
}

TEST_F(Install, MissingNameIsFatalBeforeAnything) {
  catalogue(editorCatalogue("a1", "d1"));
  // A valid id in front of the unknown one does not save the run; it still ends with code 1.
  EXPECT_EXIT(pkgman::InstallBatch(sv, {"ed", "nope"}), ::testing::ExitedWithCode(1), "");
}

TEST(Versions, SamenessAndForcedUpdates) {
  // Empty arguments leave the key or the part out altogether, so the table can tell a missing
  // value from a different one.
  const auto make = [](const std::string& sha1, const std::string& subSha1, const std::string& force) {
    pkgman::KV keys{{"sha1", sha1}};
    if (!force.empty()) {
      keys.insert_or_assign("force_update_version", force);
    }
    pkgman::PackagePtr p = pkgman::NewPackage("p", keys, nullptr);
    if (!subSha1.empty()) {
      p->subs.push_back(pkgman::NewPackage("s", {{"sha1", subSha1}}, p));
    }
    return p;
  };
  struct Case {
    pkgman::PackagePtr catalogue, installed;
    bool same, forced;
  };
  // The first three rows vary the part: same digest, other digest, part missing. The rest vary the
  // forced version: 4 against 3 is forced, 4 against 4 is not, and an installed value that is no
  // number or is absent never forces.
  const std::vector<Case> cases = {
      {make("a", "b", ""), make("a", "b", ""), true, false},
      {make("a", "b", ""), make("a", "c", ""), false, false},
      {make("a", "b", ""), make("a", "", ""), false, false},
      {make("x", "", "4"), make("a", "", "3"), false, true},
      {make("x", "", "4"), make("a", "", "4"), false, false},
      {make("x", "", "4"), make("a", "", "three"), false, false},
      {make("x", "", "4"), make("a", "", ""), false, false},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(pkgman::SameVersion(*cases[i].catalogue, *cases[i].installed), cases[i].same) << i;
    EXPECT_EQ(pkgman::CheckForceUpdate(*cases[i].catalogue, cases[i].installed.get()), cases[i].forced) << i;
  }
  // Without an installed package there is nothing to force, even though the catalogue side carries
  // version 4.
  EXPECT_FALSE(pkgman::CheckForceUpdate(*cases[3].catalogue, nullptr));
}

}  // namespace

/*
 * Checks how the start-up state is built from the argument list and the program's own path. The
 * root comes either from "-dest" or from the parent of the "user" folder that holds the program,
 * and the other folders and the local repository follow from it. Cases that must stop the program
 * are run with EXPECT_EXIT, which runs them in a child process so that the test program itself
 * goes on.
 */
#include "qvpm/pkgman/state.h"

#include <gtest/gtest.h>

#include "qvpm/pkgman/listing.h"
#include "qvpm/u/console.h"
#include "qvpm/uini/winpath.h"
#include "temp_folder.h"

namespace {

using StartUp = qvtest::TempFolder;

TEST_F(StartUp, DestinationMakesTheRootAndReadsItsLocalRepository) {
  put(path("tree/user/local.repo"), "[_meta]\nsources = s1\nprev_sources = s0\n[ed]\nname = Ed\n");
  const std::string dest = path("tree");
  const pkgman::State state = pkgman::Init({"qvpm", "-li", "-dest", dest}, "/anywhere/qvpm");
  EXPECT_TRUE(state.developerMode);
  // Nothing here asks for debugging: "-dest" alone raises the level to 2 and turns developer mode
  // on.
  EXPECT_EQ(state.debugLevel, 2);
  EXPECT_EQ(state.root, dest + "\\");
  EXPECT_EQ(state.userDir, dest + "\\user\\");
  EXPECT_EQ(state.barsDir, dest + "\\user\\bars\\");
  // The [_meta] section is kept in the package list too, so _meta and ed make 2.
  EXPECT_EQ(state.local.packages.size(), 2u);
  // The list joins both keys of [_meta], with the current sources before the previous ones.
  EXPECT_EQ(state.sources, (u::StringList{"s1", "s0"}));
  EXPECT_EQ(uini::winpath::Clean(state.localRepoPath), uini::winpath::Clean(path("tree/user/local.repo")));
}

TEST_F(StartUp, ProgramInAUserFolderWithoutLocalRepository) {
  // The folder name is matched without regard to case, so USER serves as the user folder and Host
  // becomes the root. A missing local.repo is no error: the lists stay empty, but the path is
  // still recorded.
  const std::string exe = path("Host/USER/qvpm.exe");
  const pkgman::State state = pkgman::Init({"qvpm", "-li"}, exe);
  EXPECT_FALSE(state.developerMode);
  EXPECT_EQ(uini::winpath::Clean(state.root), uini::winpath::Clean(path("Host")));
  EXPECT_TRUE(state.root.ends_with("\\"));
  EXPECT_TRUE(state.local.packages.empty());
  EXPECT_TRUE(state.sources.empty());
  EXPECT_EQ(state.local.path, state.localRepoPath);
}

// The level and developer mode live in the run's state; the console's level
// is not touched by reading the arguments.
TEST_F(StartUp, DebugLevelAndDeveloperModeComeFromTheArguments) {
  struct Case {
    u::StringList argv;
    int level;
  };
  const std::string exe = path("Host/user/qvpm.exe");
  const Case cases[] = {
      {{"qvpm", "-li"}, 0},
      {{"qvpm", "-li", "-debug"}, 3},
      {{"qvpm", "-i", "ed", "-dest", path("tree")}, 2},
      {{"qvpm", "-debug", "-li"}, 0},  // only a trailing "-debug" counts
  };
  for (const Case& c : cases) {
    const pkgman::State state = pkgman::InitPaths(c.argv, exe);
    EXPECT_EQ(state.debugLevel, c.level) << c.argv.back();
    EXPECT_EQ(state.developerMode, c.level > 0) << c.argv.back();
    EXPECT_EQ(pkgman::DebugLevelOf(c.argv), c.level);
    EXPECT_FALSE(u::Console().takesDebug());
  }
}

TEST_F(StartUp, ProgramOutsideAUserFolderEndsTheProcess) {
  // The program lies in "bin" and no "-dest" is given, so there is no root to work from. The empty
  // pattern accepts whatever is printed.
  EXPECT_EXIT(pkgman::Init({"qvpm", "-li"}, path("bin/qvpm")), ::testing::ExitedWithCode(1), "");
}

TEST_F(StartUp, InfoOnAMissingOrSubPackageEnds) {
  put(path("tree/user/main.repo"), "[tool]\nname = T\n[tool.help]\n");
  pkgman::State state = pkgman::Init({"qvpm", "-pi", "x", "-dest", path("tree")}, "/q");
  // Neither the bare part name "help" nor the full name "tool.help" is accepted, although the
  // catalogue has that section.
  EXPECT_EXIT(pkgman::PkgInfo(state, "help"), ::testing::ExitedWithCode(1), "");
  EXPECT_EXIT(pkgman::PkgInfo(state, "tool.help"), ::testing::ExitedWithCode(1), "");
}

}  // namespace

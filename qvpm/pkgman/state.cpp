#include "qvpm/pkgman/state.h"

#include <algorithm>

#include "common/text/case.h"
#include "qvpm/fileman/url_parts.h"
#include "qvpm/sysinfo/processes.h"
#include "qvpm/uini/fsys.h"
#include "qvpm/uini/winpath.h"

namespace pkgman {
namespace {

using uini::winpath::Join;

// Needs three entries, so {"-dest", "D:\V"} alone does not match, while {"qvpm", "-dest", "D:\V"}
// does.
bool hasDestination(const u::StringList& argv) { return argv.size() > 2 && argv[argv.size() - 2] == "-dest"; }

bool fileExists(const std::string& path) {
  uini::fsys::Kind kind = uini::fsys::Kind::Missing;
  return uini::fsys::Examine(path, kind) || kind != uini::fsys::Kind::Missing;
}

}  // namespace

int DebugLevelOf(const u::StringList& argv) {
  if (!argv.empty() && argv.back() == "-debug") {
    return 3;
  }
  return hasDestination(argv) ? 2 : 0;
}

State InitPaths(const u::StringList& argv, const std::string& exePath) {
  State state;
  state.exeDir = uini::winpath::Dir(uini::fsys::FromNativePath(exePath));
  state.debugLevel = DebugLevelOf(argv);
  state.developerMode = state.debugLevel > 0;
  if (hasDestination(argv)) {
    state.root = argv.back() + "\\";
    state.exeDir = state.root + "user\\";
  } else {
    if (text::LowerCaseUtf8(uini::winpath::Base(state.exeDir)) != "user") {
      u::Fatal("qvpm is not in \"user\" dir, exe path: " + state.exeDir);
    }
    state.root = uini::winpath::Dir(state.exeDir) + "\\";
  }
  state.userDir = state.root + "user\\";
  state.barsDir = state.root + "user\\bars\\";
  state.mainRepoPath = Join({state.exeDir, "main.repo"});
  state.localRepoPath = Join({state.exeDir, "local.repo"});
  return state;
}

void LoadLocal(State& state) {
  if (fileExists(state.localRepoPath)) {
    state.local = RepoLoad(state.localRepoPath);
    state.sources = fileman::UsableSources(state.local.GetSources());
  } else {
    state.local.path = state.localRepoPath;
  }
}

State Init(const u::StringList& argv, const std::string& exePath) {
  State state = InitPaths(argv, exePath);
  LoadLocal(state);
  return state;
}

std::string RunLockPath(const State& state) { return Join({state.userDir, "qvpm.lock"}); }

u::StringList WrittenFolders(const State& state) {
  u::StringList folders;
  for (const std::string& folder : {state.exeDir, state.root, state.userDir, state.barsDir}) {
    // Without "-dest", exeDir has no trailing backslash and userDir has one; cleaning gives both
    // the same spelling, so the shared folder is listed once.
    const std::string clean = uini::winpath::Clean(folder);
    if (std::find(folders.begin(), folders.end(), clean) == folders.end()) {
      folders.push_back(clean);
    }
  }
  return folders;
}

State Init(const u::StringList& argv) {
  std::string exePath;
  u::Check(sysinfo::OwnExecutablePath(exePath), "init: ");
  return Init(argv, exePath);
}

Repository& MainRepo(State& state) {
  if (!state.main) {
    state.main = RepoLoad(state.mainRepoPath);
  }
  return *state.main;
}

std::string CategoryBarPath(const State& state, const std::string& categoryId) {
  return Join({state.barsDir, categoryId + ".bar"});
}

std::string DefaultBarPath(const State& state) { return Join({state.root, "default.bar"}); }

}  // namespace pkgman

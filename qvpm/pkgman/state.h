// The package manager's start-up state: the host's folders, the two
// repositories and the source list. Every action works on it.
#pragma once
#include <optional>
#include <string>

#include "qvpm/pkgman/repo.h"
#include "qvpm/u/utils.h"

namespace pkgman {

struct State {
  std::string exeDir;              // where qvpm and its repositories live (root + "user\" with -dest)
  std::string root;                // the host's folder with a trailing backslash
  std::string userDir;             // root + "user\"
  std::string barsDir;             // root + "user\bars\"
  std::string mainRepoPath;        // exeDir + "main.repo"
  std::string localRepoPath;       // exeDir + "local.repo"
  Repository local;                // loaded at start-up; empty when the file does not exist
  std::optional<Repository> main;  // loaded by the actions that need the catalogue
  u::StringList sources;           // shared with downloads, which reorder it
  bool developerMode = false;
  int debugLevel = 0;  // of the lines u::Debug writes: 2 in developer mode, 3 with a trailing "-debug"
};

// The debug level the arguments ask for: 3 for a trailing "-debug", 2 with
// "-dest <dir>" (developer mode), else 0.
int DebugLevelOf(const u::StringList& argv);

// Sets the state up from the arguments and the running program's path (in the
// platform's form). "-dest <dir>" as the last two arguments makes <dir> the root;
// developer mode and the debug level come from DebugLevelOf. Otherwise the program
// must live in a folder named "user" (any case) below the root, or the process
// ends with "qvpm is not in "user" dir, exe path: <dir>".
State Init(const u::StringList& argv, const std::string& exePath);

// Init in two steps, for a caller that must act between them (take the run's
// lock before the local repository is read): the folders and paths, then the
// local repository and the source list.
State InitPaths(const u::StringList& argv, const std::string& exePath);
void LoadLocal(State& state);

// The file whose lock allows one run at a time on the tree: in the user folder.
std::string RunLockPath(const State& state);

// The folders the package manager writes INI and repository files into.
u::StringList WrittenFolders(const State& state);

// The same with the running program's own path; a failure to find it ends the
// process through Check("init: ").
State Init(const u::StringList& argv);

// The main repository, loaded on first use (RepoLoad: fatal when missing).
Repository& MainRepo(State& state);

// Bar files: the category's bar in the bars folder, and the default bar.
std::string CategoryBarPath(const State& state, const std::string& categoryId);
std::string DefaultBarPath(const State& state);

}  // namespace pkgman

#include "qvpm/pkgman/hooks.h"

#include "qvpm/pkgman/repo.h"
#include "qvpm/uini/winpath.h"

namespace pkgman {
namespace {

// The bound on lines keeps a damaged repository value from running for ever.
constexpr size_t kMaxHookLines = 10000;

// False when the run must stop (the program file is missing).
bool runLine(const std::string& dir, const std::string& text, const std::string& line, bool interactive, bool detached,
             CommandSystem& system) {
  u::StringList words = u::QuotedSplit(line);
  if (words.empty() || words.front().empty()) {
    return true;  // an empty line runs nothing
  }
  std::string program = system.searchProgram(words.front());
  if (program.empty()) {
    program = uini::winpath::Join({dir, words.front()});
  }
  if (!system.exists(program)) {
    u::WriteOut("Error: ExecCommand: file not fount: " + program + "\n");
    return false;
  }
  words.erase(words.begin());
  if (u::Error e = system.start(program, words, interactive, detached)) {
    u::WriteErr("Не удалось запустить комманду: " + text + " " + e.text() + "\n");
  }
  return true;
}

void runHookOfAll(const std::string& localRepoPath, const std::string& root, const std::string& key) {
  // Works on what the file holds, so changes made to a repository in memory and not yet written
  // have no effect here.
  const Repository local = RepoLoad(localRepoPath);
  for (const auto& [id, p] : local.packages) {
    ExecCmdForKey(*p, root, key);
  }
}

}  // namespace

void ExecCommand(const std::string& dir, const std::string& text, bool interactive, bool detached,
                 CommandSystem& system) {
  u::Debug("exec_command", dir, text);
  // Read before the switch, so the caller's directory can be restored even after a line that stops
  // the loop. A failed switch returns early, as nothing has changed by then.
  const std::string previous = system.currentDir();
  if (u::Error e = system.changeDir(dir)) {
    u::WriteErr(e.text() + "\n");
    return;
  }
  const u::StringList lines = u::Split(text, "\n");
  for (size_t i = 0; i < lines.size() && i < kMaxHookLines; ++i) {
    u::Debug("exec_command line", i, ":", lines[i]);
    if (!runLine(dir, text, lines[i], interactive, detached, system)) {
      break;
    }
  }
  (void)system.changeDir(previous);
}

void ExecCmdForKey(const Package& p, const std::string& root, const std::string& key, CommandSystem& system) {
  const auto it = p.extra.find(key);
  if (it != p.extra.end()) {
    ExecCommand(p.GetAbsPath(root), std::string(it->second), true, false, system);
  }
}

void DoRegisterAll(const std::string& localRepoPath, const std::string& root) {
  runHookOfAll(localRepoPath, root, "exec_on_register");
}

void DoUnregisterAll(const std::string& localRepoPath, const std::string& root) {
  runHookOfAll(localRepoPath, root, "exec_on_unregister");
}

}  // namespace pkgman

// Hook commands of packages: command lines run at fixed moments of a package's
// life, one program per line, with the package's folder as working directory.
#pragma once
#include <string>

#include "qvpm/pkgman/package.h"
#include "qvpm/u/errors.h"
#include "qvpm/u/utils.h"

namespace pkgman {

// The system calls behind hook commands; tests pass a fake.
class CommandSystem {
 public:
  virtual ~CommandSystem() = default;
  // The program found through the system's program search, or "".
  virtual std::string searchProgram(const std::string& word) = 0;
  virtual bool exists(const std::string& path) = 0;
  virtual std::string currentDir() = 0;
  virtual u::Error changeDir(const std::string& dir) = 0;
  // Interactive: the program shares our standard streams, otherwise they are
  // the null device. Detached: not waited for. A program that ran and ended
  // with any status is no error.
  virtual u::Error start(const std::string& program, const u::StringList& args, bool interactive, bool detached) = 0;
};

CommandSystem& SystemCommands();

// Runs every line of `text` in `dir`. A program that does not exist prints
// "Error: ExecCommand: file not fount: <path>" and stops the remaining lines; a
// start failure prints "Не удалось запустить комманду: <text> <error>" on the
// error stream and the next line runs. Lines without words run nothing.
void ExecCommand(const std::string& dir, const std::string& text, bool interactive, bool detached,
                 CommandSystem& system = SystemCommands());

// The hook of `key`, when the package has that key: in its folder, interactive, waiting.
void ExecCmdForKey(const Package& p, const std::string& root, const std::string& key,
                   CommandSystem& system = SystemCommands());

// The actions "register" and "unregister": the hook of every top-level package
// of the local repository file, loaded afresh (a missing file is fatal).
void DoRegisterAll(const std::string& localRepoPath, const std::string& root);
void DoUnregisterAll(const std::string& localRepoPath, const std::string& root);

}  // namespace pkgman

// The table of actions of the package manager's command line.
#pragma once
#include <string>
#include <string_view>

#include "qvpm/pkgman/state.h"
#include "qvpm/u/utils.h"

namespace qvpm {

// What an action gets from the command line.
struct Invocation {
  const u::StringList& argv;
  std::string firstOperand;
  u::StringList nameList;
};

struct Action {
  const char* word;      // argument 1, compared exactly
  bool operandRequired;  // at least one operand must follow
  void (*run)(const Invocation&);
};

// The action for an action word, or null.
const Action* FindAction(std::string_view word);

// Repository start-up: paths, "-dest", the local repository and the source list.
// Developer mode (State::developerMode) is on with "-dest" or a trailing "-debug".
// The tree's lock is taken before the local repository is read (`lockAttempts`
// tries, see GuardRun), and leftover temporary files are removed.
void StartUp(const Invocation& call, int lockAttempts = 1);

// The process-wide start-up state that every action works on (set by StartUp).
pkgman::State& AppState();

// The three-stage self-update; runs before repository start-up.
void RunSelfUpdate(const Invocation& call);

}  // namespace qvpm

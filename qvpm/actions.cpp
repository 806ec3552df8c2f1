#include "qvpm/actions.h"

#include <array>

#include "qvpm/pkgman/hooks.h"
#include "qvpm/pkgman/install.h"
#include "qvpm/pkgman/listing.h"
#include "qvpm/pkgman/proxy_setting.h"
#include "qvpm/pkgman/register.h"
#include "qvpm/pkgman/remove.h"
#include "qvpm/pkgman/selfupdate.h"
#include "qvpm/pkgman/state.h"
#include "qvpm/pkgman/update.h"
#include "qvpm/run_guard.h"
#include "qvpm/sysinfo/messagebox.h"
#include "qvpm/sysinfo/processes.h"
#include "qvpm/u/errors.h"
#include "qvpm/vxutils/convname.h"

namespace qvpm {

namespace {

constexpr int kCleanLockAttempts = 20;

// The run's deferred host actions, done at the end of the actions that queue them.
pkgman::DeferredService& deferredActions() {
  // Built on first use and kept until the process ends, so each Services object made during a run
  // queues into the same place.
  static pkgman::DeferredService service;
  return service;
}

pkgman::Services services() { return pkgman::SystemServices(AppState(), deferredActions()); }

std::string ownExecutable() {
  std::string path;
  u::Check(sysinfo::OwnExecutablePath(path), "init: ");
  return path;
}

// RunSelfUpdate calls this directly and RepoUpdate receives it as a callback, so both routes begin
// a self-update in the same way.
void firstStage() { pkgman::FirstStageSU(AppState(), ownExecutable(), vxutils::SystemRunner()); }

void actionInstall(const Invocation& call) {
  pkgman::Services sv = services();
  pkgman::InstallBatch(sv, call.nameList);
}

void actionRemove(const Invocation& call) {
  pkgman::Services sv = services();
  pkgman::RemoveBatch(sv, call.nameList);
}

void actionUpdate(const Invocation& call) {
  pkgman::Services sv = services();
  // Only argument 2 is compared: "-u --dumpini" sets the flag, "-u -debug --dumpini" does not.
  // Since the option begins with a dash, firstOperand is empty whenever the flag is set.
  const bool dumpini = call.argv.size() > 2 && call.argv[2] == "--dumpini";
  pkgman::RepoUpdate(sv, call.firstOperand, dumpini, firstStage);
}

void actionRegister(const Invocation&) { pkgman::DoRegisterAll(AppState().localRepoPath, AppState().root); }
void actionUnregister(const Invocation&) { pkgman::DoUnregisterAll(AppState().localRepoPath, AppState().root); }

void actionAssocEnter(const Invocation& call) {
  pkgman::Services sv = services();
  pkgman::ModifyPkg(sv, call.firstOperand, 0);
}

void actionUnassocEnter(const Invocation& call) {
  pkgman::Services sv = services();
  pkgman::ModifyPkg(sv, call.firstOperand, 1);
}

// The first flag is true for the repository's list and false for the installed packages; the
// second selects the short form. Without a filter on the command line, firstOperand is empty.
void actionList(const Invocation& call) { pkgman::ListPkgs(AppState(), true, false, call.firstOperand); }
void actionListInstalled(const Invocation& call) { pkgman::ListPkgs(AppState(), false, false, call.firstOperand); }
void actionListShort(const Invocation& call) { pkgman::ListPkgs(AppState(), false, true, call.firstOperand); }
void actionPackageInfo(const Invocation& call) { pkgman::PkgInfo(AppState(), call.firstOperand); }
void actionConvname(const Invocation& call) { vxutils::Convname(call.firstOperand); }

void actionMessageBox(const Invocation& call) { sysinfo::MessageBoxOkOrExit("Внимание", call.firstOperand); }

constexpr char kInstall[] = "-i";
constexpr char kRemove[] = "-r";
constexpr char kUpdate[] = "-u";
constexpr char kList[] = "-l";
constexpr char kListInstalled[] = "-li";
constexpr char kListShort[] = "-lis";
constexpr char kPackageInfo[] = "-pi";
constexpr char kRegister[] = "register";
constexpr char kUnregister[] = "unregister";
constexpr char kAssocEnter[] = "assoc_enter";
constexpr char kUnassocEnter[] = "unassoc_enter";
constexpr char kConvname[] = "convname";

constexpr std::array kActions = {
    Action{kInstall, true, actionInstall},
    Action{kRemove, true, actionRemove},
    Action{kUpdate, false, actionUpdate},
    Action{kList, false, actionList},
    Action{kListInstalled, false, actionListInstalled},
    Action{kListShort, false, actionListShort},
    Action{kPackageInfo, false, actionPackageInfo},
    Action{kRegister, false, actionRegister},
    Action{kUnregister, false, actionUnregister},
    Action{kAssocEnter, true, actionAssocEnter},
    Action{kUnassocEnter, true, actionUnassocEnter},
    Action{kConvname, true, actionConvname},
    Action{"messagebox", true, actionMessageBox},
};

}  // namespace

// The whole word has to match, so "-li" is never taken for "-l". The result points into the
// constant table and stays valid for the whole run.
const Action* FindAction(std::string_view word) {
  for (const Action& action : kActions) {
    if (word == action.word) {
      return &action;
    }
  }
  return nullptr;
}

pkgman::State& AppState() {
  // Never destroyed: the state holds only memory, and taking a catalogue of
  // tens of thousands of packages apart at exit cost a listing a tenth of its
  // time. The process gives it all back at once.
  static pkgman::State& state = *new pkgman::State;
  return state;
}

void StartUp(const Invocation& call, int lockAttempts) {
  pkgman::State& state = AppState();
  state = pkgman::InitPaths(call.argv, ownExecutable());
  GuardRun(state, lockAttempts);
  RemoveLeftovers(state);
  pkgman::LoadLocal(state);
  pkgman::ApplyProxySetting(state.local);
}

void RunSelfUpdate(const Invocation& call) {
  const std::string own = ownExecutable();
  // The second stage returns before StartUp, so it neither takes the tree's lock nor loads the
  // local repository.
  if (pkgman::RunsFromSideDir(own)) {
    pkgman::SecondStageSU(call.argv, own, vxutils::SystemRunner());
    return;
  }
  // The third stage may start while the first one is still ending and holds
  // the tree's lock: it waits for it a few seconds.
  const bool clean = call.argv.size() > 2 && call.argv[2] == "clean";
  // Only the "clean" stage gets repeated tries at the lock; an ordinary self-update gets one.
  StartUp(call, clean ? kCleanLockAttempts : 1);
  pkgman::MainRepo(AppState());
  if (clean) {
    pkgman::ThridStageSU(AppState());
    return;
  }
  firstStage();
}

}  // namespace qvpm

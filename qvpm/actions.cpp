#include "qvpm/actions.h"

#include <array>

#include "qvpm/pkgman/listing.h"
#include "qvpm/pkgman/state.h"
#include "qvpm/sysinfo/messagebox.h"
#include "qvpm/u/errors.h"
#include "qvpm/vxutils/convname.h"

namespace qvpm {

bool DeveloperMode = false;

namespace {

// Until the package subsystems are built, their actions end with an error naming them.
[[noreturn]] void notBuilt(std::string_view word) {
  u::Fatal("action \"" + std::string(word) + "\" is not available in this build");
}

void actionList(const Invocation& call) { pkgman::ListPkgs(AppState(), true, false, call.firstOperand); }
void actionListInstalled(const Invocation& call) { pkgman::ListPkgs(AppState(), false, false, call.firstOperand); }
void actionListShort(const Invocation& call) { pkgman::ListPkgs(AppState(), false, true, call.firstOperand); }
void actionPackageInfo(const Invocation& call) { pkgman::PkgInfo(AppState(), call.firstOperand); }
void actionConvname(const Invocation& call) { vxutils::Convname(call.firstOperand); }

void actionMessageBox(const Invocation& call) {
  sysinfo::MessageBoxOkOrExit("Внимание", call.firstOperand);
}

template <const char* Word>
void pending(const Invocation&) {
  notBuilt(Word);
}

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
    Action{kInstall, true, pending<kInstall>},
    Action{kRemove, true, pending<kRemove>},
    Action{kUpdate, false, pending<kUpdate>},
    Action{kList, false, actionList},
    Action{kListInstalled, false, actionListInstalled},
    Action{kListShort, false, actionListShort},
    Action{kPackageInfo, false, actionPackageInfo},
    Action{kRegister, false, pending<kRegister>},
    Action{kUnregister, false, pending<kUnregister>},
    Action{kAssocEnter, true, pending<kAssocEnter>},
    Action{kUnassocEnter, true, pending<kUnassocEnter>},
    Action{kConvname, true, actionConvname},
    Action{"messagebox", true, actionMessageBox},
};

}  // namespace

const Action* FindAction(std::string_view word) {
  for (const Action& action : kActions) {
    if (word == action.word) {
      return &action;
    }
  }
  return nullptr;
}

pkgman::State& AppState() {
  static pkgman::State state;
  return state;
}

void StartUp(const Invocation& call) {
  pkgman::State& state = AppState();
  state = pkgman::Init(call.argv);
  // A trailing "-debug" turned developer mode on before start-up; "-dest" turns it on here.
  state.developerMode = state.developerMode || DeveloperMode;
  DeveloperMode = state.developerMode;
}

void RunSelfUpdate(const Invocation&) {
  notBuilt("selfupdate");
}

}  // namespace qvpm

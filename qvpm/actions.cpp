#include "qvpm/actions.h"

#include <array>

#include "qvpm/sysinfo/messagebox.h"
#include "qvpm/u/errors.h"

namespace qvpm {

bool DeveloperMode = false;

namespace {

// Until the package subsystems are built, their actions end with an error naming them.
[[noreturn]] void notBuilt(std::string_view word) {
  u::Fatal("action \"" + std::string(word) + "\" is not available in this build");
}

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
    Action{kList, false, pending<kList>},
    Action{kListInstalled, false, pending<kListInstalled>},
    Action{kListShort, false, pending<kListShort>},
    Action{kPackageInfo, false, pending<kPackageInfo>},
    Action{kRegister, false, pending<kRegister>},
    Action{kUnregister, false, pending<kUnregister>},
    Action{kAssocEnter, true, pending<kAssocEnter>},
    Action{kUnassocEnter, true, pending<kUnassocEnter>},
    Action{kConvname, true, pending<kConvname>},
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

void StartUp(const Invocation&) {
  // The repository start-up joins here once the package subsystem is built.
}

void RunSelfUpdate(const Invocation&) {
  notBuilt("selfupdate");
}

}  // namespace qvpm

#include "qvpm/cli.h"

#include <cstdlib>

#include "qvpm/actions.h"
#include "qvpm/pkgman/state.h"
#include "qvpm/replace_u16.h"
#include "qvpm/run_guard.h"
#include "qvpm/sysinfo/processes.h"
#include "qvpm/u/errors.h"
#include "qvpm/u/quit.h"

namespace qvpm {
namespace {

bool beginsWithDash(std::string_view s) { return !s.empty() && s.front() == '-'; }

// Another process running this very executable means another instance.
bool anotherInstanceRuns() {
  std::string own;
  // If the program's own path cannot be found, the answer is yes, so Main refuses to go on.
  if (sysinfo::OwnExecutablePath(own)) {
    return true;
  }
  // This process is in the list too, hence more than one.
  return sysinfo::FindProcessByExePath(own).size() > 1;
}

}  // namespace

std::string FirstOperand(const u::StringList& argv) {
  if (argv.size() < 3 || beginsWithDash(argv[2])) {
    return {};
  }
  return argv[2];
}

u::StringList NameList(const u::StringList& argv) {
  if (argv.size() < 3 || beginsWithDash(argv[2])) {
    return {};
  }
  size_t end = argv.size();
  // With "-i a b -dest dir" the walk back stops at "-dest" and leaves a and b. An earlier dash
  // argument stays in the list: "-i a -x b -debug" gives a, -x and b.
  for (size_t i = argv.size(); i-- > 2;) {
    if (beginsWithDash(argv[i])) {
      end = i;
      break;
    }
  }
  return u::StringList(argv.begin() + 2, argv.begin() + static_cast<std::ptrdiff_t>(end));
}

std::string UsageText() {
  std::string usage = "\nqvpm - менеджер пакетов для Varnix - Quenvale " + std::string(kVersionText) + "\n\n";
  usage +=
      "qvpm -u - обновить репозиторий\n"
      "qvpm -i <pkg> - установить пакет\n"
      "qvpm -pi <pkg> - расширенная информация о пакете\n"
      "qvpm -r <pkg> - удалить пакет\n"
      "qvpm -l [filter] - список пакетов в репозитории\n"
      "qvpm -li [filter] - список установленных пакетов\n"
      "qvpm -lis [filter] - краткий список установленных пакетов\n";
  return usage;
}

void test_args(const u::StringList& argv, size_t n) {
  if (argv.size() < n) {
    u::WriteOut(UsageText());
    u::Quit(1);
  }
}

int Main(const u::StringList& argv) {
  test_args(argv, 2);
  if (argv[1] == "replace-u16") {
    ActionReplace(u::StringList(argv.begin() + 2, argv.end()));
    return 0;
  }
  if (anotherInstanceRuns()) {
    u::WriteOut(kAnotherInstanceText);
    return 1;
  }
  // The run's state carries the same level (InitPaths); the console is given it
  // here, before any action or the self-update's later stages write a line.
  (void)u::SetConsoleDebugLevel(pkgman::DebugLevelOf(argv));
  const Invocation call{argv, FirstOperand(argv), NameList(argv)};
  if (argv[1] == "selfupdate") {
    RunSelfUpdate(call);
    return 0;
  }
  // The operand check comes before start-up so that a bare "-i" only shows the usage.
  const Action* action = FindAction(argv[1]);
  if (action && action->operandRequired) {
    test_args(argv, 3);
  }
  StartUp(call);
  if (!action) {
    u::WriteErr("Неизвестное действие:  " + argv[1] + "\n");
    u::WriteOut(UsageText());
    return 0;
  }
  action->run(call);
  return 0;
}

}  // namespace qvpm

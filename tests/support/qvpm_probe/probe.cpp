// qvpm_probe kill EXE-PATH APP-NAME [--no-confirm]
//   closes every process running EXE-PATH as the package manager does and
//   prints "terminated: 1" or "terminated: 0"; its boxes and fatal lines are the real ones.
#include <string>

#include "qvpm/sysinfo/processes.h"
#include "qvpm/u/utils.h"

namespace {

int run(const u::StringList& args) {
  if (args.size() < 4 || args[1] != "kill") {
    u::WriteErr("usage: qvpm_probe kill EXE-PATH APP-NAME [--no-confirm]\n");
    return 2;
  }
  sysinfo::ConfirmTerminate = !(args.size() > 4 && args[4] == "--no-confirm");
  const bool terminated = sysinfo::FindAndTerminateByExe(args[2], args[3]);
  u::WriteOut(std::string("terminated: ") + (terminated ? "1" : "0") + "\n");
  return 0;
}

}  // namespace

#ifdef _WIN32
#include "common/win32/wide.h"
int wmain(int argc, wchar_t** argv) {
  u::StringList args;
  for (int i = 0; i < argc; ++i) {
    args.push_back(win32::Narrow(argv[i]));
  }
  return run(args);
}
#else
int main(int argc, char** argv) { return run(u::StringList(argv, argv + argc)); }
#endif

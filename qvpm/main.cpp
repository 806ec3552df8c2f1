// qvpm: the package manager's entry; everything else lives in its libraries.
#include "qvpm/cli.h"

#ifdef _WIN32
#include "common/win32/wide.h"

int wmain(int argc, wchar_t** argv) {
  u::StringList args;
  for (int i = 0; i < argc; ++i) {
    args.push_back(win32::Narrow(argv[i]));
  }
  return qvpm::Main(args);
}
#else
int main(int argc, char** argv) { return qvpm::Main(u::StringList(argv, argv + argc)); }
#endif

// Keyloom: prints the sections, keys or a value of an INI file; the outcome is the exit code.
#include <cstdio>
#include <string>
#include <vector>

#include "keyloom/arguments.h"
#include "keyloom/query.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::string program = keyloom::ProgramName(argc > 0 ? argv[0] : "Keyloom");
  std::string out;
  int code = keyloom::RunQuery(keyloom::ParseArguments(args), program, out);
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
  return code;
}

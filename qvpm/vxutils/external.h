// Programs the package manager starts: RAVLIN with a function text (waited
// for), and programs left running at the end of a command.
#pragma once
#include <string>

#include "qvpm/u/errors.h"
#include "qvpm/u/utils.h"

namespace vxutils {

// The system calls behind program starts; tests pass a fake. Programs get the
// null device as standard input, output and error. Arguments are placed on a
// Windows command line by the usual quoting rules.
class ProcessRunner {
 public:
  virtual ~ProcessRunner() = default;
  // Starts the program and waits; exitCode is its exit status.
  virtual u::Error runAndWait(const std::string& program, const u::StringList& args, int& exitCode) = 0;
  // Starts the program and returns at once, keeping no handle.
  virtual u::Error startDetached(const std::string& program, const u::StringList& args) = 0;
};

ProcessRunner& SystemRunner();

// root + "user\soft\RAVLIN\RAVLIN.exe".
std::string RavlinPath(const std::string& root);

// Runs RAVLIN with "/ef" and the macro and waits. A start failure or a non-zero
// exit is the warning "не удалось запустить ravlin: <reason>"; nothing else.
void ravlin(const std::string& root, const std::string& macro, ProcessRunner& runner = SystemRunner());

// Starts the program with one empty argument and returns the start error.
u::Error StartProcess(const std::string& path, ProcessRunner& runner = SystemRunner());

// One argument quoted for a Windows command line (blanks, tabs and quotes
// inside make it quoted; backslashes before a quote are doubled).
std::string QuoteWindowsArg(const std::string& arg);

}  // namespace vxutils

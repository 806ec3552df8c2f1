/*
 * Builds the RAVLIN call and the Windows argument quoting, while a ProcessRunner passed in does
 * the actual starting.
 */
#include "qvpm/vxutils/external.h"

#include "qvpm/uini/winpath.h"

namespace vxutils {

std::string RavlinPath(const std::string& root) {
  return uini::winpath::Join({root, "user\\soft\\RAVLIN\\RAVLIN.exe"});
}

void ravlin(const std::string& root, const std::string& macro, ProcessRunner& runner) {
  u::Debug("ravlin:", macro);
  int exitCode = 0;
  u::Error error = runner.runAndWait(RavlinPath(root), {"/ef", macro}, exitCode);
  // The exit code matters only after a successful start, so a start error keeps its own reason.
  if (!error && exitCode != 0) {
    error = u::Error("exit status " + std::to_string(exitCode));
  }
  u::Warn(error, "не удалось запустить ravlin:");
}

u::Error StartProcess(const std::string& path, ProcessRunner& runner) { return runner.startDetached(path, {""}); }

std::string QuoteWindowsArg(const std::string& arg) {
  if (arg.empty()) {
    return "\"\"";
  }
  if (arg.find_first_of(" \t\"") == std::string::npos) {
    return arg;
  }
  std::string quoted = "\"";
  size_t backslashes = 0;
  // Backslashes are held back until the next character shows whether they precede a quote.
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled and the quote escaped; others stay.
    quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, '\\');
  quoted += '"';
  return quoted;
}

}  // namespace vxutils

/*
 * Starts programs with CreateProcess semantics: one command line is built from separately quoted
 * arguments, and the caller of start owns the two handles it gets back. The waiting method keeps
 * them until the exit code is read, the detached one closes them at once.
 */
#include "common/win32/process_start.h"
#include "common/win32/wide.h"
#include "qvpm/vxutils/external.h"

namespace vxutils {
namespace {

// Reads the thread's last error, so it must run before another system call replaces that value.
u::Error lastError(const std::string& what) { return u::Error(what + ": " + win32::ErrorText(GetLastError())); }

// The program with the null device as its standard streams and no other handle of ours.
u::Error start(const std::string& program, const u::StringList& args, PROCESS_INFORMATION& info) {
  // The program comes first because a started program expects its own name as argument zero.
  std::string commandLine = QuoteWindowsArg(program);
  for (const std::string& arg : args) {
    commandLine += " " + QuoteWindowsArg(arg);
  }
  win32::UniqueHandle nul(win32::OpenNullDevice());
  std::wstring wideLine = win32::Widen(commandLine);
  if (!win32::CreateProcessWithStdHandles(win32::Widen(program), wideLine, nul.get(), nul.get(), nul.get(), info)) {
    return lastError("start " + program);
  }
  return {};
}

class Win32Runner final : public ProcessRunner {
 public:
  u::Error runAndWait(const std::string& program, const u::StringList& args, int& exitCode) override {
    PROCESS_INFORMATION info{};
    if (u::Error e = start(program, args, info)) {
      return e;
    }
    win32::UniqueHandle process(info.hProcess);
    win32::UniqueHandle thread(info.hThread);
    WaitForSingleObject(process.get(), INFINITE);
    DWORD code = 0;
    if (!GetExitCodeProcess(process.get(), &code)) {
      return lastError("exit code");
    }
    // Codes above 0x7FFFFFFF turn negative, so 0xC0000005 becomes -1073741819 and still counts as
    // non-zero.
    exitCode = static_cast<int>(code);
    return {};
  }

  u::Error startDetached(const std::string& program, const u::StringList& args) override {
    PROCESS_INFORMATION info{};
    if (u::Error e = start(program, args, info)) {
      return e;
    }
    // Closing the handles does not end the program; it only gives up our references to it.
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return {};
  }
};

}  // namespace

ProcessRunner& SystemRunner() {
  static Win32Runner runner;
  return runner;
}

}  // namespace vxutils

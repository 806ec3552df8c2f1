#include "common/win32/wide.h"
#include "qvpm/vxutils/external.h"

namespace vxutils {
namespace {

u::Error lastError(const std::string& what) { return u::Error(what + ": " + win32::ErrorText(GetLastError())); }

// The program with the null device as its standard streams.
u::Error start(const std::string& program, const u::StringList& args, PROCESS_INFORMATION& info) {
  std::string commandLine = QuoteWindowsArg(program);
  for (const std::string& arg : args) {
    commandLine += " " + QuoteWindowsArg(arg);
  }
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  win32::UniqueHandle nul(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      &inherit, OPEN_EXISTING, 0, nullptr));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = startup.hStdOutput = startup.hStdError = nul.get();
  std::wstring wideLine = win32::Widen(commandLine);
  if (!CreateProcessW(win32::Widen(program).c_str(), wideLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &info)) {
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
    exitCode = static_cast<int>(code);
    return {};
  }

  u::Error startDetached(const std::string& program, const u::StringList& args) override {
    PROCESS_INFORMATION info{};
    if (u::Error e = start(program, args, info)) {
      return e;
    }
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

#include <windows.h>

#include <vector>

#include "common/win32/wide.h"
#include "qvpm/pkgman/hooks.h"
#include "qvpm/vxutils/external.h"

namespace pkgman {
namespace {

std::wstring commandLine(const std::string& program, const u::StringList& args) {
  std::string line = vxutils::QuoteWindowsArg(program);
  for (const std::string& arg : args) {
    line += " " + vxutils::QuoteWindowsArg(arg);
  }
  return win32::Widen(line);
}

// The null device, inheritable, for a program that must not share our console streams.
HANDLE openNull(bool write) {
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  return CreateFileW(L"NUL", write ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                     OPEN_EXISTING, 0, nullptr);
}

class Win32Commands final : public CommandSystem {
 public:
  std::string searchProgram(const std::string& word) override {
    std::vector<wchar_t> buffer(32768);
    const DWORD n = SearchPathW(nullptr, win32::Widen(word).c_str(), L".exe", static_cast<DWORD>(buffer.size()),
                                buffer.data(), nullptr);
    if (n == 0 || n >= buffer.size()) {
      return {};
    }
    return win32::Narrow(std::wstring(buffer.data(), n));
  }

  bool exists(const std::string& path) override {
    return GetFileAttributesW(win32::Widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  std::string currentDir() override {
    std::vector<wchar_t> buffer(32768);
    const DWORD n = GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
    return n ? win32::Narrow(std::wstring(buffer.data(), n)) : std::string();
  }

  u::Error changeDir(const std::string& dir) override {
    if (!SetCurrentDirectoryW(win32::Widen(dir).c_str())) {
      return u::Error("chdir " + dir + ": " + win32::ErrorText(GetLastError()));
    }
    return {};
  }

  u::Error start(const std::string& program, const u::StringList& args, bool interactive, bool detached) override {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    HANDLE nullIn = interactive ? nullptr : openNull(false);
    HANDLE nullOut = interactive ? nullptr : openNull(true);
    if (!interactive) {
      startup.dwFlags = STARTF_USESTDHANDLES;
      startup.hStdInput = nullIn;
      startup.hStdOutput = nullOut;
      startup.hStdError = nullOut;
    }
    std::wstring line = commandLine(program, args);
    PROCESS_INFORMATION info{};
    const BOOL ok = CreateProcessW(win32::Widen(program).c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                   nullptr, &startup, &info);
    const DWORD error = GetLastError();
    for (HANDLE h : {nullIn, nullOut}) {
      if (h && h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
      }
    }
    if (!ok) {
      return u::Error(win32::ErrorText(error));
    }
    if (!detached) {
      WaitForSingleObject(info.hProcess, INFINITE);
    }
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return {};
  }
};

}  // namespace

CommandSystem& SystemCommands() {
  static Win32Commands commands;
  return commands;
}

}  // namespace pkgman

/*
 * Carries out hook commands with Win32 calls. Text is widened on its way into the system and
 * narrowed on its way back, so callers deal in narrow strings alone. A start builds one command
 * line, chooses the standard streams, creates the process and waits for it unless it is detached.
 */
#include <windows.h>

#include <vector>

#include "common/win32/process_start.h"
#include "common/win32/wide.h"
#include "qvpm/pkgman/hooks.h"
#include "qvpm/vxutils/external.h"

namespace pkgman {
namespace {

// Windows hands a program a single string and not a list, so each word is quoted separately, the
// program included; an argument "a b" then arrives as one word.
std::wstring commandLine(const std::string& program, const u::StringList& args) {
  std::string line = vxutils::QuoteWindowsArg(program);
  for (const std::string& arg : args) {
    line += " " + vxutils::QuoteWindowsArg(arg);
  }
  return win32::Widen(line);
}

class Win32Commands final : public CommandSystem {
 public:
  std::string searchProgram(const std::string& word) override {
    std::vector<wchar_t> buffer(32768);
    // The extension is added just to a word that has none: "tool" finds tool.exe, while "tool.cmd"
    // is searched for as it stands.
    const DWORD n = SearchPathW(nullptr, win32::Widen(word).c_str(), L".exe", static_cast<DWORD>(buffer.size()),
                                buffer.data(), nullptr);
    // Zero means not found. If the buffer is too small, the call returns the size it needs, so a
    // count at or above the buffer's size is no result either.
    if (n == 0 || n >= buffer.size()) {
      return {};
    }
    return win32::Narrow(std::wstring(buffer.data(), n));
  }

  bool exists(const std::string& path) override {
    // A folder has attributes too, so it counts as existing.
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
    // Interactive programs share our standard streams; the others get the null
    // device. Neither inherits any other handle of ours.
    win32::UniqueHandle nul(interactive ? nullptr : win32::OpenNullDevice());
    HANDLE in = interactive ? GetStdHandle(STD_INPUT_HANDLE) : nul.get();
    HANDLE out = interactive ? GetStdHandle(STD_OUTPUT_HANDLE) : nul.get();
    HANDLE err = interactive ? GetStdHandle(STD_ERROR_HANDLE) : nul.get();
    std::wstring line = commandLine(program, args);
    PROCESS_INFORMATION info{};
    const BOOL ok = win32::CreateProcessWithStdHandles(win32::Widen(program), line, in, out, err, info);
    // Read straight after the call, because later system calls may overwrite the thread's last
    // error.
    const DWORD error = GetLastError();
    if (!ok) {
      return u::Error(win32::ErrorText(error));
    }
    if (!detached) {
      WaitForSingleObject(info.hProcess, INFINITE);
    }
    // Closing the handles does not end the process, so a detached program goes on running.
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

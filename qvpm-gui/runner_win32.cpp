#include "qvpm-gui/runner_win32.h"

#include <atomic>
#include <memory>
#include <thread>

#include "common/win32/wide.h"

namespace qvgui {
namespace {

std::atomic<bool> running{false};

struct Run {
  HWND window = nullptr;
  HANDLE process = nullptr;
  HANDLE output = nullptr;  // read end of the pipe
};

void appendQuoted(std::wstring& line, const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) {
    line += arg;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

// The reader: everything qvpm writes, then its exit status. It owns the run's handles.
void readAll(Run run) {
  char buffer[8192];
  DWORD got = 0;
  while (ReadFile(run.output, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    auto piece = std::make_unique<std::string>(buffer, got);
    if (PostMessageW(run.window, kOutputMessage, 0, reinterpret_cast<LPARAM>(piece.get()))) {
      piece.release();
    }
  }
  WaitForSingleObject(run.process, INFINITE);  // the pipe closed: qvpm has ended or is ending
  DWORD status = 1;
  GetExitCodeProcess(run.process, &status);
  CloseHandle(run.output);
  CloseHandle(run.process);
  running = false;
  PostMessageW(run.window, kDoneMessage, status, 0);
}

}  // namespace

std::wstring CommandLine(const std::wstring& program, const std::vector<std::string>& args) {
  std::wstring line;
  appendQuoted(line, program);
  for (const std::string& arg : args) {
    line += L' ';
    appendQuoted(line, win32::Widen(arg));
  }
  return line;
}

bool QvpmRunning() { return running; }

std::string StartQvpm(HWND window, const std::wstring& program, const std::vector<std::string>& args) {
  if (GetFileAttributesW(program.c_str()) == INVALID_FILE_ATTRIBUTES) {
    return "файл не найден";
  }
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
    return win32::ErrorText(GetLastError());
  }
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  HANDLE nul = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nul;
  startup.hStdOutput = writeEnd;
  startup.hStdError = writeEnd;  // the log shows both streams, as a console would
  PROCESS_INFORMATION info{};
  std::wstring line = CommandLine(program, args);
  const BOOL started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                      nullptr, &startup, &info);
  const DWORD error = GetLastError();
  CloseHandle(writeEnd);
  if (nul != INVALID_HANDLE_VALUE) {
    CloseHandle(nul);
  }
  if (!started) {
    CloseHandle(readEnd);
    return win32::ErrorText(error);
  }
  // qvpm's own boxes (closing a program, a message before an update) may come to the front.
  AllowSetForegroundWindow(info.dwProcessId);
  CloseHandle(info.hThread);
  running = true;
  Run run{window, info.hProcess, readEnd};
  try {
    std::thread(readAll, run).detach();
  } catch (...) {
    // No thread to be had: end the run rather than block the window on it.
    TerminateProcess(info.hProcess, 1);
    CloseHandle(info.hProcess);
    CloseHandle(readEnd);
    running = false;
    return "не удалось запустить поток чтения";
  }
  return {};
}

}  // namespace qvgui

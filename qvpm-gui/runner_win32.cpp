#include "qvpm-gui/runner_win32.h"

#include <algorithm>
#include <atomic>
#include <memory>

#include "common/win32/thread_start.h"
#include "common/win32/wide.h"

namespace qvgui {
namespace {

std::atomic<bool> running{false};

// Room for a listing's lines while the reader looks whether qvpm has ended.
constexpr DWORD kPipeBytes = 1 << 20;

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

void post(const Run& run, const char* data, DWORD size) {
  auto piece = std::make_unique<std::string>(data, size);
  if (PostMessageW(run.window, kOutputMessage, 0, reinterpret_cast<LPARAM>(piece.get()))) {
    piece.release();
  }
}

// Reads while qvpm runs, and what is left once it has ended. The end of qvpm, not the
// end of the pipe, ends the run: a program qvpm starts again may hold the pipe's other
// end open for as long as it runs.
void pump(const Run& run) {
  char buffer[8192];
  for (bool ended = false;;) {
    DWORD waiting = 0;
    if (!PeekNamedPipe(run.output, nullptr, 0, nullptr, &waiting, nullptr)) {
      return;  // every writer has closed it: qvpm has ended
    }
    if (waiting == 0) {
      if (ended) {
        return;
      }
      ended = WaitForSingleObject(run.process, 10) == WAIT_OBJECT_0;
      continue;
    }
    DWORD got = 0;
    if (!ReadFile(run.output, buffer, std::min<DWORD>(waiting, sizeof buffer), &got, nullptr) || got == 0) {
      return;
    }
    post(run, buffer, got);
  }
}

// The reader: everything qvpm writes, then its exit status. It owns the run's handles.
// Nothing thrown here may leave the thread: output that cannot be held is dropped, and
// the end of the run is posted all the same.
void readAll(Run run) {
  try {
    pump(run);
  } catch (...) {
    // Output that cannot be held is dropped; the run's end is still told below.
  }
  WaitForSingleObject(run.process, INFINITE);  // the pipe closed or qvpm ended: it is ending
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
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, kPipeBytes)) {
    return win32::ErrorText(GetLastError());
  }
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  HANDLE nul =
      CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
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
  const Run run{window, info.hProcess, readEnd};
  // Without a thread the output is not read in turn: the window would wait on
  // qvpm, which may wait on it (closing the front end before updating it). The
  // run is ended instead.
  if (!win32::StartThread(
          {}, [run] { readAll(run); }, [] {})) {
    TerminateProcess(info.hProcess, 1);
    CloseHandle(info.hProcess);
    CloseHandle(readEnd);
    running = false;
    return "не удалось запустить поток чтения";
  }
  return {};
}

}  // namespace qvgui

// pipe_reader COMMAND-LINE
// Runs the command with standard output and error on one pipe and reads the
// pipe to its end, as a front end does. Prints what it read (as it came), then a
// last line "pipe_reader: exit CODE, pipe ended MS ms after the program".
// A program the command starts and leaves running that holds the pipe keeps it
// open: the pipe then ends only when that program ends.
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>

#include "common/win32/wide.h"

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::fputs("usage: pipe_reader COMMAND-LINE\n", stderr);
    return 2;
  }
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
    std::fputs("pipe_reader: no pipe\n", stderr);
    return 2;
  }
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  HANDLE nul =
      CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
  std::wstring command = argv[1];
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = nul;
  si.hStdOutput = si.hStdError = writeEnd;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
    std::fputs("pipe_reader: cannot start the command\n", stderr);
    return 2;
  }
  CloseHandle(writeEnd);
  CloseHandle(nul);
  std::string text;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    text.append(buffer, got);
  }
  const ULONGLONG ended = GetTickCount64();
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  FILETIME created, exited, kernel, user;
  GetProcessTimes(pi.hProcess, &created, &exited, &kernel, &user);
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  // How long before now the program exited, taken from the pipe's end.
  const auto ticks = [](FILETIME t) { return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
  const long long sinceExit = static_cast<long long>(ticks(now) - ticks(exited)) / 10000;
  const long long sinceEnd = static_cast<long long>(GetTickCount64() - ended);
  _setmode(_fileno(stdout), _O_BINARY);  // the bytes as read, no line ends added
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::printf("pipe_reader: exit %lu, pipe ended %lld ms after the program\n", code, sinceExit - sinceEnd);
  return 0;
}

// console_reader COMMAND-LINE
// Creates a console, runs the command on it (its standard handles are the
// console's, not pipes), waits for it and prints the console's text as UTF-8,
// one line per row with trailing blanks removed; exits with the command's code.
#include <cstdio>
#include <string>

#include "common/win32/wide.h"

namespace {

std::wstring screenText(HANDLE out) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  GetConsoleScreenBufferInfo(out, &info);
  std::wstring all;
  for (SHORT row = 0; row <= info.dwCursorPosition.Y; ++row) {
    std::wstring line(info.dwSize.X, L' ');
    DWORD read = 0;
    ReadConsoleOutputCharacterW(out, line.data(), info.dwSize.X, COORD{0, row}, &read);
    line.resize(read);
    line.erase(line.find_last_not_of(L' ') + 1);
    all += line + L"\n";
  }
  return all;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::fputs("usage: console_reader COMMAND-LINE\n", stderr);
    return 2;
  }
  HANDLE result = GetStdHandle(STD_OUTPUT_HANDLE);  // where the screen text goes
  FreeConsole();
  if (!AllocConsole()) {
    std::fputs("console_reader: no console\n", stderr);
    return 2;
  }
  HANDLE screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  std::wstring command = argv[1];
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    std::fputs("console_reader: cannot start the command\n", stderr);
    return 2;
  }
  WaitForSingleObject(pi.hProcess, 60000);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  const std::string text = win32::Narrow(screenText(screen));
  DWORD written = 0;
  WriteFile(result, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  return static_cast<int>(code);
}

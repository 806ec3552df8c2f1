// RAVLIN.exe: a windowless program that runs its command line against the host.
#include <windows.h>

#include "common/win32/wide.h"
#include "ravlin/engine/command_line.h"
#include "ravlin/win32/system_win32.h"
#include "ravlin/win32/windows_win32.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // Give the thread its message queue before anything is sent or shown.
  MSG message;
  PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0);
  PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);

  ravlin::ProfileWin32 profile;
  ravlin::WindowsWin32 windows;
  ravlin::SystemWin32 system;
  int code = 1;
  try {
    std::wstring program = win32::ModulePath();
    code = ravlin::RunCommandLine({profile, windows, system}, win32::AsU16(GetCommandLineW()), win32::AsU16(program));
  } catch (...) {
    code = 3;  // no exception leaves the program; the budgets keep runs from raising any
  }
  // Ends here, before the window system goes away under a send thread that may still run.
  ExitProcess(static_cast<UINT>(code));
}

// qvpm-gui: the package manager's window. It runs qvpm.exe from its own folder and
// shows what qvpm prints.
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <chrono>

#include "common/win32/wide.h"
#include "qvpm-gui/app_win32.h"
#include "qvpm-gui/keys_win32.h"

namespace {

std::wstring besideProgram(const wchar_t* name) {
  std::wstring path = win32::ModulePath();
  return path.substr(0, path.find_last_of(L"\\/") + 1) + name;
}

// "--bench-log <file>": timings of the first rows and of each filter change go there.
std::wstring benchLog() {
  int count = 0;
  LPWSTR* args = CommandLineToArgvW(GetCommandLineW(), &count);
  std::wstring file;
  for (int i = 1; args != nullptr && i + 1 < count; ++i) {
    if (std::wstring_view(args[i]) == L"--bench-log") {
      file = args[i + 1];
    }
  }
  LocalFree(args);
  return file;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int show) {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  qvgui::App app;
  app.instance = instance;
  app.qvpmPath = besideProgram(L"qvpm.exe");
  app.iniPath = besideProgram(L"qvpm-gui.ini");
  app.benchLog = benchLog();
  if (!qvgui::CreateMainWindow(app, show)) {
    return 1;
  }
  app.session.Reload();
  qvgui::RunNext(app);
  MSG message{};
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (message.message == WM_KEYDOWN) {
      app.keyAt = std::chrono::steady_clock::now();
    }
    // Keys typed faster than the list redraws change the filter's text one by one and
    // the list once; anything else finds the list as the text says.
    if (app.filterPending && !qvgui::TypingIntoFilter(app, message)) {
      qvgui::ApplyFilter(app);
    }
    if (!qvgui::HandleKey(app, message)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    if (app.filterPending && !qvgui::MoreTypingWaits(app)) {
      qvgui::ApplyFilter(app);
    }
  }
  return 0;
}

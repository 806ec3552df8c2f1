// pickora: opens a file with a program chosen by the file's type.
#include <windows.h>
#include <shellapi.h>

#include "common/win32/wide.h"
#include "pickora/resource.h"
#include "pickora/shell_win32.h"

namespace {

LRESULT CALLBACK OwnerWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// LoadStringW cuts the text to 99 characters and a zero; with the zeroed buffer a missing resource
// comes out as an empty string.
std::wstring LoadText(HINSTANCE instance, UINT id) {
  wchar_t buffer[100] = {};
  LoadStringW(instance, id, buffer, 100);
  return buffer;
}

// The invisible window that owns the menu and the dialogs; never shown.
HWND CreateOwnerWindow(HINSTANCE instance) {
  std::wstring className = LoadText(instance, IDS_WINDOW_CLASS);
  std::wstring title = LoadText(instance, IDS_APP_TITLE);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = OwnerWindowProc;
  windowClass.hInstance = instance;
  windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDI_PICKORA));
  windowClass.hIconSm = LoadIconW(instance, MAKEINTRESOURCEW(IDI_PICKORA));
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  windowClass.lpszClassName = className.c_str();
  RegisterClassExW(&windowClass);
  // Without WS_VISIBLE the window starts hidden. The class name has to be the one registered just
  // above.
  return CreateWindowW(className.c_str(), title.c_str(), WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0,
                       nullptr, nullptr, instance, nullptr);
}

// The folder of the executable with its last separator; it becomes the current directory.
std::u16string EnterOwnFolder() {
  std::u16string path = win32::AsU16(win32::ModulePath());
  std::size_t separator = path.find_last_of(u"\\/");
  // The separator is kept, so a file name can be appended directly: `C:\tools\pickora.exe` gives
  // `C:\tools\`.
  std::u16string folder = separator == std::u16string::npos ? u"" : path.substr(0, separator + 1);
  SetCurrentDirectoryW(win32::AsWide(folder));
  return folder;
}

std::vector<std::u16string> ArgumentsAfterProgram() {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::u16string> result;
  // Entry 0 is the program itself.
  for (int i = 1; i < count; ++i) {
    result.push_back(win32::AsU16(arguments[i]));
  }
  // CommandLineToArgvW returns the pointers and the texts in one block, so a single call frees
  // them all. The loop has to copy the texts before this.
  LocalFree(arguments);
  return result;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  pickora::ShellContext context;
  context.instance = instance;
  // This also switches the current directory, so relative paths used from here on start at the
  // executable's folder.
  context.ownFolder = EnterOwnFolder();
  context.owner = CreateOwnerWindow(instance);
  pickora::Win32Shell shell(context);
  int code = pickora::RunChooser(ArgumentsAfterProgram(), shell);
  // The owner window must exist for the whole run because the menu and dialogs hang on it, so it
  // goes only after RunChooser has returned.
  DestroyWindow(context.owner);
  return code;
}

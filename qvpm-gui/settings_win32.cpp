// qvpm-gui.ini beside the program: the window's last size and the filter's history.
#include <algorithm>

#include "qvpm-gui/app_win32.h"

namespace qvgui {
namespace {

// Loading runs before the window exists and fills the caller's bounds and app.history; saving
// needs the window still alive, because it asks it for its placement and filter text. Both must
// agree on the ini file's sections and keys. RememberFilter rebuilds the combo box from
// app.history, newest first, so an index in one is valid in the other.
constexpr int kHistoryLimit = 20;

int readInt(const App& app, const wchar_t* section, const wchar_t* key, int fallback) {
  return static_cast<int>(GetPrivateProfileIntW(section, key, fallback, app.iniPath.c_str()));
}

void writeInt(const App& app, const wchar_t* section, const wchar_t* key, int value) {
  WritePrivateProfileStringW(section, key, std::to_wstring(value).c_str(), app.iniPath.c_str());
}

}  // namespace

void LoadSettings(App& app, RECT& bounds, bool& maximized) {
  // A missing size reads as 0, which fails the test below and leads to the first size.
  const int width = readInt(app, L"window", L"width", 0);
  const int height = readInt(app, L"window", L"height", 0);
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
  bounds.left = CW_USEDEFAULT;
  bounds.top = CW_USEDEFAULT;
  // A size that no longer fits the screen (another monitor, another resolution) is not kept.
  const bool fits = width >= 320 && height >= 240 && width <= screenWidth && height <= screenHeight;
  // The first size grows with the screen's DPI, so that large fonts get room too.
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  // right and bottom carry a width and a height here, not coordinates. At 144 DPI the first width
  // is 1000 * 144 / 96 = 1500, cut to the screen's.
  bounds.right = fits ? width : std::min(MulDiv(1000, dpi, 96), screenWidth);
  bounds.bottom = fits ? height : std::min(MulDiv(700, dpi, 96), screenHeight);
  maximized = readInt(app, L"window", L"maximized", 0) != 0;
  app.history.clear();
  for (int i = 0; i < kHistoryLimit; ++i) {
    wchar_t value[512] = {};
    GetPrivateProfileStringW(L"filter", (L"h" + std::to_wstring(i)).c_str(), L"", value, 512, app.iniPath.c_str());
    if (value[0] != L'\0') {
      app.history.emplace_back(value);
    }
  }
}

void SaveSettings(App& app) {
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  GetWindowPlacement(app.window, &placement);
  // This is the restored rectangle, so a window closed while maximized still saves the size it
  // returns to.
  const RECT& normal = placement.rcNormalPosition;
  writeInt(app, L"window", L"width", normal.right - normal.left);
  writeInt(app, L"window", L"height", normal.bottom - normal.top);
  writeInt(app, L"window", L"maximized", placement.showCmd == SW_SHOWMAXIMIZED ? 1 : 0);
  RememberFilter(app);
  // A null key deletes the whole section; otherwise entries of a longer, older history would stay
  // behind the new ones.
  WritePrivateProfileStringW(L"filter", nullptr, nullptr, app.iniPath.c_str());
  for (std::size_t i = 0; i < app.history.size(); ++i) {
    WritePrivateProfileStringW(L"filter", (L"h" + std::to_wstring(i)).c_str(), app.history[i].c_str(),
                               app.iniPath.c_str());
  }
}

// The current filter text goes to the front of the history (once).
void RememberFilter(App& app) {
  std::wstring text = FilterText(app);
  if (text.find_first_not_of(L" \t") == std::wstring::npos) {
    return;
  }
  // Erasing first keeps a text from appearing twice: {a, b, c} with b becomes {b, a, c}.
  std::erase(app.history, text);
  app.history.insert(app.history.begin(), text);
  if (app.history.size() > static_cast<std::size_t>(kHistoryLimit)) {
    app.history.resize(kHistoryLimit);
  }
  // CB_RESETCONTENT also clears the edit field, so its text and selection have to be put back
  // afterwards.
  const DWORD selection = static_cast<DWORD>(SendMessageW(app.filterEdit, EM_GETSEL, 0, 0));
  SendMessageW(app.filter, CB_RESETCONTENT, 0, 0);
  for (const std::wstring& entry : app.history) {
    SendMessageW(app.filter, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
  }
  SetWindowTextW(app.filter, text.c_str());
  SendMessageW(app.filterEdit, EM_SETSEL, LOWORD(selection), HIWORD(selection));
}

}  // namespace qvgui

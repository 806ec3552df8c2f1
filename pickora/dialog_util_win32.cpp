#include <windows.h>

#include "common/win32/wide.h"
#include "pickora/shell_win32.h"

namespace pickora {

void CenterOnDesktop(HWND dialog) {
  RECT desktop, own;
  GetWindowRect(GetDesktopWindow(), &desktop);
  GetWindowRect(dialog, &own);
  int width = own.right - own.left;
  int height = own.bottom - own.top;
  // A 400 pixel wide dialog on a 1920 pixel desktop starts at 960 - 200 = 760.
  int left = (desktop.right - desktop.left) / 2 - width / 2;
  int top = (desktop.bottom - desktop.top) / 2 - height / 2;
  SetWindowPos(dialog, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

std::u16string ItemText(HWND dialog, int id) {
  // GetDlgItemTextW cuts longer text to 511 characters and a zero.
  wchar_t buffer[512] = {};
  GetDlgItemTextW(dialog, id, buffer, 512);
  return win32::AsU16(buffer);
}

void SetItemText(HWND dialog, int id, const std::u16string& text) { SetDlgItemTextW(dialog, id, win32::AsWide(text)); }

}  // namespace pickora

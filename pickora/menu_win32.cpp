#include <windows.h>
#include <shellapi.h>

#include "common/win32/wide.h"
#include "pickora/display.h"
#include "pickora/shell_win32.h"

namespace pickora {
namespace {

constexpr int kBitmapWidth = 16;
constexpr int kBitmapHeight = 17;

// The program's small icon drawn on a menu-coloured bitmap (the plain bitmap when the
// program has no icon). The caller deletes the bitmap.
HBITMAP MenuBitmap(const std::u16string& programPath) {
  HICON icon = nullptr;
  ExtractIconExW(win32::AsWide(programPath), 0, nullptr, &icon, 1);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  // Made from the screen's context, because a new memory context is monochrome and would give a
  // black and white bitmap.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, kBitmapWidth, kBitmapHeight);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all{0, 0, kBitmapWidth, kBitmapHeight};
  FillRect(dc, &all, GetSysColorBrush(COLOR_MENU));
  if (icon != nullptr) {
    DrawIconEx(dc, 0, 0, icon, kBitmapWidth, kBitmapHeight, 0, nullptr, DI_NORMAL);
    DestroyIcon(icon);
  }
  // The bitmap has to leave the context before the menu can use it.
  SelectObject(dc, old);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return bitmap;
}

}  // namespace

unsigned ShowProgramMenu(HWND owner, const std::vector<MenuEntry>& entries) {
  HMENU menu = CreatePopupMenu();
  std::vector<HBITMAP> bitmaps;
  for (std::size_t row = 0; row < entries.size(); ++row) {
    AppendMenuW(menu, MF_STRING, MenuCommandOfRow(row), win32::AsWide(entries[row].label));
    MENUITEMINFOW item{};
    item.cbSize = sizeof item;
    item.fMask = MIIM_ID | MIIM_BITMAP;
    item.wID = MenuCommandOfRow(row);
    item.hbmpItem = bitmaps.emplace_back(MenuBitmap(entries[row].programPath));
    SetMenuItemInfoW(menu, static_cast<UINT>(row), TRUE, &item);
  }
  AppendMenuW(menu, MF_STRING, kConfigureCommand, L"...");
  SetForegroundWindow(owner);
  POINT at{};
  GetCursorPos(&at);
  BOOL chosen =
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTALIGN | TPM_TOPALIGN, at.x, at.y, 0, owner, nullptr);
  DestroyMenu(menu);
  for (HBITMAP bitmap : bitmaps) {
    DeleteObject(bitmap);
  }
  return static_cast<unsigned>(chosen);
}

}  // namespace pickora

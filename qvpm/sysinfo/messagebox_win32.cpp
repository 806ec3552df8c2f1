/*
 * Shows the box with MessageBoxW, loading user32.dll for the length of the call. If the library or
 * the function cannot be found the answer is 0, which differs from IDOK and so counts as Cancel.
 */
#include "common/win32/wide.h"
#include "qvpm/sysinfo/messagebox.h"

namespace sysinfo {
namespace {

using MessageBoxWFn = int(WINAPI*)(HWND, LPCWSTR, LPCWSTR, UINT);

// MessageBoxW, bound at each call.
int messageBoxW(HWND owner, const std::string& text, const std::string& caption, UINT style) {
  HMODULE user32 = LoadLibraryW(L"user32.dll");
  if (!user32) {
    return 0;
  }
  auto fn = reinterpret_cast<MessageBoxWFn>(reinterpret_cast<void*>(GetProcAddress(user32, "MessageBoxW")));
  const int answer = fn ? fn(owner, win32::Widen(text).c_str(), win32::Widen(caption).c_str(), style) : 0;
  FreeLibrary(user32);
  return answer;
}

}  // namespace

bool MessageBoxOkCancel(const std::string& caption, const std::string& text) {
  constexpr UINT kStyle = MB_OKCANCEL | MB_ICONEXCLAMATION | MB_SETFOREGROUND | MB_TOPMOST;
  // The flags add up as 0x1 + 0x30 + 0x10000 + 0x40000.
  static_assert(kStyle == 0x50031);
  return messageBoxW(nullptr, text, caption, kStyle) == IDOK;
}

}  // namespace sysinfo

#include "ravlin/win32/windows_win32.h"

#include <windows.h>

#include <memory>
#include <vector>

#include "common/win32/thread_start.h"
#include "common/win32/wide.h"
#include "ravlin/win32/system_win32.h"

namespace ravlin {
namespace {

HWND ToHwnd(WindowHandle h) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(h)); }
WindowHandle FromHwnd(HWND h) { return static_cast<WindowHandle>(reinterpret_cast<std::intptr_t>(h)); }

// More windows than any desktop holds: the walk stops there if the list changes under it.
constexpr int kMaxSiblings = 100000;
constexpr UINT kFrameChangedFlags = 0x127;

// What an asynchronous send owns: the message and every text a parameter points to.
struct AsyncSend {
  HWND window = nullptr;
  UINT message = 0;
  WPARAM wparam = 0;
  LPARAM lparam = 0;
  std::u16string wtext, ltext;
  std::string block;
  COPYDATASTRUCT copy{};
};

void Deliver(AsyncSend& send) {
  if (send.message == WM_COPYDATA) {
    send.copy.lpData = send.block.data();
    send.lparam = reinterpret_cast<LPARAM>(&send.copy);
  }
  SendMessageW(send.window, send.message, send.wparam, send.lparam);
}

// A send thread only waits for a reply: it needs little of the large stack the
// program links with for deep macro recursion.
constexpr SIZE_T kSendThreadStack = 256 * 1024;

// The count goes up before the thread exists so the end of run cannot miss it.
// Without a thread the send is not made in turn: a send asked not to wait would
// then wait for the window's reply, for ever if the window hangs. It fails (0).
std::int64_t StartAsync(std::unique_ptr<AsyncSend> send, std::atomic<int>& running) {
  running.fetch_add(1);
  const std::shared_ptr<AsyncSend> owned(std::move(send));
  const win32::UniqueHandle thread = win32::StartThread(
      {.stackReserve = kSendThreadStack},
      [owned, &running] {
        Deliver(*owned);
        running.fetch_sub(1);
      },
      [&running] { running.fetch_sub(1); });
  return thread ? 1 : 0;
}

// A text takes precedence over the number. The result is a bare address, valid only while that
// string lives unchanged and in place.
std::uintptr_t ParamValue(const MessageParam& p, const std::u16string* text) {
  return text ? reinterpret_cast<std::uintptr_t>(text->c_str()) : static_cast<std::uintptr_t>(p.number);
}

}  // namespace

WindowHandle WindowsWin32::findTopLevel(std::u16string_view className) {
  return FromHwnd(FindWindowW(WideText(className).c_str(), nullptr));
}

std::uint32_t WindowsWin32::productVersion(WindowHandle window) {
  DWORD pid = 0;
  if (!GetWindowThreadProcessId(ToHwnd(window), &pid) || pid == 0) return 0;
  win32::UniqueHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid));
  if (!process) return 0;
  wchar_t path[MAX_PATH];
  DWORD size = MAX_PATH;
  if (!QueryFullProcessImageNameW(process.get(), 0, path, &size)) return 0;
  DWORD ignored = 0;
  DWORD infoSize = GetFileVersionInfoSizeW(path, &ignored);
  if (infoSize == 0) return 0;
  std::vector<char> info(infoSize);
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT fixedSize = 0;
  if (!GetFileVersionInfoW(path, 0, infoSize, info.data()) ||
      !VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedSize) || !fixed ||
      fixed->dwSignature != 0xFEEF04BD) {
    return 0;
  }
  std::uint32_t ms = fixed->dwProductVersionMS;
  std::uint32_t ls = fixed->dwProductVersionLS;
  return (((ms >> 16) << 8 | (ms & 0xFFFF)) << 16) | (ls >> 16);
}

std::int64_t WindowsWin32::sendMessage(WindowHandle window, std::uint32_t message, const MessageParam& wparam,
                                       const MessageParam& lparam, int mode) {
  if (mode < 0) {
    auto send = std::make_unique<AsyncSend>();
    send->window = ToHwnd(window);
    send->message = message;
    send->wtext = wparam.text.value_or(u"");
    send->ltext = lparam.text.value_or(u"");
    send->wparam = ParamValue(wparam, wparam.text ? &send->wtext : nullptr);
    send->lparam = static_cast<LPARAM>(ParamValue(lparam, lparam.text ? &send->ltext : nullptr));
    return StartAsync(std::move(send), running_);
  }
  // A list keeps its elements in place, so adding the second text leaves the address of the first
  // valid; a vector could move it. A posted message is read after this call returns, so its texts
  // cannot be locals.
  const std::u16string* wtext = wparam.text ? &keptTexts_.emplace_back(*wparam.text) : nullptr;
  const std::u16string* ltext = lparam.text ? &keptTexts_.emplace_back(*lparam.text) : nullptr;
  WPARAM w = ParamValue(wparam, wtext);
  auto l = static_cast<LPARAM>(ParamValue(lparam, ltext));
  if (mode > 0) return PostMessageW(ToHwnd(window), message, w, l) ? 1 : 0;
  return static_cast<std::int64_t>(SendMessageW(ToHwnd(window), message, w, l));
}

std::int64_t WindowsWin32::sendCopyData(WindowHandle window, std::uintptr_t tag, const std::string& block, int mode) {
  // Either sign means a thread here, since WM_COPYDATA cannot be posted: its data must stay valid
  // until the receiver is done. The 1 returned says that the thread started, not what the receiver
  // answered.
  if (mode != 0) {
    auto send = std::make_unique<AsyncSend>();
    send->window = ToHwnd(window);
    send->message = WM_COPYDATA;
    send->block = block;
    send->copy.dwData = tag;
    send->copy.cbData = static_cast<DWORD>(block.size());
    return StartAsync(std::move(send), running_);
  }
  std::string data = block;
  COPYDATASTRUCT copy{tag, static_cast<DWORD>(data.size()), data.data()};
  return static_cast<std::int64_t>(SendMessageW(ToHwnd(window), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy)));
}

std::uint32_t WindowsWin32::registerMessage(std::u16string_view name) {
  return RegisterWindowMessageW(WideText(name).c_str());
}

std::vector<WindowHandle> WindowsWin32::children(WindowHandle parent) {
  std::vector<WindowHandle> out;
  // The children of the desktop window are the top-level windows. The result is a snapshot: a
  // handle in it may be dead by the time it is used.
  HWND first = parent == 0 ? GetWindow(GetDesktopWindow(), GW_CHILD) : GetWindow(ToHwnd(parent), GW_CHILD);
  for (HWND h = first; h && static_cast<int>(out.size()) < kMaxSiblings; h = GetWindow(h, GW_HWNDNEXT)) {
    out.push_back(FromHwnd(h));
  }
  return out;
}

std::u16string WindowsWin32::className(WindowHandle window) {
  wchar_t buffer[256];
  int n = GetClassNameW(ToHwnd(window), buffer, 256);
  return win32::AsU16(std::wstring_view(buffer, n > 0 ? n : 0));
}

std::u16string WindowsWin32::title(WindowHandle window) {
  wchar_t buffer[512];
  // Titles are cut at 511 characters. For a window of another process this reads the stored
  // caption without sending a message, so a hung program does not block it.
  int n = GetWindowTextW(ToHwnd(window), buffer, 512);
  return win32::AsU16(std::wstring_view(buffer, n > 0 ? n : 0));
}

std::uint32_t WindowsWin32::processOf(WindowHandle window) {
  DWORD pid = 0;
  GetWindowThreadProcessId(ToHwnd(window), &pid);
  return pid;
}

bool WindowsWin32::isVisible(WindowHandle window) { return IsWindowVisible(ToHwnd(window)) != 0; }

// The result tells whether the window was visible before, not whether the call worked.
bool WindowsWin32::show(WindowHandle window, int command) { return ShowWindow(ToHwnd(window), command) != 0; }

std::optional<WindowRect> WindowsWin32::rect(WindowHandle window) {
  RECT r;
  if (!GetWindowRect(ToHwnd(window), &r)) return std::nullopt;
  return WindowRect{r.left, r.top, r.right - r.left, r.bottom - r.top};
}

WindowRect WindowsWin32::screen() { return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

bool WindowsWin32::place(WindowHandle window, const WindowRect& r, std::optional<bool> topmost) {
  HWND after = topmost ? (*topmost ? HWND_TOPMOST : HWND_NOTOPMOST) : nullptr;
  UINT flags = SWP_NOACTIVATE | (topmost ? 0 : SWP_NOZORDER);
  return SetWindowPos(ToHwnd(window), after, r.x, r.y, r.width, r.height, flags) != 0;
}

bool WindowsWin32::redraw(WindowHandle window) {
  return SetWindowPos(ToHwnd(window), nullptr, 0, 0, 0, 0, kFrameChangedFlags) != 0;
}

std::int32_t WindowsWin32::style(WindowHandle window, bool extended) {
  return static_cast<std::int32_t>(GetWindowLongW(ToHwnd(window), extended ? GWL_EXSTYLE : GWL_STYLE));
}

// Windows caches frame styles, so a change to them may not show until SetWindowPos applies it.
void WindowsWin32::setStyle(WindowHandle window, bool extended, std::int32_t value) {
  SetWindowLongW(ToHwnd(window), extended ? GWL_EXSTYLE : GWL_STYLE, value);
}

WindowHandle WindowsWin32::lastActivePopup(WindowHandle window) { return FromHwnd(GetLastActivePopup(ToHwnd(window))); }

WindowHandle WindowsWin32::foreground() { return FromHwnd(GetForegroundWindow()); }

void WindowsWin32::setForeground(WindowHandle window) { SetForegroundWindow(ToHwnd(window)); }

// The low byte is the virtual key and the high byte the shift state; -1 means that the keyboard
// layout has no key for the character.
std::int16_t WindowsWin32::keyScan(char16_t c) { return VkKeyScanW(static_cast<wchar_t>(c)); }

void WindowsWin32::key(const KeyEvent& event) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  if (event.isUnicode) {
    input.ki.wScan = event.unicode;
    input.ki.dwFlags = KEYEVENTF_UNICODE;
  } else {
    input.ki.wVk = event.virtualKey;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(event.virtualKey, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = event.extended ? KEYEVENTF_EXTENDEDKEY : 0;
  }
  // This has to follow both branches, which assign dwFlags afresh. One call sends one event, so a
  // full keystroke takes a press and a release.
  if (event.up) input.ki.dwFlags |= KEYEVENTF_KEYUP;
  SendInput(1, &input, sizeof input);
}

}  // namespace ravlin

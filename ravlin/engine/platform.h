// The seams through which the macro engine reaches the system: INI profile calls,
// the window system and keyboard, and everything else (clock, environment, boxes,
// files). The Win32 shell passes the real thing; tests pass fakes.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ravlin {

// A window handle as a number; 0 is no window.
using WindowHandle = std::uint64_t;

class Profile {
 public:
  virtual ~Profile() = default;
  // Like GetPrivateProfileStringW: the key's value cut to `maxChars` characters,
  // or `fallback` (also cut) when the key or file is missing.
  virtual std::u16string read(std::u16string_view file, std::u16string_view section, std::u16string_view key,
                              std::u16string_view fallback, std::size_t maxChars) = 0;
  // Writes the key, or deletes it when `value` is null. True on success.
  virtual bool write(std::u16string_view file, std::u16string_view section, std::u16string_view key,
                     const std::u16string* value) = 0;
};

// A message parameter: a number, or a text the receiver gets a pointer to.
struct MessageParam {
  std::int64_t number = 0;
  std::optional<std::u16string> text;
};

struct WindowRect {
  std::int32_t x = 0, y = 0, width = 0, height = 0;
};

// One keyboard event; a Unicode event carries `unicode` and no virtual key.
struct KeyEvent {
  std::uint16_t virtualKey = 0;
  char16_t unicode = 0;
  bool isUnicode = false;
  bool extended = false;
  bool up = false;
};

class WindowSystem {
 public:
  virtual ~WindowSystem() = default;
  // First top-level window of `className`, 0 when none.
  virtual WindowHandle findTopLevel(std::u16string_view className) = 0;
  // Product version of the executable owning the window, 0 on any failure.
  virtual std::uint32_t productVersion(WindowHandle window) = 0;

  // mode 0: send and return the reply; > 0: post, 1 when posted; < 0: send on a
  // thread of its own, 1 when the thread started. Text parameters are copied.
  virtual std::int64_t sendMessage(WindowHandle window, std::uint32_t message, const MessageParam& wparam,
                                   const MessageParam& lparam, int mode) = 0;
  // WM_COPYDATA with the tag and the block (its size is the declared size);
  // mode 0 sends and waits, any other mode sends asynchronously.
  virtual std::int64_t sendCopyData(WindowHandle window, std::uintptr_t tag, const std::string& block, int mode) = 0;
  // Asynchronous sends still running.
  virtual int runningSends() = 0;
  virtual std::uint32_t registerMessage(std::u16string_view name) = 0;

  // Children of `parent` in z-order (top-level windows when parent is 0).
  virtual std::vector<WindowHandle> children(WindowHandle parent) = 0;
  virtual std::u16string className(WindowHandle window) = 0;
  virtual std::u16string title(WindowHandle window) = 0;
  virtual std::uint32_t processOf(WindowHandle window) = 0;
  virtual bool isVisible(WindowHandle window) = 0;

  // ShowWindow; true when the window was visible before.
  virtual bool show(WindowHandle window, int command) = 0;
  virtual std::optional<WindowRect> rect(WindowHandle window) = 0;
  virtual WindowRect screen() = 0;  // width and height of the primary screen
  // SetWindowPos without activation; topmost unset keeps the z-order.
  virtual bool place(WindowHandle window, const WindowRect& r, std::optional<bool> topmost) = 0;
  virtual bool redraw(WindowHandle window) = 0;
  virtual std::int32_t style(WindowHandle window, bool extended) = 0;
  virtual void setStyle(WindowHandle window, bool extended, std::int32_t value) = 0;

  virtual WindowHandle lastActivePopup(WindowHandle window) = 0;
  virtual WindowHandle foreground() = 0;
  virtual void setForeground(WindowHandle window) = 0;
  // VkKeyScanW: low byte the virtual key, high byte the shift state; -1 when none.
  virtual std::int16_t keyScan(char16_t c) = 0;
  virtual void key(const KeyEvent& event) = 0;
};

struct LocalTime {
  int hour = 0, minute = 0, second = 0;
};

class System {
 public:
  virtual ~System() = default;
  virtual std::uint32_t tickCount() = 0;
  virtual void sleep(std::uint32_t milliseconds) = 0;
  virtual LocalTime localTime() = 0;
  virtual std::uint32_t processId() = 0;
  // Environment variables between percent signs expanded; unknown ones stay.
  virtual std::u16string expandEnvironment(std::u16string_view text) = 0;
  // A special folder by CSIDL, not created; nothing when unavailable.
  virtual std::optional<std::u16string> specialFolder(int csidl) = 0;
  // Appends bytes to a file that others may read, creating it; `bom` is written
  // first when the file is empty. Failures are silent.
  virtual void appendLog(std::u16string_view path, std::string_view bom, std::string_view bytes) = 0;
  // The error box (OK and Cancel); true when the user chose OK.
  virtual bool errorBox(std::u16string_view text) = 0;
  virtual void usageBox(std::u16string_view text) = 0;
  // Ends the process at once.
  [[noreturn]] virtual void exitNow(int code) = 0;
  // Text in the system's ANSI code page.
  virtual std::string toAnsi(std::u16string_view text) = 0;
};

struct Platform {
  Profile& profile;
  WindowSystem& windows;
  System& system;
};

}  // namespace ravlin

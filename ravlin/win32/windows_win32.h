// The window system and keyboard for the engine, on Win32, with the
// asynchronous sends and their count.
#pragma once
#include <atomic>
#include <list>
#include <string>

#include "ravlin/engine/platform.h"

namespace ravlin {

class WindowsWin32 : public WindowSystem {
 public:
  WindowHandle findTopLevel(std::u16string_view className) override;
  std::uint32_t productVersion(WindowHandle window) override;
  std::int64_t sendMessage(WindowHandle window, std::uint32_t message, const MessageParam& wparam,
                           const MessageParam& lparam, int mode) override;
  std::int64_t sendCopyData(WindowHandle window, std::uintptr_t tag, const std::string& block, int mode) override;
  int runningSends() override { return running_.load(); }
  std::uint32_t registerMessage(std::u16string_view name) override;
  std::vector<WindowHandle> children(WindowHandle parent) override;
  std::u16string className(WindowHandle window) override;
  std::u16string title(WindowHandle window) override;
  std::uint32_t processOf(WindowHandle window) override;
  bool isVisible(WindowHandle window) override;
  bool show(WindowHandle window, int command) override;
  std::optional<WindowRect> rect(WindowHandle window) override;
  WindowRect screen() override;
  bool place(WindowHandle window, const WindowRect& r, std::optional<bool> topmost) override;
  bool redraw(WindowHandle window) override;
  std::int32_t style(WindowHandle window, bool extended) override;
  void setStyle(WindowHandle window, bool extended, std::int32_t value) override;
  WindowHandle lastActivePopup(WindowHandle window) override;
  WindowHandle foreground() override;
  void setForeground(WindowHandle window) override;
  std::int16_t keyScan(char16_t c) override;
  void key(const KeyEvent& event) override;

 private:
  std::atomic<int> running_{0};
  // Texts whose pointers went out with synchronous or posted messages; they
  // live as long as the process.
  std::list<std::u16string> keptTexts_;
};

}  // namespace ravlin

// The window search of findwnd over the window system's tree.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "ravlin/engine/platform.h"

namespace ravlin {

struct WindowQuery {
  std::optional<std::u16string> className;  // absent: any class
  std::optional<std::u16string> title;      // absent: any title
  WindowHandle parent = 0;                  // 0: top-level windows, which must belong to the host's process
  std::int32_t index = 0;                   // how many matches to pass over
  std::int32_t flags = 0;                   // bit 0: descendants too; bit 1: visible ones only
};

// The matching window, or 0.
WindowHandle FindWindowIn(WindowSystem& windows, WindowHandle hostWindow, const WindowQuery& query);

}  // namespace ravlin

/*
 * Walks the window tree depth first and returns the match that remains after query.index earlier
 * ones have been passed over. One countdown serves the whole recursion, so matches are counted in
 * visiting order: a window, then its descendants, then its next sibling.
 */
#include "ravlin/engine/window_search.h"

#include "common/text/case.h"

namespace ravlin {
namespace {

// Class names and titles compare without regard to case, as the window system does.
bool SameText(const std::optional<std::u16string>& wanted, const std::u16string& actual) {
  return !wanted || text::LowerCase(*wanted) == text::LowerCase(actual);
}

class Search {
 public:
  Search(WindowSystem& windows, WindowHandle hostWindow, const WindowQuery& query)
      : windows_(windows), query_(query), countdown_(query.index) {
    if (hostWindow != 0) hostProcess_ = windows.processOf(hostWindow);
  }

  WindowHandle run() { return searchChildren(query_.parent); }

 private:
  bool matches(WindowHandle window) {
    return SameText(query_.className, windows_.className(window)) && SameText(query_.title, windows_.title(window));
  }

  // The process is tested for top-level windows only. Without a host window hostProcess_ stays
  // empty and no top-level window counts, though with bit 0 set their descendants are still
  // searched.
  bool counts(WindowHandle parent, WindowHandle window) {
    return parent != 0 || (hostProcess_ && windows_.processOf(window) == *hostProcess_);
  }

  WindowHandle searchChildren(WindowHandle parent) {
    bool descend = (query_.flags & 1) != 0;
    for (WindowHandle child : windows_.children(parent)) {
      bool match = matches(child);
      if (!descend && !match) continue;
      if (match && counts(parent, child)) {
        // Raising the countdown cancels the decrement below, so a hidden match uses up no index: 0
        // becomes 1, the window is passed over, and 0 is restored.
        if ((query_.flags & 2) != 0 && !windows_.isVisible(child)) ++countdown_;
        if (countdown_ <= 0) return child;
        --countdown_;
      }
      if (descend) {
        WindowHandle found = searchChildren(child);
        if (found != 0) return found;
      }
    }
    return 0;
  }

  WindowSystem& windows_;
  const WindowQuery& query_;
  std::int64_t countdown_;
  std::optional<std::uint32_t> hostProcess_;
};

}  // namespace

WindowHandle FindWindowIn(WindowSystem& windows, WindowHandle hostWindow, const WindowQuery& query) {
  return Search(windows, hostWindow, query).run();
}

}  // namespace ravlin

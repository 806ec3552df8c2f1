/*
 * Maps keyboard messages to the window's actions. HandleKey passes key presses and characters to
 * separate handlers, which return true when they acted and false when the key is left to its
 * control. The other two functions change nothing: one tells text editing in the filter from
 * command keys, and the other puts that question to the next waiting key.
 */
#include "qvpm-gui/keys_win32.h"

#include <windows.h>
#include <commctrl.h>

namespace qvgui {
namespace {

bool ctrlDown() { return (GetKeyState(VK_CONTROL) & 0x8000) != 0; }

// The combo box and the edit inside it are separate windows, and either may be the target.
bool inFilter(const App& app, HWND focus) { return focus == app.filterEdit || focus == app.filter; }

void focusFilter(App& app) {
  SetFocus(app.filterEdit);
  // With everything selected, the next typed character replaces the old query.
  SendMessageW(app.filterEdit, EM_SETSEL, 0, -1);
}

void focusList(App& app) {
  SetFocus(app.list);
  // An existing focused line is kept; otherwise the first line is taken, so that Enter and Space
  // have a row to act on.
  if (ListView_GetNextItem(app.list, -1, LVNI_FOCUSED) < 0 && !app.shown.empty()) {
    ListView_SetItemState(app.list, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  }
}

bool onKeyDown(App& app, const MSG& message) {
  const HWND focus = message.hwnd;
  const bool filterHasFocus = inFilter(app, focus);
  const bool listHasFocus = focus == app.list;
  switch (message.wParam) {
    case 'F':
      if (!ctrlDown()) {
        return false;
      }
      focusFilter(app);
      return true;
    case 'U':
      if (!ctrlDown()) {
        return false;
      }
      UpdateAll(app);
      return true;
    case VK_F5: Refresh(app); return true;
    case VK_INSERT: InstallChosen(app); return true;
    case VK_DELETE:
      if (filterHasFocus) {
        return false;  // deletes text there
      }
      RemoveChosen(app);
      return true;
    case VK_ESCAPE:
      // Works from any control: the query is emptied, the list is filtered again at once and the
      // focus goes to the filter.
      SetWindowTextW(app.filter, L"");
      ApplyFilter(app);
      focusFilter(app);
      return true;
    case VK_DOWN:
      if (!filterHasFocus || (GetKeyState(VK_MENU) & 0x8000) != 0) {
        return false;  // Alt+Down opens the filter's history
      }
      focusList(app);
      return true;
    case VK_RETURN:
      if (filterHasFocus) {
        RememberFilter(app);
        focusList(app);
        return true;
      }
      if (!listHasFocus) {
        return false;
      }
      ShowDetails(app);
      return true;
    case VK_SPACE:
      if (!listHasFocus) {
        return false;
      }
      ToggleMark(app);
      return true;
  }
  return false;
}

// Typing in the list or the categories goes to the filter.
bool onChar(App& app, const MSG& message) {
  if (message.hwnd != app.list && message.hwnd != app.categories) {
    return false;
  }
  if (message.wParam < 0x21 || ctrlDown()) {
    return false;  // Space marks; control characters are keys of their own
  }
  SetFocus(app.filterEdit);
  const int end = GetWindowTextLengthW(app.filterEdit);
  SendMessageW(app.filterEdit, EM_SETSEL, end, end);
  // The message was addressed to another control, so the character is sent on by hand, after the
  // caret is set to the end of the text.
  SendMessageW(app.filterEdit, WM_CHAR, message.wParam, message.lParam);
  return true;
}

}  // namespace

bool HandleKey(App& app, const MSG& message) {
  if (message.message == WM_KEYDOWN) {
    return onKeyDown(app, message);
  }
  if (message.message == WM_CHAR) {
    return onChar(app, message);
  }
  return false;
}

bool TypingIntoFilter(const App& app, const MSG& message) {
  if (message.hwnd != app.filterEdit) {
    return false;
  }
  switch (message.message) {
    case WM_CHAR:
    case WM_KEYUP: return true;
    case WM_KEYDOWN:
      switch (message.wParam) {
        // onKeyDown treats these as commands even in the filter, so they are not typing. Delete
        // edits text there and does count; a key pressed with Ctrl does not.
        case VK_INSERT:
        case VK_DOWN:
        case VK_RETURN:
        case VK_ESCAPE:
        case VK_F5: return false;
      }
      return !ctrlDown();
  }
  return false;
}

bool MoreTypingWaits(const App& app) {
  MSG next{};
  // The key stays in the queue for its normal handling. Only the first waiting one is judged, so a
  // command key hides any typing behind it.
  return PeekMessageW(&next, app.filterEdit, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE | PM_NOYIELD) &&
         TypingIntoFilter(app, next);
}

}  // namespace qvgui

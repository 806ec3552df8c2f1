#include "tools/hostsim/host_window.h"

#include <memory>
#include <string>

#include "common/win32/wide.h"
#include "host/host.h"
#include "tools/hostsim/colors_dialog.h"
#include "tools/hostsim/message_record.h"
#include "tools/hostsim/stdin_control.h"

namespace hostsim {

void RecordMessage(HostState& state, const char* window, UINT msg, WPARAM wparam, LPARAM lparam,
                   const LRESULT* result) {
  auto record = DescribeMessage(window, msg, wparam, lparam);
  if (!record) {
    return;
  }
  if (result != nullptr) {
    record->number("result", *result);
  }
  state.log.write("message", *record);
}

bool RegisterStateClass(HINSTANCE instance, const char16_t* name, WNDPROC proc, int backgroundColor) {
  WNDCLASSEXW wc = {};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = proc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // A class brush may be a system colour index plus one, which keeps index 0 distinct from a null
  // brush: COLOR_WINDOW, 5, is passed as 6.
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(backgroundColor + 1));
  wc.lpszClassName = reinterpret_cast<const wchar_t*>(name);
  return RegisterClassExW(&wc) != 0;
}

HostState* AttachedState(HWND window, UINT msg, LPARAM lparam) {
  if (msg == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    // Only the pointer is stored, so the HostState must outlive the window. Messages that arrive
    // before WM_NCCREATE still read null here.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  return reinterpret_cast<HostState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

namespace {

// Frees the plug-in, then ends the message loop through the queue, so that what
// the plug-in posted while it was unloading is still received and recorded.
void BeginClose(HostState& state, const char* reason) {
  // Only the first request counts: a WM_CLOSE that follows a child's exit neither logs a second
  // "closing" nor posts a second kMsgDestroy.
  if (state.closing) {
    return;
  }
  state.closing = true;
  state.log.write("closing", tooljson::Object().text("reason", reason));
  state.plugin.unload(reason);
  PostMessageW(state.main, kMsgDestroy, 0, 0);
}

// Records before it sleeps, so the log line carries the time of arrival, not of the reply. The
// delay blocks the window's thread, and a sender that waits for the reply waits with it.
LRESULT Answer(HostState& state, UINT msg, WPARAM wparam, LPARAM lparam, LRESULT result) {
  RecordMessage(state, "main", msg, wparam, lparam, &result);
  if (state.options.replyDelayMs > 0) {
    Sleep(static_cast<DWORD>(state.options.replyDelayMs));
  }
  return result;
}

int CALLBACK CountFamily(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  ++*reinterpret_cast<int*>(found);
  return 0;  // one match is enough
}

// Whether this process can use the family: fonts a plug-in added privately count too.
void LogFontFamily(HostState& state, const std::wstring& family) {
  LOGFONTW wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  // Copies at most LF_FACESIZE - 1, that is 31, characters and ends them with a null, so a longer
  // family name is looked up by its first 31.
  lstrcpynW(wanted.lfFaceName, family.c_str(), LF_FACESIZE);
  int found = 0;
  HDC dc = GetDC(nullptr);
  EnumFontFamiliesExW(dc, &wanted, CountFamily, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, dc);
  state.log.write("fonts", tooljson::Object().text("family", win32::Narrow(family)).boolean("found", found > 0));
}

void ChildExited(HostState& state, int code) {
  const auto body = tooljson::Object().number("code", code);
  state.log.write("child_exit", body);
  PrintEvent("child_exit", body);
  if (state.options.exitWithChild) {
    // Becomes hostsim's own exit code: the handler of kMsgDestroy passes it to PostQuitMessage.
    state.exitCode = code;
    BeginClose(state, "child");
  }
}

bool HandlePrivate(HostState& state, UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case kMsgChildExited: ChildExited(state, static_cast<int>(wparam)); return true;
    case kMsgStdinLine:
      if (wparam == static_cast<WPARAM>(StdinCommand::Fonts)) {
        std::unique_ptr<std::wstring> family(reinterpret_cast<std::wstring*>(lparam));
        LogFontFamily(state, *family);
      } else if (wparam == static_cast<WPARAM>(StdinCommand::Unload)) {
        state.plugin.unload("stdin");
      } else {
        PostMessageW(state.main, WM_CLOSE, 0, 0);  // closes exactly as a closed window does
      }
      return true;
    case kMsgDestroy:
      // The loop ends here and the windows go with the process: destroying them one
      // by one costs seconds under wine without a window manager.
      PostQuitMessage(state.exitCode);
      return true;
    default: return false;
  }
}

LRESULT HandleMessage(HostState& state, HWND window, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == host::kCommandMessage) {
    if (wparam == host::kCustomColorsCommand) {
      OpenColorsDialog(state);
    }
    return Answer(state, msg, wparam, lparam, static_cast<LRESULT>(state.options.commandAnswer));
  }
  if (msg == WM_COPYDATA) {
    return Answer(state, msg, wparam, lparam, static_cast<LRESULT>(state.options.copyDataAnswer));
  }
  if (HandlePrivate(state, msg, wparam, lparam)) {
    return 0;
  }
  RecordMessage(state, "main", msg, wparam, lparam);
  switch (msg) {
    case WM_CLOSE: BeginClose(state, "close"); return 0;
    case WM_TIMER:
      KillTimer(window, wparam);
      if (wparam == kTimerUnload) {
        state.plugin.unload("timer");
      } else if (wparam == kTimerExit) {
        BeginClose(state, "exit-after");
      }
      return 0;
    case WM_DESTROY: PostQuitMessage(state.exitCode); return 0;
    default: return DefWindowProcW(window, msg, wparam, lparam);
  }
}

LRESULT CALLBACK HostWindowProc(HWND window, UINT msg, WPARAM wparam, LPARAM lparam) {
  HostState* state = AttachedState(window, msg, lparam);
  // state->main is assigned only when CreateWindowExW returns, so the messages sent during
  // creation get default handling and are not recorded.
  if (state == nullptr || state->main == nullptr) {
    return DefWindowProcW(window, msg, wparam, lparam);  // still being created
  }
  return HandleMessage(*state, window, msg, wparam, lparam);
}

}  // namespace

bool RegisterHostWindowClass(HINSTANCE instance) {
  return RegisterStateClass(instance, host::kMainWindowClass, HostWindowProc, COLOR_WINDOW) &&
         RegisterColorsDialogClass(instance);
}

HWND CreateHostWindow(HostState& state) {
  state.main =
      CreateWindowExW(0, reinterpret_cast<const wchar_t*>(host::kMainWindowClass), state.options.title.c_str(),
                      WS_OVERLAPPEDWINDOW, 100, 100, 640, 400, nullptr, nullptr, GetModuleHandleW(nullptr), &state);
  return state.main;
}

}  // namespace hostsim

#include "tools/hostsim/colors_dialog.h"

#include "common/win32/wide.h"
#include "host/host.h"

namespace hostsim {

namespace {

// Logs first, because DestroyWindow delivers WM_DESTROY before it returns and state.dialog is null
// from then on.
void CloseDialog(HostState& state, HWND window, const char* reason) {
  state.log.write("dialog_close", tooljson::Object().text("reason", reason));
  DestroyWindow(window);
}

LRESULT CALLBACK ColorsDialogProc(HWND window, UINT msg, WPARAM wparam, LPARAM lparam) {
  HostState* state = AttachedState(window, msg, lparam);
  if (state == nullptr) {
    return DefWindowProcW(window, msg, wparam, lparam);
  }
  RecordMessage(*state, "dialog", msg, wparam, lparam);
  switch (msg) {
    case WM_KEYDOWN:
      if (wparam == VK_RETURN) {
        CloseDialog(*state, window, "enter");
      }
      return 0;
    case WM_CLOSE: CloseDialog(*state, window, "close"); return 0;
    case WM_DESTROY: state->dialog = nullptr; return 0;
    default: return DefWindowProcW(window, msg, wparam, lparam);
  }
}

}  // namespace

bool RegisterColorsDialogClass(HINSTANCE instance) {
  return RegisterStateClass(instance, host::kCustomColorsDialogClass, ColorsDialogProc, COLOR_BTNFACE);
}

void OpenColorsDialog(HostState& state) {
  if (state.dialog == nullptr) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    state.dialog = CreateWindowExW(
        WS_EX_DLGMODALFRAME, reinterpret_cast<const wchar_t*>(host::kCustomColorsDialogClass), L"Custom colors",
        WS_POPUP | WS_CAPTION | WS_SYSMENU, 160, 160, 360, 160, state.main, nullptr, instance, &state);
    if (state.dialog == nullptr) {
      state.log.write("dialog_open",
                      tooljson::Object().boolean("ok", false).text("error", win32::ErrorText(GetLastError())));
      // The handle is still null here, so the next command tries again.
      return;
    }
    CreateWindowExW(0, L"STATIC", L"Stand-in colour dialog: Enter closes it.", WS_CHILD | WS_VISIBLE, 12, 12, 320, 40,
                    state.dialog, nullptr, instance, nullptr);
    ShowWindow(state.dialog, SW_SHOW);
    state.log.write(
        "dialog_open",
        tooljson::Object().boolean("ok", true).unsignedNumber("hwnd", reinterpret_cast<UINT_PTR>(state.dialog)));
  }
  SetForegroundWindow(state.dialog);
  // Focus goes to the popup, not its STATIC child, so that key messages reach ColorsDialogProc.
  SetFocus(state.dialog);
}

}  // namespace hostsim

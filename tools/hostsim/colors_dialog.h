// The window that command 519 opens: class TDlgCustomColors, owned by the main
// window. It records the keys it receives and closes on Enter. Events:
//   "dialog_open"  "hwnd"
//   "dialog_close" "reason": "enter" | "close" | "host"
// Its key messages are recorded as "message" events with "window": "dialog".
#pragma once
#include <windows.h>

#include "tools/hostsim/host_state.h"

namespace hostsim {

bool RegisterColorsDialogClass(HINSTANCE instance);

// Opens the window, or brings the open one to the front.
void OpenColorsDialog(HostState& state);

}  // namespace hostsim

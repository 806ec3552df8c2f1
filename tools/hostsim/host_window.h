// The main window of class TVARNIX: records what reaches it, answers command
// message 1075 and WM_COPYDATA with the configured results, opens the colour
// dialog on command 519, and closes cleanly (plug-in freed first). Events besides
// the recorded messages:
//   "closing" "reason": "close" (WM_CLOSE, also from --stdin-control) | "exit-after" | "child"
#pragma once
#include <windows.h>

#include "tools/hostsim/host_state.h"

namespace hostsim {

bool RegisterHostWindowClass(HINSTANCE instance);
HWND CreateHostWindow(HostState& state);

// Timers of the main window.
inline constexpr UINT_PTR kTimerUnload = 1;
inline constexpr UINT_PTR kTimerExit = 2;

}  // namespace hostsim

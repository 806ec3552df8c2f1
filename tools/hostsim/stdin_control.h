// With --stdin-control, a thread reads standard input line by line: "close" posts
// WM_CLOSE to the main window, "unload" frees the plug-in; the end of input closes.
#pragma once
#include <windows.h>

namespace hostsim {

enum class StdinCommand : WPARAM { Close = 1, Unload = 2 };

// Starts the reader; it posts kMsgStdinLine with a StdinCommand to `window`.
void StartStdinControl(HWND window);

}  // namespace hostsim

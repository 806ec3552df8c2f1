// With --stdin-control, a thread reads standard input line by line: "close" posts
// WM_CLOSE to the main window, "unload" frees the plug-in, "fonts FAMILY" logs
// whether this process can use a font family; the end of input closes.
#pragma once
#include <windows.h>

namespace hostsim {

enum class StdinCommand : WPARAM { Close = 1, Unload = 2, Fonts = 3 };

// Starts the reader; it posts kMsgStdinLine with a StdinCommand to `window`. For
// Fonts, lparam owns a new std::wstring with the family; the receiver deletes it.
void StartStdinControl(HWND window);

}  // namespace hostsim

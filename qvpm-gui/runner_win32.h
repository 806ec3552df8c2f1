// Runs qvpm without a console window and hands its output to a window while it runs:
// a thread of its own reads the pipe and posts each piece (kOutputMessage, lParam a
// std::string* the window deletes) and at the end the exit status (kDoneMessage,
// wParam the status). The window's thread never waits on qvpm.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace qvgui {

constexpr UINT kOutputMessage = WM_APP + 1;
constexpr UINT kDoneMessage = WM_APP + 2;

// The command line of a program and its arguments, quoted as the C runtime splits it.
std::wstring CommandLine(const std::wstring& program, const std::vector<std::string>& args);

// Starts qvpm; on failure returns the system's error text and posts nothing.
[[nodiscard]] std::string StartQvpm(HWND window, const std::wstring& program, const std::vector<std::string>& args);

// True while a run's reader thread is alive.
bool QvpmRunning();

}  // namespace qvgui

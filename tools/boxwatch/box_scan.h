// Finding a process's message box or dialog and reading its controls.
#pragma once
#include <windows.h>

#include <set>
#include <string>
#include <vector>

namespace boxwatch {

// Which processes to watch: one id, or every process whose executable's file name
// equals `exeName` (ignoring case; looked up again at every scan, so a program that
// starts later is seen too).
struct ProcessFilter {
  DWORD pid = 0;
  std::wstring exeName;
};

// Which windows count: visible top-level windows of those processes with this class
// ("*": any class) whose caption contains `title` (when not empty).
struct WindowFilter {
  std::wstring className = L"#32770";
  std::wstring title;
};

struct Control {
  HWND hwnd = nullptr;
  int id = 0;
  std::wstring className;
  std::wstring text;
  LONG style = 0;
  bool visible = false;
  bool enabled = false;

  bool isButton() const;      // class Button
  bool isPushButton() const;  // a push button (what message boxes carry)
  bool isTextLabel() const;   // a static control showing text (not an icon)
};

struct Box {
  HWND hwnd = nullptr;
  DWORD pid = 0;
  std::wstring className;
  std::wstring caption;
  std::vector<Control> controls;  // all descendants, in window order
};

std::set<DWORD> MatchingProcesses(const ProcessFilter& filter);

// The first window that matches, or a Box with a null hwnd.
Box FindBox(const std::set<DWORD>& pids, const WindowFilter& filter);

// A window's text read through its own thread (works across processes).
std::wstring WindowText(HWND window);

// Re-reads the controls of `box`.
void ReadControls(Box& box);

// Label comparison for buttons: '&' removed, blanks trimmed, case ignored.
std::wstring NormalizeLabel(const std::wstring& label);

}  // namespace boxwatch

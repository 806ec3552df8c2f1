/*
 * Ends one process or a whole process tree, on request asking the windows to close first. The tree
 * is found through system snapshots and ended from the leaves up, with the root last. Each process
 * gets the given time to leave by itself and is terminated if it is still running.
 */
#include "oncue/processes_win32.h"

#include <windows.h>
#include <tlhelp32.h>

#include <set>
#include <vector>

namespace oncue::win32 {
namespace {

constexpr int kMaxTreeDepth = 64;  // process ids can be reused: no endless descent

BOOL CALLBACK PostCloseIfOwned(HWND window, LPARAM pid) {
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  // Posting returns at once, so a window that does not respond cannot hold up the walk.
  if (owner == static_cast<DWORD>(pid)) PostMessageW(window, WM_CLOSE, 0, 0);
  return TRUE;
}

// Every top-level window of the process gets a close request. EnumWindows visits the
// same windows as a walk of the window chain, and also where that chain is incomplete.
void CloseWindowsOf(DWORD pid) { EnumWindows(PostCloseIfOwned, static_cast<LPARAM>(pid)); }

std::vector<DWORD> ChildrenOf(DWORD pid) {
  std::vector<DWORD> children;
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  // A failed snapshot looks like a process without children; the process itself is still ended by
  // the caller.
  if (snap == INVALID_HANDLE_VALUE) return children;
  PROCESSENTRY32W entry{};
  // Process32FirstW fails unless the size is set beforehand.
  entry.dwSize = sizeof entry;
  for (BOOL ok = Process32FirstW(snap, &entry); ok; ok = Process32NextW(snap, &entry)) {
    // The second test keeps a process that is listed as its own parent from becoming its own
    // child.
    if (entry.th32ParentProcessID == pid && entry.th32ProcessID != pid) children.push_back(entry.th32ProcessID);
  }
  CloseHandle(snap);
  return children;
}

void EndTree(DWORD pid, bool closeWindows, DWORD timeoutMs, int depth, std::set<DWORD>& seen) {
  if (depth > kMaxTreeDepth || !seen.insert(pid).second) return;
  for (DWORD child : ChildrenOf(pid)) {
    // The child's own children go first: with A starting B and B starting C, the order is C, B, A.
    EndTree(child, closeWindows, timeoutMs, depth + 1, seen);
    EndProcess(child, closeWindows, timeoutMs);
  }
}

}  // namespace

bool SetPrivilege(const wchar_t* name, bool enable) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return false;
  TOKEN_PRIVILEGES tp{};
  tp.PrivilegeCount = 1;
  bool ok = LookupPrivilegeValueW(nullptr, name, &tp.Privileges[0].Luid) != 0;
  tp.Privileges[0].Attributes = enable ? SE_PRIVILEGE_ENABLED : 0;
  ok = ok && AdjustTokenPrivileges(token, FALSE, &tp, sizeof tp, nullptr, nullptr) != 0;
  CloseHandle(token);
  return ok;
}

void EndProcess(std::uint32_t pid, bool closeWindows, std::uint32_t timeoutMs) {
  SetPrivilege(L"SeDebugPrivilege", true);
  // The open handle also keeps the id from being reused during the wait below.
  HANDLE process = OpenProcess(PROCESS_ALL_ACCESS, FALSE, pid);
  if (!process) return;
  if (closeWindows) {
    CloseWindowsOf(pid);
    // With a timeout of 0 this only checks whether the process has already ended.
    if (WaitForSingleObject(process, timeoutMs) == WAIT_OBJECT_0) {
      CloseHandle(process);
      SetPrivilege(L"SeDebugPrivilege", false);
      return;
    }
  }
  TerminateProcess(process, 0);
  CloseHandle(process);
  SetPrivilege(L"SeDebugPrivilege", false);
}

// The timeout applies to each process in turn, so three processes with 1000 ms each can take about
// three seconds.
void EndProcessTree(std::uint32_t pid, bool closeWindows, std::uint32_t timeoutMs) {
  std::set<DWORD> seen;
  EndTree(pid, closeWindows, timeoutMs, 0, seen);
  EndProcess(pid, closeWindows, timeoutMs);
}

}  // namespace oncue::win32

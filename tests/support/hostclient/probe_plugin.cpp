// probe_plugin.dll: the smallest content plug-in, for hostsim's tests. It offers one
// field "Probe" and no values; when it is unloaded it posts WM_USER + 100 with
// wparam 0xDE to the host window, so a test sees that messages posted during the
// unload still reach the host.
#include <windows.h>

#include <cstring>
#include <cwchar>

namespace {

void CopyText(char* buffer, const char* text, int size) {
  if (buffer != nullptr && size > 0) {
    std::strncpy(buffer, text, static_cast<std::size_t>(size - 1));
    buffer[size - 1] = '\0';
  }
}

// The host window of this process (other hosts may run beside it).
BOOL CALLBACK FindOwnHost(HWND window, LPARAM param) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  wchar_t name[16] = {};
  GetClassNameW(window, name, 16);
  if (pid == GetCurrentProcessId() && std::wcscmp(name, L"TVARNIX") == 0) {
    *reinterpret_cast<HWND*>(param) = window;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

extern "C" __declspec(dllexport) int __stdcall ContentGetSupportedField(int fieldIndex, char* fieldName, char* units,
                                                                        int maxLen) {
  if (fieldIndex != 0) {
    return 0;
  }
  CopyText(fieldName, "Probe", maxLen);
  CopyText(units, "", maxLen);
  return 1;
}

extern "C" __declspec(dllexport) int __stdcall ContentGetValue(char*, int, int, void*, int, int) { return -1; }

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_DETACH) {
    HWND host = nullptr;
    EnumWindows(FindOwnHost, reinterpret_cast<LPARAM>(&host));
    if (host != nullptr) {
      PostMessageW(host, WM_USER + 100, 0xDE, 0);
    }
  }
  return TRUE;
}

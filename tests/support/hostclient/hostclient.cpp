// hostclient: a small client of hostsim for tests. It talks to the host window as
// the programs do and prints one JSON line with what came back.
//
//   hostclient [--hwnd N] find                  {"hwnd","pid"}; exit 1 when no window
//   hostclient [--hwnd N] command W L [post]    message 1075 sent (or posted): {"result"}
//   hostclient [--hwnd N] copydata TAG HEX      WM_COPYDATA, TAG two letters or a number,
//                                               HEX the bytes: {"result"}
//   hostclient [--hwnd N] version               product version of the window's program:
//                                               {"exe","version","packed"}
//   hostclient keys CLASS|HWND TEXT [enter]     brings the window (the first of CLASS, or
//                                               the handle) to the front and types TEXT
//                                               (then Enter): {"sent"}
//   hostclient env [CODE]                       {"VARNIX_PATH","VARNIX_INI"} (null when
//                                               unset); exits with CODE
//   hostclient msgbox CAPTION TEXT [STYLE]      MessageBoxW; prints {"answer"}, exits with it
//   hostclient [--hwnd N] state                 the window's show state as seen from another
//                                               process: {"visible","iconic","zoomed","exstyle"}
//   hostclient window CLASS TITLE SECONDS       a topmost top-level window of CLASS in this
//                                               process: prints {"hwnd","pid"}, then keeps it
//                                               for SECONDS and exits 0
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <string>
#include <vector>

#include "common/win32/wide.h"
#include "host/host.h"
#include "tools/hostsim/json_line.h"
#include "tools/hostsim/version_resource.h"

namespace {

using Args = std::vector<std::wstring>;

long long Number(const std::wstring& text) { return std::wcstoll(text.c_str(), nullptr, 0); }

int Print(const tooljson::Object& object, int code = 0) {
  std::printf("%s\n", object.str().c_str());
  return code;
}

int Usage() {
  std::fprintf(stderr, "usage: hostclient [--hwnd N] find|command|copydata|version|keys|env|msgbox|state|window ...\n");
  return 2;
}

std::string HexToBytes(const std::wstring& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes += static_cast<char>(std::wcstol(hex.substr(i, 2).c_str(), nullptr, 16));
  }
  return bytes;
}

ULONG_PTR TagValue(const std::wstring& tag) {
  if (tag.size() == 2 && !iswdigit(tag[0])) {
    return static_cast<ULONG_PTR>(tag[0]) | (static_cast<ULONG_PTR>(tag[1]) << 8);  // "EM" is 0x4D45
  }
  return static_cast<ULONG_PTR>(Number(tag));
}

int Find(HWND host) {
  if (host == nullptr) {
    return Print(tooljson::Object().boolean("found", false), 1);
  }
  DWORD pid = 0;
  GetWindowThreadProcessId(host, &pid);
  return Print(tooljson::Object().unsignedNumber("hwnd", reinterpret_cast<UINT_PTR>(host)).unsignedNumber("pid", pid));
}

int Command(HWND host, const Args& args) {
  const WPARAM wparam = static_cast<WPARAM>(Number(args[1]));
  const LPARAM lparam = static_cast<LPARAM>(Number(args[2]));
  if (args.size() > 3 && args[3] == L"post") {
    return Print(tooljson::Object().boolean("posted", PostMessageW(host, host::kCommandMessage, wparam, lparam) != 0));
  }
  return Print(tooljson::Object().number("result", SendMessageW(host, host::kCommandMessage, wparam, lparam)));
}

int CopyData(HWND host, const Args& args) {
  std::string bytes = HexToBytes(args[2]);
  COPYDATASTRUCT data = {};
  data.dwData = TagValue(args[1]);
  data.cbData = static_cast<DWORD>(bytes.size());
  data.lpData = bytes.empty() ? nullptr : bytes.data();
  return Print(
      tooljson::Object().number("result", SendMessageW(host, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data))));
}

int Version(HWND host) {
  DWORD pid = 0;
  GetWindowThreadProcessId(host, &pid);
  win32::UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  wchar_t path[MAX_PATH + 1] = {};
  DWORD size = MAX_PATH;
  if (!process || !QueryFullProcessImageNameW(process.get(), 0, path, &size)) {
    return Print(tooljson::Object().text("error", win32::ErrorText(GetLastError())), 1);
  }
  const auto version = hostsim::ReadProductVersion(path);
  if (!version) {
    return Print(tooljson::Object().text("exe", win32::Narrow(path)).text("error", "no version resource"), 1);
  }
  const auto& v = *version;
  const unsigned packed = (((v[0] << 8) | v[1]) << 16) | v[2];  // 8.5.2 is 0x08050002
  return Print(tooljson::Object()
                   .text("exe", win32::Narrow(path))
                   .text("version", hostsim::VersionText(v))
                   .unsignedNumber("packed", packed));
}

void PressKey(WORD vk, WCHAR unicode) {
  INPUT input[2] = {};
  for (int i = 0; i < 2; ++i) {
    input[i].type = INPUT_KEYBOARD;
    input[i].ki.wVk = vk;
    input[i].ki.wScan = unicode != 0 ? unicode : static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
    input[i].ki.dwFlags = (unicode != 0 ? KEYEVENTF_UNICODE : 0) | (i == 1 ? KEYEVENTF_KEYUP : 0);
  }
  SendInput(1, &input[0], sizeof(INPUT));
  SendInput(1, &input[1], sizeof(INPUT));
}

int Keys(const Args& args) {
  const bool byHandle = !args[1].empty() && iswdigit(args[1][0]);
  const HWND target =
      byHandle ? reinterpret_cast<HWND>(static_cast<UINT_PTR>(Number(args[1]))) : FindWindowW(args[1].c_str(), nullptr);
  if (target == nullptr) {
    return Print(tooljson::Object().boolean("sent", false).text("error", "no window"), 1);
  }
  SetForegroundWindow(target);
  for (const wchar_t ch : args[2]) {
    const SHORT scan = VkKeyScanW(ch);
    const bool plain = scan != -1 && (scan & 0xFF00) == 0;
    PressKey(plain ? static_cast<WORD>(scan & 0xFF) : 0, plain ? 0 : ch);
  }
  if (args.size() > 3 && args[3] == L"enter") {
    PressKey(VK_RETURN, 0);
  }
  return Print(tooljson::Object().boolean("sent", true));
}

tooljson::Object& AddVariable(tooljson::Object& object, const char* name) {
  const std::wstring wideName = win32::Widen(name);
  const DWORD size = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
  if (size == 0) {
    return object.raw(name, "null");
  }
  std::wstring value(size, L'\0');
  value.resize(GetEnvironmentVariableW(wideName.c_str(), value.data(), size));
  return object.text(name, win32::Narrow(value));
}

int Env(const Args& args) {
  tooljson::Object object;
  AddVariable(object, host::kEnvPath);
  AddVariable(object, host::kEnvIni);
  return Print(object, args.size() > 1 ? static_cast<int>(Number(args[1])) : 0);
}

int MsgBox(const Args& args) {
  const UINT style = args.size() > 3 ? static_cast<UINT>(Number(args[3])) : MB_OKCANCEL;
  const int answer = MessageBoxW(nullptr, args[2].c_str(), args[1].c_str(), style);
  return Print(tooljson::Object().number("answer", answer), answer);
}

int State(HWND window) {
  if (window == nullptr || !IsWindow(window)) {
    return Print(tooljson::Object().boolean("found", false), 1);
  }
  return Print(tooljson::Object()
                   .boolean("visible", IsWindowVisible(window) != 0)
                   .boolean("iconic", IsIconic(window) != 0)
                   .boolean("zoomed", IsZoomed(window) != 0)
                   .unsignedNumber("exstyle", static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE))));
}

// Topmost so that it comes before any window of the same class in the z-order that
// a search walks.
int OwnWindow(const Args& args) {
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = args[1].c_str();
  RegisterClassW(&windowClass);
  HWND window = CreateWindowExW(WS_EX_TOPMOST, args[1].c_str(), args[2].c_str(), WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                                nullptr, nullptr, windowClass.hInstance, nullptr);
  if (window == nullptr) {
    return Print(tooljson::Object().text("error", win32::ErrorText(GetLastError())), 1);
  }
  ShowWindow(window, SW_SHOWNOACTIVATE);
  Print(tooljson::Object()
            .unsignedNumber("hwnd", reinterpret_cast<UINT_PTR>(window))
            .unsignedNumber("pid", GetCurrentProcessId()));
  std::fflush(stdout);
  const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(Number(args[3])) * 1000;
  while (GetTickCount64() < end) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      DispatchMessageW(&msg);
    }
  }
  DestroyWindow(window);
  return 0;
}

int Dispatch(HWND host, const Args& args) {
  const std::wstring& name = args[0];
  const std::size_t count = args.size();
  if (name == L"find") return Find(host);
  if (name == L"command" && count >= 3) return Command(host, args);
  if (name == L"copydata" && count >= 3) return CopyData(host, args);
  if (name == L"version") return Version(host);
  if (name == L"keys" && count >= 3) return Keys(args);
  if (name == L"env") return Env(args);
  if (name == L"msgbox" && count >= 3) return MsgBox(args);
  if (name == L"state") return State(host);
  if (name == L"window" && count >= 4) return OwnWindow(args);
  return Usage();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  Args args(argv + 1, argv + argc);
  HWND host = nullptr;
  if (args.size() >= 2 && args[0] == L"--hwnd") {
    host = reinterpret_cast<HWND>(static_cast<UINT_PTR>(Number(args[1])));
    args.erase(args.begin(), args.begin() + 2);
  } else {
    host = FindWindowW(reinterpret_cast<const wchar_t*>(host::kMainWindowClass), nullptr);
  }
  return args.empty() ? Usage() : Dispatch(host, args);
}

#include "oncue/system_win32.h"

#include <shlwapi.h>

#include <vector>

#include "common/win32/wide.h"
#include "host/host.h"
#include "oncue/processes_win32.h"

namespace oncue::win32 {
namespace {

using ::win32::AsU16;
using ::win32::AsWide;

// Includes the terminating zero, which leaves 65535 characters for the value itself.
constexpr DWORD kIniValueChars = 65536;
constexpr size_t kMaxFileBytes = 64u << 20;  // scripts and language files are small

const wchar_t* W(const std::u16string& s) { return AsWide(s); }

std::u16string FromBuffer(const std::vector<wchar_t>& buffer) { return AsU16(std::wstring_view(buffer.data())); }

HKEY RootKey(TRegRoot root) {
  switch (root) {
    case TRegRoot::LocalMachine: return HKEY_LOCAL_MACHINE;
    case TRegRoot::ClassesRoot: return HKEY_CLASSES_ROOT;
    case TRegRoot::CurrentConfig: return HKEY_CURRENT_CONFIG;
    case TRegRoot::CurrentUser: return HKEY_CURRENT_USER;
    default: return HKEY_USERS;
  }
}

// The view is always named explicitly. Otherwise it would depend on whether the process is 32-bit
// or 64-bit.
REGSAM View(bool wide) { return wide ? KEY_WOW64_64KEY : KEY_WOW64_32KEY; }

// Owns an open registry key.
class RegKey {
 public:
  RegKey() = default;
  // A copy would close the same handle twice.
  RegKey(const RegKey&) = delete;
  RegKey& operator=(const RegKey&) = delete;
  ~RegKey() {
    if (key_) RegCloseKey(key_);
  }
  // Meant for one open call per object, since a second would overwrite the first handle without
  // closing it.
  HKEY* out() { return &key_; }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

}  // namespace

std::optional<std::u16string> SystemWin32::GetEnv(const std::u16string& name) {
  // Cleared so that the error checked after a result of 0 comes from this query and not from an
  // earlier call.
  SetLastError(0);
  DWORD size = GetEnvironmentVariableW(W(name), nullptr, 0);
  if (size == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::u16string();
  }
  // With no buffer given, the returned size already counts the terminating zero; one more element
  // stays zero after it.
  std::vector<wchar_t> buffer(size + 1, 0);
  GetEnvironmentVariableW(W(name), buffer.data(), size + 1);
  return FromBuffer(buffer);
}

bool SystemWin32::SetEnv(const std::u16string& name, const std::u16string& value) {
  return SetEnvironmentVariableW(W(name), W(value)) != 0;
}

void SystemWin32::ShowBox(std::uintptr_t owner, const std::u16string& text, const std::u16string& caption) {
  MessageBoxW(reinterpret_cast<HWND>(owner), W(text), W(caption), MB_OK);
}

std::optional<std::string> SystemWin32::ReadFile(const std::u16string& path) {
  ::win32::UniqueHandle file(CreateFileW(W(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return std::nullopt;
  std::string bytes;
  char chunk[65536];
  DWORD got = 0;
  // The limit is tested before each append, so a longer file is cut off at about 64 MiB without an
  // error. A read that fails midway likewise returns the bytes gathered so far.
  while (::ReadFile(file.get(), chunk, sizeof chunk, &got, nullptr) && got > 0 && bytes.size() < kMaxFileBytes) {
    bytes.append(chunk, got);
  }
  return bytes;
}

bool SystemWin32::FindFirst(const std::u16string& path) {
  WIN32_FIND_DATAW data;
  HANDLE h = FindFirstFileW(W(path), &data);
  if (h == INVALID_HANDLE_VALUE) return false;
  FindClose(h);
  return true;
}

std::u16string SystemWin32::DecodeAnsi(std::string_view bytes, unsigned codePage) {
  // The conversion call treats a length of 0 as an error, so empty input is answered here.
  if (bytes.empty()) return {};
  const UINT cp = codePage ? codePage : CP_ACP;
  const int n = MultiByteToWideChar(cp, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  // A code page the system can't convert from falls back to the default one. The second attempt
  // passes 0, so the recursion goes one level deep at most.
  if (n <= 0) return codePage ? DecodeAnsi(bytes, 0) : std::u16string();
  std::wstring out(n, L'\0');
  MultiByteToWideChar(cp, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(), n);
  return AsU16(out);
}

std::string SystemWin32::ToAnsi(const std::u16string& text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_ACP, 0, W(text), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n : 0, '\0');
  if (n > 0) WideCharToMultiByte(CP_ACP, 0, W(text), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::u16string SystemWin32::Upper(const std::u16string& text) {
  std::u16string out = text;
  // Converts in place, character by character, so the length stays the same.
  if (!out.empty()) CharUpperBuffW(reinterpret_cast<wchar_t*>(out.data()), static_cast<DWORD>(out.size()));
  return out;
}

std::u16string SystemWin32::Lower(const std::u16string& text) {
  std::u16string out = text;
  if (!out.empty()) CharLowerBuffW(reinterpret_cast<wchar_t*>(out.data()), static_cast<DWORD>(out.size()));
  return out;
}

std::u16string SystemWin32::IniRead(const std::u16string& file, const std::u16string& section,
                                    const std::u16string& key, const std::u16string& def) {
  std::vector<wchar_t> buffer(kIniValueChars, 0);
  GetPrivateProfileStringW(W(section), W(key), W(def), buffer.data(), kIniValueChars, W(file));
  return FromBuffer(buffer);
}

bool SystemWin32::IniWrite(const std::u16string& file, const std::u16string& section, const std::u16string& key,
                           const std::u16string& value) {
  return WritePrivateProfileStringW(W(section), W(key), W(value), W(file)) != 0;
}

void SystemWin32::IniFlush(const std::u16string& file) {
  // Three null arguments make the profile function flush its cached copy of the file instead of
  // writing an entry.
  WritePrivateProfileStringW(nullptr, nullptr, nullptr, W(file));
}

bool SystemWin32::IniDelete(const std::u16string& file, const std::u16string& section,
                            const std::optional<std::u16string>& key) {
  // The null value is what deletes the key; a null key widens that to the section.
  return WritePrivateProfileStringW(W(section), key ? W(*key) : nullptr, nullptr, W(file)) != 0;
}

void SystemWin32::PostCommand(std::uintptr_t window, std::uint32_t command, std::int64_t value) {
  // Posting returns at once, without waiting for the window to handle the command.
  PostMessageW(reinterpret_cast<HWND>(window), host::kCommandMessage, static_cast<WPARAM>(command),
               static_cast<LPARAM>(value));
}

void SystemWin32::SendCopyData(std::uintptr_t window, std::uint32_t tag, const std::string& data) {
  std::string buffer = data + '\0';  // the terminating zero is part of the sent length
  // The receiver sees this memory only while it handles the message, so it has to be sent, not
  // posted. For 5 bytes of data the length is 6.
  COPYDATASTRUCT cds{static_cast<ULONG_PTR>(tag), static_cast<DWORD>(buffer.size()), buffer.data()};
  const auto hwnd = reinterpret_cast<HWND>(window);
  const auto lparam = reinterpret_cast<LPARAM>(&cds);
  if (sendLimitMs_ == 0) {
    SendMessageW(hwnd, WM_COPYDATA, 0, lparam);
    return;
  }
  DWORD_PTR reply = 0;
  // Also gives up early when the window's thread is hung. The result and the reply are dropped, so
  // the caller doesn't learn of a timeout.
  SendMessageTimeoutW(hwnd, WM_COPYDATA, 0, lparam, SMTO_ABORTIFHUNG, sendLimitMs_, &reply);
}

std::u16string SystemWin32::AssociatedExe(const std::u16string& extension) {
  std::vector<wchar_t> buffer(1025, 0);
  // One less than the buffer, so its last element stays zero for FromBuffer. A longer path fails
  // because of ASSOCF_NOTRUNCATE and gives an empty text instead of a cut one.
  DWORD size = 1024;
  if (AssocQueryStringW(ASSOCF_NOTRUNCATE, ASSOCSTR_EXECUTABLE, W(extension), L"open", buffer.data(), &size) != S_OK) {
    return {};
  }
  return FromBuffer(buffer);
}

std::optional<std::uint32_t> SystemWin32::StartProcess(const TProcessStart& start) {
  // CreateProcessW may write into the command line, so it gets a copy of its own.
  std::wstring commandLine(AsWide(start.commandLine));
  STARTUPINFOW si{};
  si.cb = sizeof si;
  // Without this flag the new process would ignore wShowWindow.
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = static_cast<WORD>(start.showState);
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      start.folder.empty() ? nullptr : W(start.folder), &si, &pi)) {
    return std::nullopt;
  }
  // The outcome of the wait is not looked at: the id is returned whether the process ended or the
  // time ran out, and in the latter case the process goes on running.
  if (start.wait) WaitForSingleObject(pi.hProcess, start.waitMs ? *start.waitMs : INFINITE);
  CloseHandle(pi.hThread);  // only the id is needed later
  CloseHandle(pi.hProcess);
  return pi.dwProcessId;
}

void SystemWin32::EndProcess(std::uint32_t pid, bool tree, bool closeWin, std::uint32_t timeoutMs) {
  if (tree)
    EndProcessTree(pid, closeWin, timeoutMs);
  else
    win32::EndProcess(pid, closeWin, timeoutMs);
}

void SystemWin32::Sleep(std::uint32_t ms) { ::Sleep(ms); }

double SystemWin32::UptimeMs() {
  LARGE_INTEGER counter{}, frequency{};
  QueryPerformanceCounter(&counter);
  QueryPerformanceFrequency(&frequency);
  // Ticks divided by ticks per second, in milliseconds: 25,000,000 ticks at 10,000,000 per second
  // give 2500.
  return frequency.QuadPart ? static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart) * 1000.0
                            : 0.0;
}

void SystemWin32::AddFont(const std::u16string& file, std::uint32_t flag) {
  AddFontResourceExW(W(file), flag, nullptr);
}

void SystemWin32::RemoveFont(const std::u16string& file, std::uint32_t flag) {
  RemoveFontResourceExW(W(file), flag, nullptr);
}

// Loading the module again by its own path raises its reference count, so one FreeLibrary by the
// host no longer unloads it.
void SystemWin32::PinModule() { LoadLibraryW(::win32::ModulePath(self_).c_str()); }

std::optional<TRegValue> SystemWin32::RegQuery(TRegRoot root, bool wide, const std::u16string& path,
                                               const std::u16string& name) {
  RegKey key;
  if (RegOpenKeyExW(RootKey(root), W(path), 0, KEY_READ | View(wide), key.out()) != ERROR_SUCCESS) return std::nullopt;
  DWORD type = 0, size = 0;
  // Asks only for the size. If the value grows before the second query, that query fails and the
  // result is none.
  if (RegQueryValueExW(key.get(), W(name), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
  TRegValue value{type, std::string(size, '\0')};
  if (RegQueryValueExW(key.get(), W(name), nullptr, &type, reinterpret_cast<BYTE*>(value.data.data()), &size) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  value.data.resize(size);
  return value;
}

bool SystemWin32::RegSet(TRegRoot root, bool wide, const std::u16string& path, const std::u16string& name,
                         const TRegValue& value) {
  RegKey key;
  // Creates the key and missing parents when needed, so a write doesn't require an existing path.
  if (RegCreateKeyExW(RootKey(root), W(path), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE | View(wide), nullptr,
                      key.out(), nullptr) != ERROR_SUCCESS) {
    return false;
  }
  return RegSetValueExW(key.get(), W(name), 0, value.type, reinterpret_cast<const BYTE*>(value.data.data()),
                        static_cast<DWORD>(value.data.size())) == ERROR_SUCCESS;
}

bool SystemWin32::RegRemoveValue(TRegRoot root, bool wide, const std::u16string& path, const std::u16string& name) {
  RegKey key;
  if (RegOpenKeyExW(RootKey(root), W(path), 0, KEY_WRITE | View(wide), key.out()) != ERROR_SUCCESS) return false;
  return RegDeleteValueW(key.get(), W(name)) == ERROR_SUCCESS;
}

bool SystemWin32::RegRemoveKey(TRegRoot root, bool wide, const std::u16string& parent, const std::u16string& name) {
  RegKey key;
  if (RegOpenKeyExW(RootKey(root), W(parent), 0, KEY_WRITE | View(wide), key.out()) != ERROR_SUCCESS) return false;
  // The call removes a key only when it has no subkeys. It takes the view again, since the name is
  // looked up in that view.
  return RegDeleteKeyExW(key.get(), W(name), View(wide), 0) == ERROR_SUCCESS;
}

std::uintptr_t SystemWin32::LoadLib(const std::u16string& path) {
  return reinterpret_cast<std::uintptr_t>(LoadLibraryW(W(path)));
}

void SystemWin32::FreeLib(std::uintptr_t module) { FreeLibrary(reinterpret_cast<HMODULE>(module)); }

void* SystemWin32::GetProc(std::uintptr_t module, const std::string& name) {
  return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(module), name.c_str()));
}

}  // namespace oncue::win32

#include "ravlin/win32/system_win32.h"

#include <windows.h>
#include <shlobj.h>

#include <vector>

#include "common/win32/wide.h"

namespace ravlin {
namespace {

// Expansion results and special folders fit this (the engine refuses longer paths later).
constexpr DWORD kExpandLimit = 32768;

}  // namespace

std::u16string ProfileWin32::read(std::u16string_view file, std::u16string_view section, std::u16string_view key,
                                  std::u16string_view fallback, std::size_t maxChars) {
  std::vector<wchar_t> buffer(maxChars + 1);
  DWORD n = GetPrivateProfileStringW(WideText(section).c_str(), WideText(key).c_str(), WideText(fallback).c_str(),
                                     buffer.data(), static_cast<DWORD>(buffer.size()), WideText(file).c_str());
  return win32::AsU16(std::wstring_view(buffer.data(), n));
}

bool ProfileWin32::write(std::u16string_view file, std::u16string_view section, std::u16string_view key,
                         const std::u16string* value) {
  std::wstring text = value ? WideText(*value) : std::wstring();
  // A null value removes the key, whereas an empty string leaves the key there with no text.
  return WritePrivateProfileStringW(WideText(section).c_str(), WideText(key).c_str(), value ? text.c_str() : nullptr,
                                    WideText(file).c_str()) != 0;
}

std::uint32_t SystemWin32::tickCount() { return GetTickCount(); }

void SystemWin32::sleep(std::uint32_t milliseconds) { Sleep(milliseconds); }

LocalTime SystemWin32::localTime() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  return {t.wHour, t.wMinute, t.wSecond};
}

std::uint32_t SystemWin32::processId() { return GetCurrentProcessId(); }

std::u16string SystemWin32::expandEnvironment(std::u16string_view text) {
  std::wstring source = WideText(text);
  std::vector<wchar_t> buffer(kExpandLimit);
  DWORD n = ExpandEnvironmentStringsW(source.c_str(), buffer.data(), kExpandLimit);
  // On success n includes the terminator, hence the n - 1 below. When the result does not fit, n
  // is the size needed and the buffer is unusable, so the text goes back unexpanded.
  if (n == 0 || n > kExpandLimit) return std::u16string(text);
  return win32::AsU16(std::wstring_view(buffer.data(), n - 1));
}

std::optional<std::u16string> SystemWin32::specialFolder(int csidl) {
  wchar_t buffer[MAX_PATH] = {};
  if (!SHGetSpecialFolderPathW(nullptr, buffer, csidl, FALSE)) return std::nullopt;
  return win32::AsU16(buffer);
}

void SystemWin32::appendLog(std::u16string_view path, std::string_view bom, std::string_view bytes) {
  // Append access puts each write at the end of the file. Sharing allows readers only, so while
  // one process has the log open another cannot open it to write, and its line is lost.
  win32::UniqueHandle file(CreateFileW(WideText(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return;
  LARGE_INTEGER size{};
  DWORD written = 0;
  if (GetFileSizeEx(file.get(), &size) && size.QuadPart == 0) {
    WriteFile(file.get(), bom.data(), static_cast<DWORD>(bom.size()), &written, nullptr);
  }
  WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

bool SystemWin32::errorBox(std::u16string_view text) {
  std::string ansi = toAnsi(text);
  return MessageBoxA(nullptr, ansi.c_str(), "RAVLIN", MB_OKCANCEL | MB_ICONWARNING) == IDOK;
}

void SystemWin32::usageBox(std::u16string_view text) {
  MessageBoxW(nullptr, WideText(text).c_str(), L"RAVLIN", MB_OK | MB_ICONINFORMATION);
}

void SystemWin32::exitNow(int code) { ExitProcess(static_cast<UINT>(code)); }

std::string SystemWin32::toAnsi(std::u16string_view text) {
  if (text.empty()) return {};
  std::wstring wide = WideText(text);
  int n = WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0)
    WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace ravlin

#include "common/win32/wide.h"

#include "common/text/utf.h"

namespace win32 {

std::wstring Widen(std::string_view utf8) {
  const std::u16string u16 = text::Utf8ToUtf16(utf8);
  // Passing the size keeps zeros inside the text.
  return {reinterpret_cast<const wchar_t*>(u16.data()), u16.size()};
}

std::string Narrow(std::wstring_view wide) { return text::Utf16ToUtf8(AsU16(wide)); }

std::string ErrorText(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD n =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring message = n ? std::wstring(buffer, n) : L"error " + std::to_wstring(code);
  if (buffer) {
    LocalFree(buffer);
  }
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ')) {
    message.pop_back();
  }
  return Narrow(message);
}

std::wstring ModulePath(HMODULE module) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) {
      return {};
    }
    // A path that was cut returns the full buffer size, so only a smaller count proves it
    // complete.
    if (n < path.size()) {
      path.resize(n);
      return path;
    }
    path.resize(path.size() * 2);  // cut: grow and ask again
  }
}

}  // namespace win32

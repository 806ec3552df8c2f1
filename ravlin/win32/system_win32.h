// The profile API and the rest of the system for the engine, on Win32.
#pragma once
#include <string>

#include "ravlin/engine/platform.h"

namespace ravlin {

// Engine text for a W call (both are UTF-16 on Windows).
inline std::wstring WideText(std::u16string_view s) { return {reinterpret_cast<const wchar_t*>(s.data()), s.size()}; }

class ProfileWin32 : public Profile {
 public:
  std::u16string read(std::u16string_view file, std::u16string_view section, std::u16string_view key,
                      std::u16string_view fallback, std::size_t maxChars) override;
  bool write(std::u16string_view file, std::u16string_view section, std::u16string_view key,
             const std::u16string* value) override;
};

class SystemWin32 : public System {
 public:
  std::uint32_t tickCount() override;
  void sleep(std::uint32_t milliseconds) override;
  LocalTime localTime() override;
  std::uint32_t processId() override;
  std::u16string expandEnvironment(std::u16string_view text) override;
  std::optional<std::u16string> specialFolder(int csidl) override;
  void appendLog(std::u16string_view path, std::string_view bom, std::string_view bytes) override;
  bool errorBox(std::u16string_view text) override;
  void usageBox(std::u16string_view text) override;
  [[noreturn]] void exitNow(int code) override;
  std::string toAnsi(std::u16string_view text) override;
};

}  // namespace ravlin

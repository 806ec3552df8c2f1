// Small Win32 helpers shared by the Windows shells: wide strings and owned handles.
#pragma once
#include <windows.h>

#include <string>
#include <string_view>
#include <utility>

namespace win32 {

// UTF-8 <-> wide text (invalid input becomes U+FFFD, never fails).
std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view wide);

// wchar_t and char16_t are both UTF-16 units on Windows; these change only the pointer type.
// The pointer is only as long-lived as the argument; literals such as
// host::kMainWindowClass take the pointer overload and never make a temporary.
inline const wchar_t* AsWide(const char16_t* s) { return reinterpret_cast<const wchar_t*>(s); }
inline const wchar_t* AsWide(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }
inline std::u16string AsU16(std::wstring_view s) { return {reinterpret_cast<const char16_t*>(s.data()), s.size()}; }

// The system's text for an error code, without the trailing line break.
std::string ErrorText(DWORD code);

// Full path of a module's file (the running program when `module` is null).
std::wstring ModulePath(HMODULE module = nullptr);

// Owns a kernel handle and closes it once.
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE h) : h_(h) {}
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  UniqueHandle(UniqueHandle&& o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
  UniqueHandle& operator=(UniqueHandle&& o) noexcept {
    if (this != &o) {
      reset(std::exchange(o.h_, nullptr));
    }
    return *this;
  }
  ~UniqueHandle() { reset(); }

  HANDLE get() const { return h_; }
  explicit operator bool() const { return h_ != nullptr && h_ != INVALID_HANDLE_VALUE; }
  void reset(HANDLE h = nullptr) {
    if (*this) {
      CloseHandle(h_);
    }
    h_ = h;
  }

 private:
  HANDLE h_ = nullptr;
};

}  // namespace win32

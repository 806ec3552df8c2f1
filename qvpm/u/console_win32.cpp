/*
 * Writes text to a standard stream, as wide characters on a console and as unchanged bytes
 * elsewhere.
 */
#include "common/win32/wide.h"
#include "qvpm/u/console.h"

namespace u {
namespace {

void writeTo(DWORD which, std::string_view utf8) {
  HANDLE h = GetStdHandle(which);
  // A program without a console may have no standard handles; its text is dropped.
  if (h == nullptr || h == INVALID_HANDLE_VALUE) {
    return;
  }
  DWORD mode = 0;
  // Succeeds only for a console, so pipes and files take the byte loop below.
  if (GetConsoleMode(h, &mode)) {
    const std::wstring wide = win32::Widen(utf8);
    DWORD written = 0;
    WriteConsoleW(h, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  while (!utf8.empty()) {
    DWORD written = 0;
    if (!WriteFile(h, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr) || written == 0) {
      return;
    }
    utf8.remove_prefix(written);
  }
}

}  // namespace

void WriteStream(bool toErr, std::string_view utf8) { writeTo(toErr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE, utf8); }

}  // namespace u

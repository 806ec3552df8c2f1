/*
 * Finds a program's description by loading its version resource and trying the languages that the
 * resource itself lists, in their order, until one has the text.
 */
#include <windows.h>

#include <cwchar>
#include <vector>

#include "common/win32/wide.h"
#include "pickora/shell_win32.h"

namespace pickora {

std::optional<std::u16string> DescribeFileWin32(const std::u16string& path) {
  const DWORD flags = FILE_VER_GET_NEUTRAL | FILE_VER_GET_LOCALISED;
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeExW(flags, win32::AsWide(path), &ignored);
  if (size == 0) {
    return std::nullopt;
  }
  std::vector<BYTE> data(size);
  if (!GetFileVersionInfoW(win32::AsWide(path), 0, size, data.data())) {
    return std::nullopt;
  }
  struct Translation {
    WORD language;
    WORD codePage;
  };
  Translation* translations = nullptr;
  UINT translationBytes = 0;
  if (!VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations),
                      &translationBytes)) {
    return std::nullopt;
  }
  // The block is an array of four-byte pairs, so 8 bytes mean two languages to try.
  for (UINT i = 0; i < translationBytes / sizeof(Translation); ++i) {
    wchar_t query[64];
    // Each number is padded to four hex digits: language 0x0409 with code page 1200 asks for
    // \StringFileInfo\040904b0\FileDescription.
    std::swprintf(query, 64, L"\\StringFileInfo\\%04x%04x\\%ls", translations[i].language, translations[i].codePage,
                  L"FileDescription");
    wchar_t* value = nullptr;
    UINT length = 0;
    if (VerQueryValueW(data.data(), query, reinterpret_cast<void**>(&value), &length) && value != nullptr) {
      // The length may count the closing null; wcsnlen stops there and never reads beyond the
      // length.
      return win32::AsU16(std::wstring_view(value, wcsnlen(value, length)));
    }
  }
  return std::nullopt;
}

}  // namespace pickora

/*
 * Reads the product version out of a file's version resource and formats it as text; a failure at
 * any step gives an empty optional.
 */
#include "tools/hostsim/version_resource.h"

#include <vector>

namespace hostsim {

std::optional<std::array<unsigned, 4>> ReadProductVersion(const std::wstring& file) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
  if (size == 0) {
    return std::nullopt;
  }
  std::vector<unsigned char> block(size);
  if (!GetFileVersionInfoW(file.c_str(), 0, size, block.data())) {
    return std::nullopt;
  }
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT fixedSize = 0;
  // The result points into block, so the numbers are copied out before block is destroyed.
  if (!VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedSize) ||
      fixedSize < sizeof(VS_FIXEDFILEINFO) || fixed->dwSignature != 0xFEEF04BD) {
    return std::nullopt;
  }
  // Each DWORD packs two 16-bit numbers: 0x00080005 gives 8 and 5.
  return std::array<unsigned, 4>{HIWORD(fixed->dwProductVersionMS), LOWORD(fixed->dwProductVersionMS),
                                 HIWORD(fixed->dwProductVersionLS), LOWORD(fixed->dwProductVersionLS)};
}

std::string VersionText(const std::array<unsigned, 4>& version) {
  return std::to_string(version[0]) + "." + std::to_string(version[1]) + "." + std::to_string(version[2]);
}

}  // namespace hostsim

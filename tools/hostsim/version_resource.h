// The product version in a file's version resource (VS_FIXEDFILEINFO), as the
// programs that talk to the host read it.
#pragma once
#include <windows.h>

#include <array>
#include <optional>
#include <string>

namespace hostsim {

// Major, minor, build, revision; nothing when the file has no fixed version block.
std::optional<std::array<unsigned, 4>> ReadProductVersion(const std::wstring& file);

// "8.5.2" (the revision is left out).
std::string VersionText(const std::array<unsigned, 4>& version);

}  // namespace hostsim

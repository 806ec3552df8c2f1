// Ending processes that scripts started with ShellExec /T or /TT.
#pragma once
#include <cstdint>

namespace oncue::win32 {

bool SetPrivilege(const wchar_t* name, bool enable);
void EndProcess(std::uint32_t pid, bool closeWindows, std::uint32_t timeoutMs);
// Descendants first (depth first), then the process itself.
void EndProcessTree(std::uint32_t pid, bool closeWindows, std::uint32_t timeoutMs);

}  // namespace oncue::win32

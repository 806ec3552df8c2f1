// Keyloom's usage text.
#pragma once
#include <string>

namespace keyloom {

inline constexpr int kExitHelp = 1;
inline constexpr int kExitSuccess = 0;

// The whole usage text, every line ending with a newline; `program` is the name as typed.
std::string UsageText(const std::string& program);

}  // namespace keyloom

// The longest text a script can make. Texts that double at every step (a variable
// expanded into itself, replacements nested in one expression) would otherwise
// take all memory of the host process. Going past the bound raises
// std::length_error, which ends the section as running out of memory does
// (message 8).
#pragma once
#include <cstddef>
#include <stdexcept>

namespace oncue {

inline constexpr std::size_t kMaxTextChars = std::size_t{1} << 22;  // 8 MB

// Throws std::length_error when a text of `chars` characters would be too long.
inline void CheckTextSize(std::size_t chars) {
  if (chars > kMaxTextChars) throw std::length_error("script text too long");
}

}  // namespace oncue

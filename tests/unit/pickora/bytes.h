// Helpers for writing byte strings in tests.
#pragma once
#include <initializer_list>
#include <string>
#include <string_view>

namespace pickora_test {

inline std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) {
    out.push_back(static_cast<char>(v));
  }
  return out;
}

// A stored text: UTF-16 length + 1, UTF-8 length + 1, the bytes and a zero.
inline std::string StoredAscii(std::string_view text) {
  auto n = static_cast<int>(text.size() + 1);
  return Bytes({n & 0xFF, n >> 8, n & 0xFF, n >> 8}) + std::string(text) + std::string(1, '\0');
}

}  // namespace pickora_test

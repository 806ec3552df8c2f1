// Key paths, value formats and the registry commands RegRead, RegWrite, RegDelete.
#pragma once
#include <optional>
#include <string>

#include "oncue/system_api.h"

namespace oncue {

struct TKeyPath {
  TRegRoot root = TRegRoot::CurrentUser;
  bool wide = false;  // the 64-bit view (root name ended with "64")
  std::u16string rest;
};

// Root name (case-sensitive, optional "64"), a backslash, the rest.
std::optional<TKeyPath> ParseKey(const std::u16string& path);
// Even count of hex digits to bytes, first digit high.
std::optional<std::string> ParseHexBytes(const std::u16string& text);
// A stored value as RegRead writes it; none for a type it does not read.
std::optional<std::u16string> FormatRegValue(const TRegValue& value, bool hex, int element);

}  // namespace oncue

// Short conversions for test tables written as UTF-8 literals.
#pragma once
#include <string>

#include "common/text/utf.h"

namespace oncue::testing {
inline std::u16string U(const std::string& s) { return text::Utf8ToUtf16(s); }
inline std::string N(const std::u16string& s) { return text::Utf16ToUtf8(s); }
}  // namespace oncue::testing

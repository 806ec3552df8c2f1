// Simple case folding for comparisons of file paths: ASCII, Latin-1 and Cyrillic.
#pragma once
#include <string>
#include <string_view>

namespace text {

std::u16string LowerCase(std::u16string_view s);
// UTF-8 in, UTF-8 out.
std::string LowerCaseUtf8(std::string_view s);

}  // namespace text

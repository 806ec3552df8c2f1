// Windows-1251 (Cyrillic) to and from Unicode.
#pragma once
#include <string>
#include <string_view>

namespace text {

// Each byte to its character; the one unassigned byte 0x98 maps to U+0098 as Windows does.
char16_t Cp1251ToChar(unsigned char byte);
std::u16string Cp1251ToUtf16(std::string_view bytes);

// Each character to its byte; characters outside the code page become '?'.
std::string Utf16ToCp1251(std::u16string_view text);

}  // namespace text

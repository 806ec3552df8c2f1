// Decoding of the plug-in's text files (script, include file, language files).
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace oncue {

enum class TTextKind { Ansi, Utf8, Utf8Bom, Utf16Le, Utf16Be };

// Byte-order marks first, then the UTF-8 validity test, else 8-bit text.
TTextKind ClassifyText(std::string_view bytes);
bool IsValidUtf8(std::string_view bytes);

// 8-bit text to UTF-16 with a code page (0: the system's default).
using TAnsiDecoder = std::function<std::u16string(std::string_view bytes, unsigned codePage)>;

// Whole-file decode: the mark is dropped and the text ends at its first zero.
std::u16string DecodeText(std::string_view bytes, const TAnsiDecoder& ansi);

// Splits at line feeds, dropping a carriage return before each; only lines ended by
// a line feed are returned (text after the last one is ignored).
std::vector<std::u16string> TerminatedLines(std::u16string_view text);

}  // namespace oncue

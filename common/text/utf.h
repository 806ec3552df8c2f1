// Conversions between UTF-8, UTF-16 and byte buffers holding UTF-16.
// Invalid input never fails: every ill-formed sequence becomes U+FFFD.
#pragma once
#include <string>
#include <string_view>

namespace text {

inline constexpr char16_t kReplacementChar = 0xFFFD;

enum class ByteOrder { Little, Big };

// UTF-8 to UTF-16; overlong forms, surrogates encoded in UTF-8, values above
// U+10FFFF and truncated sequences each give one U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);

// Appends one code point (at most U+10FFFF) as one or two UTF-16 units.
void AppendUtf16(std::u16string& out, char32_t cp);

// UTF-16 to UTF-8; an unpaired surrogate gives U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);

// Bytes of a UTF-16 file to text. A byte-order mark (FF FE or FE FF) selects the
// order and is dropped; without one `fallback` applies. A trailing odd byte is dropped.
std::u16string DecodeUtf16Bytes(std::string_view bytes, ByteOrder fallback = ByteOrder::Little);

// Text to UTF-16 little-endian bytes, with the mark FF FE in front when asked.
std::string EncodeUtf16Le(std::u16string_view text, bool withBom);

// True when the bytes begin with the UTF-8 byte-order mark EF BB BF.
bool HasUtf8Bom(std::string_view bytes);

}  // namespace text

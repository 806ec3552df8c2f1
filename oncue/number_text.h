// Number conversions shared by the evaluator and the commands.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace oncue {

// Strict decimal conversion: blanks, optional sign, digits, optional "." and digits,
// optional exponent; nothing may follow. "." is always the separator.
std::optional<double> StrictToFloat(std::u16string_view s);

// Like StrictToFloat, but a text with trailing rubbish gives the value of its longest
// numeric prefix, and 0 when there is none ("12abc" -> 12, "abc" -> 0).
double LenientToFloat(std::u16string_view s);

// Whole numbers without decimals, others in fixed notation with `precision` decimals.
std::u16string FormatNumber(double x, int precision);

// Fixed notation with exactly `decimals` decimals.
std::u16string FormatFixed(double x, int decimals);

// Integer conversion of the commands: blanks, optional sign, decimal digits, or hex
// digits after "$", "x", "X", "0x" or "0X"; nothing may follow; overflow fails.
std::optional<std::int64_t> ToInt64(std::u16string_view s);
std::optional<std::int32_t> ToInt32(std::u16string_view s);
std::int32_t ToInt32Or0(std::u16string_view s);

std::u16string IntToText(std::int64_t v);
std::string AsciiOf(std::u16string_view s);  // non-ASCII becomes '?'
std::u16string FromAscii(std::string_view s);

}  // namespace oncue

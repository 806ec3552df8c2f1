// Splitting an argument text into arguments and switches, names and escapes.
#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace oncue {

class TMessages;

// Evaluates a `%"expr"` argument; returns false (after reporting) on an evaluator error.
using TArgEvaluator = std::function<bool(const std::u16string& expr, std::u16string& result)>;

// Takes the next argument off the front of `s`. Quoting errors are reported with
// messages 5 and 6 through `messages` (may be null); `evaluate` may be empty.
std::u16string NextArg(std::u16string& s, const TMessages* messages, const TArgEvaluator& evaluate);

bool IsSwitch(std::u16string_view s);
// True when `arg` is `name` (value on) or `name` followed by "-" (value off).
bool SwitchOnOff(std::u16string_view arg, std::u16string_view name, bool& value);
// True when `arg` begins with `name` (case-insensitive).
bool SwitchPrefix(std::u16string_view arg, std::u16string_view name);
bool SwitchIs(std::u16string_view arg, std::u16string_view name);
// Text after the first ':' taken as one argument (quotes allowed); empty without ':'.
std::u16string SwitchValue(std::u16string_view arg);

bool IsValidName(std::u16string_view s);
std::u16string Unescape(std::u16string_view s);
std::u16string TrimControl(std::u16string_view s);  // codes up to 32 at both ends
bool EqualNoCase(std::u16string_view a, std::u16string_view b);
bool StartsWithNoCase(std::u16string_view s, std::u16string_view prefix);

}  // namespace oncue

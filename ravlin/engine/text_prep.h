// Text preparation and the call and argument syntax of the macro language.
// Prepared texts mark each backquoted string with kQuoteMark at both ends.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ravlin {

inline constexpr char16_t kQuoteMark = u'\v';

// "A"-"Z", "a"-"z", "0"-"9", "_", "@" (call names also take "#").
bool IsNameChar(char16_t c);

// Tabs become spaces, backquoted strings (and "<`...`>" long ones) are marked,
// a ";" outside them ends the text; with `removeSpaces` spaces outside them go.
std::u16string PrepareText(std::u16string_view text, bool removeSpaces);

struct ParsedCall {
  std::u16string_view name;       // empty when invalid (no closing parenthesis)
  std::u16string_view arguments;  // between the parentheses
  std::size_t consumed = 0;       // 0 when nothing could start a call here
};

// A call `name(arguments)` or a bare `name` at the start of `text`.
ParsedCall ParseCall(std::u16string_view text);

// Position of the first of `separators` at `pos` or after that is outside
// parentheses and quoted strings; text.size() when there is none.
std::size_t FindTopLevel(std::u16string_view text, std::size_t pos, std::u16string_view separators);

// The top-level comma-separated arguments; a comma at the very end adds nothing.
std::vector<std::u16string_view> SplitArguments(std::u16string_view raw);

// A field written as one quoted string loses its quote marks.
std::u16string_view UnquoteField(std::u16string_view field);

}  // namespace ravlin

// The kinds of arguments built-in functions take from their raw argument text.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ravlin/engine/evaluator.h"
#include "ravlin/engine/platform.h"
#include "ravlin/engine/run_context.h"

namespace ravlin {

// One positional argument as a string that remembers whether it was quoted.
struct ArgSlot {
  bool quoted = false;
  std::optional<std::u16string> text;  // absent when the argument is empty or missing
};

// Empty argument: absent. Quoted: the quoted parts concatenated with the values
// of the expressions between them. Otherwise the raw text.
ArgSlot StringArgument(RunContext& ctx, std::u16string_view argument);
// The argument's value; an empty one is reported like any evaluation error.
std::int32_t NumberArgument(RunContext& ctx, std::u16string_view argument);
// The argument's value; an empty one is 0 without a report.
std::optional<std::int32_t> OptionalNumber(RunContext& ctx, std::u16string_view argument,
                                           const NamedValues* names = nullptr);

// The first `count` arguments as slots (missing ones absent).
std::vector<ArgSlot> ParseSlots(RunContext& ctx, std::u16string_view raw, std::size_t count);
// A slot's text evaluated with `names`; a slot without text gives 0.
std::int32_t SlotNumber(RunContext& ctx, const ArgSlot& slot, const NamedValues* names = nullptr);
// The string itself when the slot was quoted, otherwise its number.
MessageParam SlotStringOrNumber(RunContext& ctx, const ArgSlot& slot);

// The first argument and everything after the comma that ends it.
struct FirstAndRest {
  std::u16string_view first;
  std::optional<std::u16string_view> rest;  // absent when no comma, or nothing after it, follows
};
FirstAndRest SplitFirst(std::u16string_view raw);

}  // namespace ravlin

namespace ravlin {
// True when the text holds a "#" before its first comma: the value then reads
// the current one instead of naming a value to compare with.
bool HasHashBeforeComma(std::u16string_view text);
// A window handle as the language passes it: a signed 32-bit number.
inline WindowHandle HandleFromNumber(std::int64_t n) { return static_cast<WindowHandle>(n); }
inline std::int32_t NumberFromHandle(WindowHandle h) { return static_cast<std::int32_t>(h); }
}  // namespace ravlin

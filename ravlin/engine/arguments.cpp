#include "ravlin/engine/arguments.h"

#include "ravlin/engine/language.h"
#include "ravlin/engine/text_prep.h"

namespace ravlin {

ArgSlot StringArgument(RunContext& ctx, std::u16string_view argument) {
  ArgSlot slot;
  if (argument.empty()) {
    return slot;
  }
  if (argument.front() != kQuoteMark) {
    slot.text = std::u16string(argument);
    return slot;
  }
  slot.quoted = true;
  std::u16string text;
  bool inQuote = false;
  std::size_t pos = 0;
  // Each quote mark switches between literal text and expression: "a"1+2"b" gives a3b. Empty
  // stretches between marks are skipped, so "" yields a present but empty text, and an unclosed
  // quote runs to the end.
  while (pos < argument.size()) {
    std::size_t mark = argument.find(kQuoteMark, pos);
    std::size_t end = mark == std::u16string_view::npos ? argument.size() : mark;
    std::u16string_view part = argument.substr(pos, end - pos);
    if (inQuote) {
      text += part;
    } else if (!part.empty()) {
      text += DecimalText(EvaluateExpression(ctx, part));
    }
    if (mark == std::u16string_view::npos) break;
    inQuote = !inQuote;
    pos = mark + 1;
  }
  slot.text = std::move(text);
  return slot;
}

std::int32_t NumberArgument(RunContext& ctx, std::u16string_view argument) { return EvaluateExpression(ctx, argument); }

std::optional<std::int32_t> OptionalNumber(RunContext& ctx, std::u16string_view argument, const NamedValues* names) {
  if (argument.empty()) {
    return 0;
  }
  return TryEvaluate(ctx, argument, names);
}

std::vector<ArgSlot> ParseSlots(RunContext& ctx, std::u16string_view raw, std::size_t count) {
  std::vector<std::u16string_view> args = SplitArguments(raw);
  std::vector<ArgSlot> slots(count);
  // Arguments beyond count are ignored, and expressions between quoted parts are evaluated here,
  // from left to right.
  for (std::size_t i = 0; i < count && i < args.size(); ++i) {
    slots[i] = StringArgument(ctx, args[i]);
  }
  return slots;
}

std::int32_t SlotNumber(RunContext& ctx, const ArgSlot& slot, const NamedValues* names) {
  if (!slot.text) {
    return 0;
  }
  // The quoted flag is not consulted, so the content of a quoted slot is evaluated as an
  // expression too.
  return EvaluateExpression(ctx, *slot.text, names);
}

MessageParam SlotStringOrNumber(RunContext& ctx, const ArgSlot& slot) {
  MessageParam param;
  if (slot.quoted) {
    param.text = slot.text.value_or(u"");
  } else {
    param.number = SlotNumber(ctx, slot);
  }
  return param;
}

FirstAndRest SplitFirst(std::u16string_view raw) {
  std::size_t comma = FindTopLevel(raw, 0, u",");
  // "a,b" splits into "a" and "b", while "a," has no rest at all, not an empty one.
  if (comma + 1 >= raw.size()) {  // a comma at the very end: nothing follows
    return {raw.substr(0, comma), std::nullopt};
  }
  return {raw.substr(0, comma), raw.substr(comma + 1)};
}

}  // namespace ravlin

namespace ravlin {
bool HasHashBeforeComma(std::u16string_view text) {
  // Without a comma find gives npos and the whole text is searched; "#,1" is true and "1,#" is
  // false.
  return text.substr(0, text.find(u',')).find(u'#') != std::u16string_view::npos;
}
}  // namespace ravlin

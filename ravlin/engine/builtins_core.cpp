// Control functions, variables, nested runs, delays and save_undo.
#include <cstdint>

#include "ravlin/engine/arguments.h"
#include "ravlin/engine/function_table.h"
#include "ravlin/engine/language.h"
#include "ravlin/engine/text_prep.h"

namespace ravlin {
namespace {

std::u16string_view ArgumentAt(const std::vector<std::u16string_view>& args, std::size_t i) {
  return i < args.size() ? args[i] : std::u16string_view();
}

// The cast turns a negative index into a huge number, so one comparison rejects both ends: -1
// becomes 4294967295.
bool ValidIndex(std::int32_t index) { return static_cast<std::uint32_t>(index) < kVariableCount; }

}  // namespace

std::int32_t FnFalse(RunContext&, std::u16string_view) { return 0; }
std::int32_t FnTrue(RunContext&, std::u16string_view) { return 1; }

std::int32_t FnIf(RunContext& ctx, std::u16string_view raw) {
  std::vector<std::u16string_view> args = SplitArguments(raw);
  std::int32_t condition = NumberArgument(ctx, ArgumentAt(args, 0));
  // Only the chosen branch is evaluated, so the other one has no side effects; a missing branch
  // gives 0.
  std::u16string_view branch = ArgumentAt(args, condition != 0 ? 1 : 2);
  return branch.empty() ? 0 : EvaluateExpression(ctx, branch);
}

// Ends when the expression yields 0 (that is how a macro waits for a window),
// or when the run's step budget is spent, which ends the run.
std::int32_t FnLoop(RunContext& ctx, std::u16string_view raw) {
  std::u16string_view body = SplitFirst(raw).first;
  std::int32_t counter = 0;
  // The list holds the counter's address, so "@" follows its changes without being rebuilt.
  NamedValues names{{u'@', &counter}};
  // The step is taken before the evaluation, so a spent budget stops the loop without running the
  // body again. A body yielding 1, 1, 0 returns 2.
  while (TakeStep(ctx, u"Expression", body) && EvaluateExpression(ctx, body, &names) != 0) {
    ++counter;
  }
  return counter;
}

std::int32_t FnFor(RunContext& ctx, std::u16string_view raw) {
  std::vector<std::u16string_view> args = SplitArguments(raw);
  std::int32_t value = 0;
  std::int32_t last = 0;
  NamedValues names{{u'@', &value}};
  // Each value is evaluated just before its round, so it can see variables the previous round set.
  // With no values the body does not run and the result is 0.
  for (std::size_t i = 1; i < args.size(); ++i) {
    value = NumberArgument(ctx, args[i]);
    last = EvaluateExpression(ctx, ArgumentAt(args, 0), &names);
  }
  return last;
}

// A step of 0 or less could never reach the end: such a loop runs no round.
std::int32_t FnForeach(RunContext& ctx, std::u16string_view raw) {
  std::vector<ArgSlot> slots = ParseSlots(ctx, raw, 4);
  if (raw.empty()) return 0;
  // 64-bit counting lets the last addition pass 2147483647 without overflow; only values below the
  // end are narrowed to 32 bits.
  std::int64_t counter = SlotNumber(ctx, slots[1]);
  std::int64_t to = SlotNumber(ctx, slots[2]);
  std::int64_t step = slots[3].text ? SlotNumber(ctx, slots[3]) : 1;
  std::int32_t current = 0;
  std::int32_t last = 0;
  NamedValues names{{u'@', &current}};
  // The end is exclusive: from 0 to 5 with step 2 the body sees 0, 2 and 4, and the result of the
  // last round is returned.
  while (step > 0 && counter < to && TakeStep(ctx, u"Expression", raw)) {
    current = static_cast<std::int32_t>(counter);
    last = SlotNumber(ctx, slots[0], &names);
    counter += step;
  }
  return last;
}

// Tests the raw text, not its value, so an argument of 0 is not null.
std::int32_t FnNull(RunContext&, std::u16string_view raw) { return raw.empty() ? 1 : 0; }

std::int32_t FnEval(RunContext& ctx, std::u16string_view raw) { return NumberArgument(ctx, SplitFirst(raw).first); }

std::int32_t FnVarcnt(RunContext&, std::u16string_view) { return static_cast<std::int32_t>(kVariableCount); }

std::int32_t FnVarget(RunContext& ctx, std::u16string_view raw) {
  std::int32_t index = NumberArgument(ctx, SplitFirst(raw).first);
  // An index out of range reads as 0, just like a variable holding 0.
  return ValidIndex(index) ? ctx.variables[static_cast<std::uint32_t>(index)] : 0;
}

std::int32_t FnVarset(RunContext& ctx, std::u16string_view raw) {
  std::vector<std::u16string_view> args = SplitArguments(raw);
  std::optional<std::int32_t> index = OptionalNumber(ctx, ArgumentAt(args, 0));
  // The variable count is one past the last valid index, so callers can tell failure from a stored
  // index.
  if (!index) return static_cast<std::int32_t>(kVariableCount);
  std::optional<std::int32_t> value = OptionalNumber(ctx, ArgumentAt(args, 1));
  // The range is checked after the value is evaluated, so side effects of the value happen even
  // when nothing is stored.
  if (!value || !ValidIndex(*index)) return static_cast<std::int32_t>(kVariableCount);
  ctx.variables[static_cast<std::uint32_t>(*index)] = *value;
  return *index;
}

std::int32_t FnRunItem(RunContext& ctx, std::u16string_view raw) {
  FirstAndRest parts = SplitFirst(raw);
  // The rest is passed on as raw text, leaving its evaluation to the item that runs.
  return RunItem(ctx, UnquoteField(parts.first), parts.rest.value_or(std::u16string_view()));
}

std::int32_t FnRunAction(RunContext& ctx, std::u16string_view raw) { return RunAction(ctx, raw); }

std::int32_t FnSaveUndo(RunContext& ctx, std::u16string_view raw) { return SaveUndo(ctx, raw) ? 1 : 0; }

// A negative delay sleeps not at all.
std::int32_t FnDelay(RunContext& ctx, std::u16string_view raw) {
  std::int32_t ms = NumberArgument(ctx, SplitFirst(raw).first);
  // The check must precede the cast, which would turn -1 into 4294967295 milliseconds.
  if (ms > 0) ctx.platform.system.sleep(static_cast<std::uint32_t>(ms));
  return 1;
}

}  // namespace ravlin

// Running the macro language: actions, items, macros, function texts, calls of
// built-in functions, and the evaluation of expressions with error reports.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ravlin/engine/run_context.h"

namespace ravlin {

// 1 when the action was found and run, 0 when it is not available.
std::int32_t RunAction(RunContext& ctx, std::u16string_view name);
std::int32_t RunItem(RunContext& ctx, std::u16string_view name, std::u16string_view arguments);
std::int32_t RunMacro(RunContext& ctx, std::u16string_view name, std::u16string_view arguments);
// 1 when a group was applied and all its calls yielded non-zero, else 0.
std::int32_t RunFunctionText(RunContext& ctx, std::u16string_view prepared);

// #0 is the name, #1..#9 the top-level arguments as written; one pass.
// Nothing when the result would be longer than `maxChars`.
std::optional<std::u16string> SubstituteParameters(std::u16string_view definition, std::u16string_view name,
                                                   std::u16string_view arguments, std::size_t maxChars = kMaxTextChars);

// Evaluates with `names` (the active names when null); an error is reported as
// "Wrong expression" and gives nothing.
std::optional<std::int32_t> TryEvaluate(RunContext& ctx, std::u16string_view expression,
                                        const NamedValues* names = nullptr);
inline std::int32_t EvaluateExpression(RunContext& ctx, std::u16string_view expression,
                                       const NamedValues* names = nullptr) {
  return TryEvaluate(ctx, expression, names).value_or(0);
}

}  // namespace ravlin

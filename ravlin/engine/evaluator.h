// The expression evaluator: a range of prepared text to a signed 32-bit value.
// Operands are numbers (decimal, or hexadecimal after "$"), named values and
// calls, which go to a hook. Every operand is evaluated, also untaken branches.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace ravlin {

// A name bound by a function ("#" or "@") and the value it reads at use.
struct NamedValue {
  char16_t name;
  const std::int32_t* value;
};
using NamedValues = std::vector<NamedValue>;

enum class EvalError : int {
  None = 0,
  Empty = 1,       // empty expression or operand
  Unexpected = 3,  // neither operand nor operator where one is expected
  Misplaced = 4,   // operator in the wrong place, unbalanced "?" ":"
  DivideByZero = 5,
};

struct CallResult {
  std::int32_t value = 0;
  std::size_t consumed = 0;  // 0: nothing here starts a call
};
// Called with the text from the operand to the end of the range.
using CallHook = std::function<CallResult(std::u16string_view)>;

struct EvalResult {
  std::int32_t value = 0;
  EvalError error = EvalError::None;
  int peakDepth = 0;  // the deepest `depth` the evaluation reached
};

// Sub-expressions nested deeper than this, counted over all evaluations that
// share one `depth` counter, fail with Unexpected rather than run out of stack.
// The language gives each item or macro level a counter of its own (the calls
// of built-in functions inside it share it), so the stack holds at most the
// recursion limit's 128 levels of this nesting; RAVLIN links a stack for that.
inline constexpr int kMaxEvalNesting = 200;

// Errors are returned, never reported; the language's wrapper reports them.
// `depth` is the nesting already in use by enclosing evaluations.
EvalResult Evaluate(std::u16string_view expression, const NamedValues& names, const CallHook& hook, int& depth);

}  // namespace ravlin

// The evaluator, with calls reaching the built-in functions and macros.
#include "fuzz_input.h"
#include "ravlin/engine/language.h"
#include "ravlin/engine/text_prep.h"

// Turns the bytes into prepared text and evaluates it on a large-stack thread, where a broken
// budget aborts the process.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::u16string input = ravlin::testing::FuzzText(data, size);
  ravlin::testing::WithProgramStack([&input] {
    ravlin::testing::FuzzHarness h;
    std::int32_t bound = 6;
    // Both names point at the one bound, which must outlive the evaluation.
    ravlin::NamedValues names{{u'#', &bound}, {u'@', &bound}};
    ravlin::EvaluateExpression(h.ctx, ravlin::PrepareText(input, true), &names);
    h.checkBudgets();
  });
  return 0;
}

// Function texts and whole command lines against recording fakes.
#include "fuzz_input.h"
#include "ravlin/engine/command_line.h"
#include "ravlin/engine/language.h"
#include "ravlin/engine/text_prep.h"

// Runs the input as function text, then as a command line, each on a fresh harness with a full
// step budget.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ravlin;
  std::u16string input = testing::FuzzText(data, size);
  testing::WithProgramStack([&input] {
    testing::FuzzHarness h;
    RunFunctionText(h.ctx, PrepareText(input, true));
    h.checkBudgets();
    testing::FuzzHarness line;
    std::vector<std::u16string> tokens = TokenizeCommandLine(u"R.exe " + input);
    // Index 0 is the R.exe put before the input; a token that ends the run stops the rest.
    for (std::size_t i = 1; i < tokens.size() && !line.ctx.runEnded; ++i) DispatchToken(line.ctx, tokens[i]);
    line.checkBudgets();
  });
  return 0;
}

// Text preparation, command-line tokens and call parsing on any text.
#include "fuzz_input.h"
#include "ravlin/engine/command_line.h"
#include "ravlin/engine/language.h"
#include "ravlin/engine/text_prep.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ravlin;
  std::u16string input = testing::FuzzText(data, size);
  TokenizeCommandLine(input);
  for (bool removeSpaces : {true, false}) {
    std::u16string prepared = PrepareText(input, removeSpaces);
    std::u16string_view rest = prepared;
    while (!rest.empty()) {
      ParsedCall call = ParseCall(rest);
      SplitArguments(call.arguments);
      rest.remove_prefix(call.consumed == 0 ? 1 : call.consumed);
    }
    SubstituteParameters(prepared, u"n", prepared);  // nothing when it would grow past the bound
  }
  return 0;
}

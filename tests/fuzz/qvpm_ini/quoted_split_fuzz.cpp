// Splitting a command line into words over arbitrary text: no word is empty of
// meaning at its ends (no blank or quote begins or ends a word), and the words
// together are never longer than the text.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "qvpm/u/utils.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::size_t total = 0;
  for (const std::string& word : u::QuotedSplit(text)) {
    total += word.size();
    for (const char end : {word.empty() ? 'x' : word.front(), word.empty() ? 'x' : word.back()}) {
      if (end == ' ' || end == '"' || end == '\'') {
        std::abort();
      }
    }
  }
  if (total > size) {
    std::abort();
  }
  return 0;
}

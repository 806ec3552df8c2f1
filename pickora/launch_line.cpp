#include "pickora/launch_line.h"

namespace pickora {
namespace {

std::u16string QuoteArgument(const std::u16string& argument) {
  std::u16string quoted = u"\"";
  std::size_t backslashes = 0;
  for (char16_t c : argument) {
    if (c == u'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled and the quote escaped; others stay as they are.
    quoted.append(c == u'"' ? backslashes * 2 + 1 : backslashes, u'\\');
    backslashes = 0;
    quoted.push_back(c);
  }
  quoted.append(backslashes * 2, u'\\');
  quoted.push_back(u'"');
  return quoted;
}

}  // namespace

std::u16string LaunchCommandLine(const std::u16string& program, const std::u16string& file) {
  // The program part is not parsed by escape rules, and a program path never holds a quote.
  return u"\"" + program + u"\" " + QuoteArgument(file);
}

}  // namespace pickora

#include "keyloom/arguments.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace keyloom {
namespace {

bool EqualsNoCase(std::string_view a, std::string_view b) {
  // The casts matter because tolower is undefined for negative values, which a plain char above
  // 0x7F can have.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// The fixed buffers keep room for their terminating zero.
std::string Fit(std::string_view text, std::size_t bufferSize) { return std::string(text.substr(0, bufferSize - 1)); }

}  // namespace

Arguments ParseArguments(const std::vector<std::string>& args) {
  Arguments parsed;
  for (const std::string& arg : args) {
    std::string_view a(arg);
    if (EqualsNoCase(a, "/?") || EqualsNoCase(a, "-?")) {
      parsed.helpAsked = true;
      // Options met before the help switch keep their values.
      break;
    }
    if (StartsWithNoCase(a, "/f:")) {
      // The prefix is three characters long, so "/F:a.ini" gives "a.ini"; a bare "/f:" gives an
      // empty name.
      parsed.fileName = Fit(a.substr(3), kFileNameSize);
    } else if (StartsWithNoCase(a, "/s:")) {
      parsed.section = Fit(a.substr(3), kNameSize);
    } else if (StartsWithNoCase(a, "/k:")) {
      parsed.key = Fit(a.substr(3), kNameSize);
    } else if (a.starts_with("/QuqoLnnv")) {
      parsed.diagnostics = true;
    }
  }
  return parsed;
}

std::string ProgramName(const std::string& argument0) {
  // Without a backslash the whole argument is the name.
  std::size_t slash = argument0.find_last_of('\\');
  return slash == std::string::npos ? argument0 : argument0.substr(slash + 1);
}

}  // namespace keyloom

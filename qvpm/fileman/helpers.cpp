/*
 * Turns comma lists into prefixes, matches text against them and extracts the last element of an
 * URL. StartsWithL lowers only the text, so its prefixes must already be lower case, as SplitList
 * makes them.
 */
#include "qvpm/fileman/helpers.h"

#include "common/text/case.h"

namespace fileman {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) {
    s.remove_prefix(1);
  }
  while (!s.empty() && isBlank(s.back())) {
    s.remove_suffix(1);
  }
  return s;
}

std::string lower(std::string_view s) { return text::LowerCaseUtf8(s); }

}  // namespace

u::StringList SplitList(std::string_view text) {
  u::StringList pieces;
  for (;;) {
    const std::size_t comma = text.find(',');
    // Empty pieces are kept: "A, b," gives "a", "b" and "", and an empty text gives one empty
    // piece.
    pieces.push_back(lower(trim(text.substr(0, comma))));
    if (comma == std::string_view::npos) {
      return pieces;
    }
    text.remove_prefix(comma + 1);
  }
}

bool StartsWithL(const u::StringList& prefixes, std::string_view text) {
  if (prefixes.empty() || text.empty()) {
    return false;
  }
  const std::string lowered = lower(text);
  for (const std::string& prefix : prefixes) {
    // An empty prefix would match every text, so it is skipped.
    if (!prefix.empty() && lowered.starts_with(prefix)) {
      return true;
    }
  }
  return false;
}

std::string UrlBaseName(std::string_view url) {
  // Tested before slashes are stripped, to tell "" (".") from "///" ("/").
  if (url.empty()) {
    return ".";
  }
  while (!url.empty() && url.back() == '/') {
    url.remove_suffix(1);
  }
  if (url.empty()) {
    return "/";
  }
  const std::size_t slash = url.rfind('/');
  return std::string(slash == std::string_view::npos ? url : url.substr(slash + 1));
}

}  // namespace fileman

/*
 * Builds the header lines of an outgoing request and reads the ones that come back. Raw lines go
 * to addLine() in the order received, and find() then searches what was gathered; names are
 * lower-cased on both sides, so their case does not matter. ParseContentRange() works on a single
 * header value and keeps no state.
 */
#include "qvpm/fileman/http_headers.h"

#include <charconv>

#include "common/text/case.h"
#include "qvpm/uini/helpers.h"

namespace fileman {
namespace {

// Decimal digits only, no sign, no blanks, and no overflow.
bool parseNumber(std::string_view text, std::uint64_t& value) {
  // The largest 64-bit value, 18446744073709551615, has 20 digits, so longer text is refused at
  // once; from_chars catches 20 digits that are still too large.
  if (text.empty() || text.size() > 20) {
    return false;
  }
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::vector<std::string> RequestHeaderLines(const HttpRequest& request) {
  std::vector<std::string> lines;
  if (request.rangeStart > 0) {
    lines.push_back("Range: bytes=" + std::to_string(request.rangeStart) + "-");
  }
  if (!request.ifNoneMatch.empty()) {
    lines.push_back("If-None-Match: " + request.ifNoneMatch);
  }
  if (!request.ifModifiedSince.empty()) {
    lines.push_back("If-Modified-Since: " + request.ifModifiedSince);
  }
  return lines;
}

void HeaderList::addLine(std::string_view line) {
  line = uini::TrimSpace(line);
  if (line.starts_with("HTTP/")) {
    headers_.clear();
    return;
  }
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos || colon == 0) {
    return;
  }
  headers_.emplace_back(text::LowerCaseUtf8(uini::TrimSpace(line.substr(0, colon))),
                        std::string(uini::TrimSpace(line.substr(colon + 1))));
}

std::string HeaderList::find(std::string_view name) const {
  const std::string wanted = text::LowerCaseUtf8(name);
  for (const auto& [key, value] : headers_) {
    if (key == wanted) {
      return value;
    }
  }
  return {};
}

bool ParseContentRange(std::string_view value, ContentRange& range) {
  value = uini::TrimSpace(value);
  constexpr std::string_view kUnit = "bytes ";
  if (!value.starts_with(kUnit)) {
    return false;
  }
  value.remove_prefix(kUnit.size());
  const std::size_t dash = value.find('-');
  const std::size_t slash = value.find('/');
  if (dash == std::string_view::npos || slash == std::string_view::npos || slash < dash) {
    return false;
  }
  ContentRange parsed;
  if (!parseNumber(value.substr(0, dash), parsed.first) ||
      !parseNumber(value.substr(dash + 1, slash - dash - 1), parsed.last) || parsed.last < parsed.first) {
    return false;
  }
  const std::string_view total = value.substr(slash + 1);
  if (total != "*") {
    std::uint64_t number = 0;
    // `last` counts from zero and is inclusive: "bytes 100-199/200" passes because 199 < 200,
    // while a total of 199 is refused.
    if (!parseNumber(total, number) || parsed.last >= number) {
      return false;
    }
    parsed.total = number;
  }
  // Assigned only here, so a refused value leaves the caller's range as it was.
  range = parsed;
  return true;
}

}  // namespace fileman

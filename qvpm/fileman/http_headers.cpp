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

// Two decimal digits, or four for the year.
bool digits(std::string_view text, int& value) {
  value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') {
      return false;
    }
    value = value * 10 + (c - '0');
  }
  return !text.empty();
}

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
std::int64_t daysFromCivil(int year, int month, int day) {
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t yoe = year - era * 400;
  const std::int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

int monthOf(std::string_view name) {
  constexpr std::string_view kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int i = 0; i < 12; ++i) {
    if (name == kMonths[i]) {
      return i + 1;
    }
  }
  return 0;
}

}  // namespace

std::optional<std::int64_t> ParseHttpDate(std::string_view value) {
  value = uini::TrimSpace(value);
  // "Sun, 06 Nov 1994 08:49:37 GMT": fixed positions.
  if (value.size() != 29 || value.substr(3, 2) != ", " || value[7] != ' ' || value[11] != ' ' || value[16] != ' ' ||
      value[19] != ':' || value[22] != ':' || value.substr(25) != " GMT") {
    return std::nullopt;
  }
  int day = 0, year = 0, hour = 0, minute = 0, second = 0;
  const int month = monthOf(value.substr(8, 3));
  if (month == 0 || !digits(value.substr(5, 2), day) || !digits(value.substr(12, 4), year) ||
      !digits(value.substr(17, 2), hour) || !digits(value.substr(20, 2), minute) ||
      !digits(value.substr(23, 2), second) || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60) {
    return std::nullopt;
  }
  return daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

bool LastModifiedIsStrong(std::string_view lastModified, std::string_view date) {
  const std::optional<std::int64_t> modified = ParseHttpDate(lastModified);
  const std::optional<std::int64_t> answered = ParseHttpDate(date);
  return modified && answered && *modified + 1 <= *answered;
}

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

/*
 * Splits a web address into scheme, host, port and request target, and filters source lists. The
 * scheme is settled first because it gives the default port, which the authority's own port may
 * then replace; what follows the authority becomes the target. The source filter looks only for a
 * query or fragment and does not split the address.
 */
#include "qvpm/fileman/url_parts.h"

#include "common/text/case.h"
#include "qvpm/u/console.h"

namespace fileman {
namespace {

u::Error refused(std::string_view url, const std::string& reason) {
  return u::Error("url " + std::string(url) + ": " + reason);
}

// The five-digit cap keeps the sum within 99999, so it cannot overflow. `port` is meaningful only
// when the result is true: "65536" stores 0 and returns false.
bool parsePort(std::string_view text, std::uint16_t& port) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string_view::npos) {
    return false;
  }
  unsigned value = 0;
  for (const char c : text) {
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  port = static_cast<std::uint16_t>(value);
  return value >= 1 && value <= 65535;
}

// Host and port of an authority ("host", "host:port", "[v6]", "[v6]:port").
u::Error splitAuthority(std::string_view url, std::string_view authority, UrlParts& parts) {
  if (authority.find('@') != std::string_view::npos) {
    return refused(url, "user information is not accepted");
  }
  std::string_view rest;
  if (authority.starts_with('[')) {
    const std::size_t close = authority.find(']');
    // A `close` of 1 means empty brackets, "[]".
    if (close == std::string_view::npos || close == 1 ||
        authority.substr(1, close - 1).find_first_not_of("0123456789abcdefABCDEF:.") != std::string_view::npos) {
      return refused(url, "malformed IPv6 address");
    }
    parts.host = std::string(authority.substr(1, close - 1));
    rest = authority.substr(close + 1);
  } else {
    const std::size_t colon = authority.find(':');
    parts.host = std::string(authority.substr(0, colon));
    // The colon stays in `rest`, so "host:" is refused for its empty port while "host" keeps the
    // default.
    rest = colon == std::string_view::npos ? std::string_view() : authority.substr(colon);
  }
  if (parts.host.empty()) {
    return refused(url, "no host");
  }
  if (rest.empty()) {
    return {};
  }
  if (!rest.starts_with(':') || !parsePort(rest.substr(1), parts.port)) {
    return refused(url, "malformed port");
  }
  return {};
}

}  // namespace

u::Error SplitUrl(std::string_view url, UrlParts& parts) {
  // Clears values from an earlier call; after an error the parts may be half filled.
  parts = UrlParts{};
  const std::size_t mark = url.find("://");
  const std::string scheme = mark == std::string_view::npos ? std::string() : text::LowerCaseUtf8(url.substr(0, mark));
  if (scheme != "http" && scheme != "https") {
    return refused(url, "only http and https are fetched");
  }
  parts.secure = scheme == "https";
  parts.port = parts.secure ? 443 : 80;
  // A missing "://" left the scheme empty and was refused above, so `mark` is a real position
  // here.
  const std::string_view afterScheme = url.substr(mark + 3);
  const std::size_t end = afterScheme.find_first_of("/?#");
  if (u::Error e = splitAuthority(url, afterScheme.substr(0, end), parts)) {
    return e;
  }
  std::string_view target = end == std::string_view::npos ? std::string_view() : afterScheme.substr(end);
  target = target.substr(0, target.find('#'));
  parts.target = target.starts_with('/') ? std::string(target) : "/" + std::string(target);
  return {};
}

u::StringList UsableSources(const u::StringList& sources) {
  u::StringList usable;
  for (const std::string& source : sources) {
    if (source.find_first_of("?#") != std::string::npos) {
      u::WriteErr("source refused (a query or a fragment has no place in a source): " + source + "\n");
      continue;
    }
    usable.push_back(source);
  }
  return usable;
}

}  // namespace fileman

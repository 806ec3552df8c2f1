// Web addresses split by our own code, the same on every platform: the HTTP
// clients' own splitters differ (one of them takes "http://[::1]:8080/x" for
// host "[" and port 0), and a source list is outside input.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "qvpm/u/errors.h"
#include "qvpm/u/utils.h"

namespace fileman {

struct UrlParts {
  bool secure = false;  // https
  std::string host;     // a name, an IPv4 address, or an IPv6 literal without its brackets
  std::uint16_t port = 0;
  std::string target;  // the path and any query, "/" when empty; never a fragment
};

// "http://host[:port][/path]" or "https://..." (scheme in any case); the host
// may be an IPv6 literal in brackets. Errors: "url <url>: <reason>" for another
// scheme, user information ("user@host"), an empty or malformed host, or a
// port that is no number from 1 to 65535.
u::Error SplitUrl(std::string_view url, UrlParts& parts);

// The sources that can be used: a source with a query ("?") or a fragment
// ("#") would have the archive's name appended after them and fetch some page
// instead; each is left out with a line on standard error saying why.
u::StringList UsableSources(const u::StringList& sources);

}  // namespace fileman

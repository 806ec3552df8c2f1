// The header texts of the downloads, the same for both HTTP clients: what a
// request sends, and reading what a response's headers say.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qvpm/fileman/http.h"

namespace fileman {

// The request's header lines ("Name: value"), in the order HttpRequest lists them.
std::vector<std::string> RequestHeaderLines(const HttpRequest& request);

// The headers of one response as the client received them, names lower-cased.
class HeaderList {
 public:
  // Takes one raw line. A status line ("HTTP/...") begins a new response (a
  // redirect or an interim answer came before): the headers gathered so far go.
  // Lines without a colon are ignored.
  void addLine(std::string_view line);
  // The value of the first header `name` (any case), or empty.
  std::string find(std::string_view name) const;

 private:
  std::vector<std::pair<std::string, std::string>> headers_;
};

// "bytes <first>-<last>/<total>" or "bytes <first>-<last>/*" (RFC 9110).
struct ContentRange {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  std::optional<std::uint64_t> total;  // none for "*"
};

// False for anything else, for last < first, or for last >= total.
bool ParseContentRange(std::string_view value, ContentRange& range);

// An HTTP date in its one current form, "Sun, 06 Nov 1994 08:49:37 GMT"
// (IMF-fixdate, RFC 9110), as seconds since 1970; none for anything else
// (the two obsolete forms included: such a date is simply not relied on).
std::optional<std::int64_t> ParseHttpDate(std::string_view value);

// Whether a Last-Modified may serve as a validator: only when it is at least a
// second older than the answer's Date. A file changed twice within its
// modification second keeps the same Last-Modified, so a time as young as the
// answer itself does not tell versions apart (RFC 9110, 8.8.2.2).
bool LastModifiedIsStrong(std::string_view lastModified, std::string_view date);

}  // namespace fileman

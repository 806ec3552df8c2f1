// Response headers as a server may send them: every line into the header list,
// then the range and the dates it announces read back; the same text as an address.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "qvpm/fileman/http_headers.h"
#include "qvpm/fileman/url_parts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  fileman::HeaderList headers;
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = text.find('\n', start);
    headers.addLine(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) {
      break;
    }
    start = end + 1;
  }
  fileman::ContentRange range;
  if (fileman::ParseContentRange(headers.find("content-range"), range) && range.total && range.last >= *range.total) {
    __builtin_trap();  // a range the parser accepted must lie inside its total
  }
  fileman::ParseContentRange(text, range);
  fileman::LastModifiedIsStrong(headers.find("last-modified"), headers.find("date"));
  fileman::ParseHttpDate(text);
  fileman::UrlParts parts;
  if (!fileman::SplitUrl(text, parts) && (parts.host.empty() || parts.target.empty() || parts.target[0] != '/')) {
    __builtin_trap();  // an accepted address always has a host and a target
  }
  return 0;
}

// One HTTP GET as the downloads make it: a fresh client per call, direct or
// through the proxy of the user's setting (http_proxy.h), at most one second to
// establish the TCP connection (the TLS handshake has the stall time), the
// client's default redirects (at most 10) and the platform's certificate checks
// (natively the CAs named by SSL_CERT_FILE or SSL_CERT_DIR when set; a failure
// line names the reason in words, http_errors.h), no request headers of our
// own but those an HttpRequest asks for (a range to resume a broken transfer,
// the validators of a copy we already hold). A server that sends nothing for
// kStallSeconds (before the response or within the body) fails the transfer, so
// that the next source gets its turn. libcurl natively, WinHTTP on Windows.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "qvpm/fileman/stream.h"

namespace fileman {

constexpr int kStallSeconds = 30;

// What a request asks beyond the plain GET. Each header is sent only when set.
struct HttpRequest {
  std::uint64_t rangeStart = 0;  // > 0: "Range: bytes=<rangeStart>-"
  std::string ifNoneMatch;       // "If-None-Match", an ETag the server gave
  std::string ifModifiedSince;   // "If-Modified-Since", a Last-Modified the server gave
  // When set and true, a transfer in progress gives up within a tenth of a
  // second, while it waits for the answer's headers as within the body.
  const std::atomic<bool>* cancel = nullptr;
};

// The final response: its status, its headers and its body as a stream. A
// body that ends before its announced length reads as an error, never as a
// short success.
class HttpResponse : public Reader {
 public:
  virtual int status() const = 0;
  // The value of the final response's header `name` (compared without regard
  // to case), blanks around it removed; empty when it is absent.
  virtual std::string header(std::string_view name) const = 0;
  // From another thread than the reader's: ends the transfer, so that a read
  // in progress returns an error at once and every later read fails. Once.
  virtual void abort() {}
};

// Sends the request and waits for the final response's status. A transport
// failure (no connection, name not resolved, timeout, TLS) is the error.
u::Error HttpGet(const std::string& url, const HttpRequest& request, std::unique_ptr<HttpResponse>& response);

// The same without any header of our own.
inline u::Error HttpGet(const std::string& url, std::unique_ptr<HttpResponse>& response) {
  return HttpGet(url, HttpRequest{}, response);
}

// HttpGet, or a stand-in of the tests.
using HttpGetter =
    std::function<u::Error(const std::string& url, const HttpRequest& request, std::unique_ptr<HttpResponse>&)>;

}  // namespace fileman

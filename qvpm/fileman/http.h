// One HTTP GET as the downloads make it: a fresh client per call, no proxy, at
// most one second to establish the connection, the client's default redirects
// (at most 10) and the platform's certificate checks, no request headers of our
// own. A server that sends nothing for kStallSeconds (before the response or
// within the body) fails the transfer, so that the next source gets its turn.
// libcurl natively, WinHTTP on Windows.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "qvpm/fileman/stream.h"

namespace fileman {

constexpr int kStallSeconds = 30;

// The final response: its status and its body as a stream. A body that ends
// before its announced length reads as an error, never as a short success.
class HttpResponse : public Reader {
 public:
  virtual int status() const = 0;
};

// Sends the request and waits for the final response's status. A transport
// failure (no connection, name not resolved, timeout, TLS) is the error.
u::Error HttpGet(const std::string& url, std::unique_ptr<HttpResponse>& response);

}  // namespace fileman

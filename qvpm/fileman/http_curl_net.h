// The network side of a curl transfer: which proxy, which CAs, the connection
// limit, and the failure line in words. Kept apart from the transfer itself.
#pragma once
#include <curl/curl.h>

#include <string>

namespace fileman {

// What the socket callbacks learnt while connecting, for the failure line.
struct CurlConnectState {
  int connectError = 0;  // errno of the last TCP connection that failed (ETIMEDOUT: our limit)
  char curlMessage[CURL_ERROR_SIZE] = {};
};

// Sets proxy, trust and limits on a fresh handle. The TCP connection gets one
// second (opened by our own callback, so that curl's connection timeout,
// which would also cover the proxy's CONNECT and the TLS handshake, can be the
// stall limit instead). `state` must outlive the transfer.
void SetUpCurlNetwork(CURL* easy, CurlConnectState& state);

// The failure line of a transfer that ended with `code`.
std::string CurlFailure(CURL* easy, CURLcode code, const CurlConnectState& state, const std::string& url);

}  // namespace fileman

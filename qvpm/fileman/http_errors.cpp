/*
 * Builds the one-line text of a failed GET. TransferFailure looks up the words for a reason and
 * adds the technical detail; ProxyAuthFailure takes the same path with a detail made from the
 * status, such as "407 Proxy Authentication Required".
 */
#include "qvpm/fileman/http_errors.h"

namespace fileman {

std::string_view NetReasonWords(NetReason reason) {
  switch (reason) {
    case NetReason::kUntrustedCa: return "the server's certificate is issued by an unknown or untrusted CA";
    case NetReason::kWrongHost: return "the server's certificate is for another host name";
    case NetReason::kExpired: return "the server's certificate has expired or is not yet valid";
    case NetReason::kRevoked: return "the server's certificate is revoked";
    case NetReason::kBadCertificate: return "the server's certificate is invalid";
    case NetReason::kHandshake: return "the TLS handshake failed";
    case NetReason::kRefused: return "connection refused";
    case NetReason::kNameNotFound: return "host name not found";
    case NetReason::kConnectTimeout: return "no connection within the time limit";
    case NetReason::kProxyAuth: return "the proxy wants authentication";
    case NetReason::kOther: break;
  }
  // Reached for kOther; TransferFailure takes the empty view as the sign that it has only the
  // detail to show.
  return {};
}

std::string TransferFailure(std::string_view url, NetReason reason, std::string_view detail) {
  std::string line = "Get \"" + std::string(url) + "\": ";
  const std::string_view words = NetReasonWords(reason);
  // With words the detail goes in brackets, as in: Get "u": connection refused (detail). Without
  // them the line is: Get "u": detail.
  if (words.empty()) {
    return line + std::string(detail);
  }
  return line + std::string(words) + " (" + std::string(detail) + ")";
}

std::string ProxyAuthFailure(std::string_view url, int status) {
  return TransferFailure(url, NetReason::kProxyAuth, std::to_string(status) + " Proxy Authentication Required");
}

}  // namespace fileman

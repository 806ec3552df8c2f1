// Why a transfer failed, in words a user can act on. The HTTP clients map their
// own failure codes (curl's codes and certificate verify result, WinHTTP's
// error numbers and secure-failure flags) to one of these reasons; the failure
// line then carries the words beside the client's own text and number.
#pragma once
#include <string>
#include <string_view>

namespace fileman {

enum class NetReason {
  kOther,           // no words of our own: the client's text stands alone
  kUntrustedCa,     // the certificate chain ends at a CA not trusted here
  kWrongHost,       // the certificate names other hosts
  kExpired,         // outside its validity dates
  kRevoked,         // revoked by its issuer
  kBadCertificate,  // some other fault of the certificate
  kHandshake,       // the TLS handshake failed for another reason
  kRefused,         // nothing accepts connections at that address and port
  kNameNotFound,    // the host name does not resolve
  kConnectTimeout,  // no TCP connection within the connection limit
  kProxyAuth,       // the proxy answered 407
};

// The words for a reason; empty for kOther.
std::string_view NetReasonWords(NetReason reason);

// The failure line of a transfer: "Get "<url>": <words> (<detail>)", or
// "Get "<url>": <detail>" when the reason has no words.
std::string TransferFailure(std::string_view url, NetReason reason, std::string_view detail);

// The failure line of a request that the proxy answered with 407 (`status`):
// "Get "<url>": the proxy wants authentication (407 Proxy Authentication Required)".
std::string ProxyAuthFailure(std::string_view url, int status);

}  // namespace fileman

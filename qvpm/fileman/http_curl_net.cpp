#include "qvpm/fileman/http_curl_net.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>

#include "qvpm/fileman/http.h"
#include "qvpm/fileman/http_errors.h"
#include "qvpm/fileman/http_proxy.h"

namespace fileman {
namespace {

constexpr int kConnectMs = 1000;

// OpenSSL's verify results (X509_V_ERR_*) that curl reports after code 60.
NetReason verifyReason(long result) {
  switch (result) {
    case 0:   // the chain verified (0, or 1 as curl records it): curl's own
    case 1:   // host name check refused the certificate
    case 62:  // host name mismatch
    case 64:  // IP address mismatch
      return NetReason::kWrongHost;
    case 2:   // unable to get issuer certificate
    case 18:  // self-signed leaf
    case 19:  // self-signed certificate in chain
    case 20:  // unable to get local issuer certificate
    case 21:  // unable to verify the first certificate
    case 27:  // certificate not trusted
      return NetReason::kUntrustedCa;
    case 9:   // not yet valid
    case 10:  // expired
      return NetReason::kExpired;
    case 23: return NetReason::kRevoked;
    default: return NetReason::kBadCertificate;
  }
}

NetReason connectReason(int error) {
  if (error == ECONNREFUSED) {
    return NetReason::kRefused;
  }
  return error == ETIMEDOUT ? NetReason::kConnectTimeout : NetReason::kOther;
}

// Waits at most the connection limit for a non-blocking connect to finish.
int finishConnect(curl_socket_t fd) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kConnectMs);
  int ready = 0;
  do {  // a signal cuts the wait short: wait for the rest of the limit
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    pollfd p{fd, POLLOUT, 0};
    ready = poll(&p, 1, static_cast<int>(std::max<std::int64_t>(0, left.count())));
  } while (ready < 0 && errno == EINTR);
  if (ready == 0) {
    return ETIMEDOUT;
  }
  if (ready < 0) {
    return errno;
  }
  int error = 0;
  socklen_t size = sizeof error;
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) {
    return errno;
  }
  return error;
}

curl_socket_t openConnected(void* self, curlsocktype purpose, curl_sockaddr* address) {
  auto* state = static_cast<CurlConnectState*>(self);
  const curl_socket_t fd = socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
  if (fd == CURL_SOCKET_BAD || purpose != CURLSOCKTYPE_IPCXN) {
    return fd;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  int error = 0;
  if (connect(fd, &address->addr, address->addrlen) != 0) {
    error = errno == EINPROGRESS ? finishConnect(fd) : errno;
  }
  if (error != 0) {
    state->connectError = error;
    close(fd);
    return CURL_SOCKET_BAD;
  }
  return fd;
}

int alreadyConnected(void*, curl_socket_t, curlsocktype purpose) {
  return purpose == CURLSOCKTYPE_IPCXN ? CURL_SOCKOPT_ALREADY_CONNECTED : CURL_SOCKOPT_OK;
}

void setProxy(CURL* easy) {
  const ProxySetting& proxy = CurrentProxySetting();
  switch (proxy.kind) {
    case ProxySetting::Kind::kDirect:
      curl_easy_setopt(easy, CURLOPT_PROXY, "");  // whatever the environment says
      curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
      break;
    case ProxySetting::Kind::kSystem: break;  // curl reads http_proxy, https_proxy, all_proxy and no_proxy itself
    case ProxySetting::Kind::kNamed:
      curl_easy_setopt(easy, CURLOPT_PROXY, proxy.url().c_str());
      curl_easy_setopt(easy, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
      curl_easy_setopt(easy, CURLOPT_NOPROXY, "");  // every host, whatever no_proxy says
      break;
  }
}

const char* environmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : nullptr;
}

// OpenSSL's conventions: a bundle file or a hashed folder named by the
// environment replaces the system's trust, as for other OpenSSL programs.
void setTrust(CURL* easy) {
  const char* file = environmentValue("SSL_CERT_FILE");
  const char* dir = environmentValue("SSL_CERT_DIR");
  if (file != nullptr) {
    curl_easy_setopt(easy, CURLOPT_CAINFO, file);
  }
  if (dir != nullptr) {
    curl_easy_setopt(easy, CURLOPT_CAPATH, dir);
    if (file == nullptr) {
      curl_easy_setopt(easy, CURLOPT_CAINFO, nullptr);
    }
  }
}

}  // namespace

void SetUpCurlNetwork(CURL* easy, CurlConnectState& state) {
  setProxy(easy);
  setTrust(easy);
  curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &openConnected);
  curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, &state);
  curl_easy_setopt(easy, CURLOPT_SOCKOPTFUNCTION, &alreadyConnected);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, static_cast<long>(kStallSeconds));
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, state.curlMessage);
}

std::string CurlFailure(CURL* easy, CURLcode code, const CurlConnectState& state, const std::string& url) {
  long connectCode = 0;
  curl_easy_getinfo(easy, CURLINFO_HTTP_CONNECTCODE, &connectCode);
  long verify = 0;
  curl_easy_getinfo(easy, CURLINFO_SSL_VERIFYRESULT, &verify);
  NetReason reason = NetReason::kOther;
  if (connectCode == 407) {
    reason = NetReason::kProxyAuth;
  } else if (code == CURLE_PEER_FAILED_VERIFICATION) {
    reason = verifyReason(verify);
  } else if (code == CURLE_SSL_CONNECT_ERROR) {
    reason = NetReason::kHandshake;
  } else if (code == CURLE_COULDNT_RESOLVE_HOST || code == CURLE_COULDNT_RESOLVE_PROXY) {
    reason = NetReason::kNameNotFound;
  } else if (code == CURLE_COULDNT_CONNECT) {
    reason = connectReason(state.connectError);
  }
  std::string detail = curl_easy_strerror(code);
  detail += "; curl " + std::to_string(static_cast<int>(code));
  if (state.curlMessage[0] != '\0') {
    detail += ": " + std::string(state.curlMessage);
  }
  if (code == CURLE_PEER_FAILED_VERIFICATION) {
    detail += "; certificate verify result " + std::to_string(verify);
  }
  return TransferFailure(url, reason, detail);
}

}  // namespace fileman

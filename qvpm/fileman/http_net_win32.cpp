#include "qvpm/fileman/http_net_win32.h"

#include <wincrypt.h>

#include <cstdio>

#include "qvpm/fileman/http.h"
#include "qvpm/fileman/http_errors.h"
#include "qvpm/fileman/http_proxy.h"

namespace fileman {
namespace {

void CALLBACK onStatus(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD length) {
  auto* state = reinterpret_cast<WinHttpNetState*>(context);
  if (state == nullptr) {
    return;
  }
  if (status == WINHTTP_CALLBACK_STATUS_CONNECTED_TO_SERVER) {
    state->connected = true;
  } else if (status == WINHTTP_CALLBACK_STATUS_SECURE_FAILURE && info != nullptr && length >= sizeof(DWORD)) {
    state->secureFailure |= *static_cast<const DWORD*>(info);
  }
}

NetReason flagsReason(DWORD flags) {
  if (flags & WINHTTP_CALLBACK_STATUS_FLAG_CERT_REVOKED) {
    return NetReason::kRevoked;
  }
  if (flags & WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CA) {
    return NetReason::kUntrustedCa;
  }
  if (flags & WINHTTP_CALLBACK_STATUS_FLAG_CERT_CN_INVALID) {
    return NetReason::kWrongHost;
  }
  if (flags & WINHTTP_CALLBACK_STATUS_FLAG_CERT_DATE_INVALID) {
    return NetReason::kExpired;
  }
  if (flags & (WINHTTP_CALLBACK_STATUS_FLAG_INVALID_CERT | WINHTTP_CALLBACK_STATUS_FLAG_CERT_REV_FAILED)) {
    return NetReason::kBadCertificate;
  }
  return flags != 0 ? NetReason::kHandshake : NetReason::kOther;
}

NetReason errorReason(DWORD error) {
  switch (error) {
    case ERROR_WINHTTP_SECURE_INVALID_CA: return NetReason::kUntrustedCa;
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID: return NetReason::kWrongHost;
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID: return NetReason::kExpired;
    case ERROR_WINHTTP_SECURE_CERT_REVOKED: return NetReason::kRevoked;
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_CERT_REV_FAILED: return NetReason::kBadCertificate;
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR: return NetReason::kHandshake;
    case ERROR_WINHTTP_CANNOT_CONNECT: return NetReason::kRefused;
    case ERROR_WINHTTP_NAME_NOT_RESOLVED: return NetReason::kNameNotFound;
    default: return NetReason::kOther;
  }
}

NetReason policyReason(DWORD error) {
  switch (static_cast<HRESULT>(error)) {
    case 0: return NetReason::kOther;
    case CERT_E_UNTRUSTEDROOT:
    case CERT_E_CHAINING:
    case TRUST_E_CERT_SIGNATURE: return NetReason::kUntrustedCa;
    case CERT_E_CN_NO_MATCH: return NetReason::kWrongHost;
    case CERT_E_EXPIRED: return NetReason::kExpired;
    case CRYPT_E_REVOKED: return NetReason::kRevoked;
    default: return NetReason::kBadCertificate;
  }
}

// Asks the system's chain engine what it holds against the server's
// certificate, for a client that refused the handshake without saying why
// (no secure-failure flags). Only a diagnosis: the request has failed already.
NetReason diagnoseCertificate(HINTERNET request, const std::wstring& host) {
  PCCERT_CONTEXT cert = nullptr;
  DWORD size = sizeof cert;
  if (request == nullptr || !WinHttpQueryOption(request, WINHTTP_OPTION_SERVER_CERT_CONTEXT, &cert, &size) ||
      cert == nullptr) {
    return NetReason::kOther;
  }
  CERT_CHAIN_PARA chainPara{};
  chainPara.cbSize = sizeof chainPara;
  PCCERT_CHAIN_CONTEXT chain = nullptr;
  NetReason reason = NetReason::kOther;
  if (CertGetCertificateChain(nullptr, cert, nullptr, cert->hCertStore, &chainPara, 0, nullptr, &chain)) {
    SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
    ssl.cbSize = sizeof ssl;
    ssl.dwAuthType = AUTHTYPE_SERVER;
    ssl.pwszServerName = const_cast<wchar_t*>(host.c_str());
    CERT_CHAIN_POLICY_PARA policy{};
    policy.cbSize = sizeof policy;
    policy.pvExtraPolicyPara = &ssl;
    CERT_CHAIN_POLICY_STATUS status{};
    status.cbSize = sizeof status;
    if (CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &policy, &status)) {
      reason = policyReason(status.dwError);
    }
    CertFreeCertificateChain(chain);
  }
  CertFreeCertificateContext(cert);
  return reason;
}

// WinHTTP's own messages live in winhttp.dll, not in the system's table.
std::string messageText(DWORD error) {
  const HMODULE winhttp = GetModuleHandleW(L"winhttp.dll");
  const bool own = winhttp != nullptr && error >= WINHTTP_ERROR_BASE && error <= WINHTTP_ERROR_LAST;
  wchar_t* buffer = nullptr;
  const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS |
                      (own ? FORMAT_MESSAGE_FROM_HMODULE : FORMAT_MESSAGE_FROM_SYSTEM);
  const DWORD n =
      FormatMessageW(flags, own ? winhttp : nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = n != 0 ? std::wstring(buffer, n) : std::wstring();
  if (buffer != nullptr) {
    LocalFree(buffer);
  }
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) {
    text.pop_back();
  }
  return win32::Narrow(text);
}

// A proxy and its bypass list, as WinHTTP's named-proxy session takes them.
struct NamedProxy {
  std::wstring proxy, bypass;
};

std::wstring takeText(LPWSTR& text) {
  std::wstring kept = text != nullptr ? std::wstring(text) : std::wstring();
  if (text != nullptr) {
    GlobalFree(text);
    text = nullptr;
  }
  return kept;
}

// What an automatic configuration (script or detection) says for this URL.
bool automaticProxy(const WINHTTP_CURRENT_USER_IE_PROXY_CONFIG& user, const std::wstring& url, NamedProxy& found) {
  WINHTTP_AUTOPROXY_OPTIONS automatic{};
  automatic.dwFlags = user.lpszAutoConfigUrl != nullptr ? WINHTTP_AUTOPROXY_CONFIG_URL : 0;
  automatic.lpszAutoConfigUrl = user.lpszAutoConfigUrl;
  if (user.fAutoDetect) {
    automatic.dwFlags |= WINHTTP_AUTOPROXY_AUTO_DETECT;
    automatic.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
  }
  automatic.fAutoLogonIfChallenged = TRUE;
  HINTERNET session =
      WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
  if (session == nullptr) {
    return false;
  }
  const int stall = kStallSeconds * 1000;  // fetching the script is a wait like any other
  WinHttpSetTimeouts(session, 0, 1000, stall, stall);
  WINHTTP_PROXY_INFO info{};
  const bool ok = WinHttpGetProxyForUrl(session, url.c_str(), &automatic, &info);
  WinHttpCloseHandle(session);
  found.proxy = takeText(info.lpszProxy);
  found.bypass = takeText(info.lpszProxyBypass);
  return ok && info.dwAccessType == WINHTTP_ACCESS_TYPE_NAMED_PROXY && !found.proxy.empty();
}

// The user's configuration for this URL: an automatic configuration decides
// when there is one; otherwise the explicit proxy with its bypass list.
bool systemProxy(const std::wstring& url, NamedProxy& found) {
  WINHTTP_CURRENT_USER_IE_PROXY_CONFIG user{};
  if (!WinHttpGetIEProxyConfigForCurrentUser(&user)) {
    return false;
  }
  bool decided = (user.fAutoDetect || user.lpszAutoConfigUrl != nullptr) && automaticProxy(user, url, found);
  takeText(user.lpszAutoConfigUrl);
  const std::wstring proxy = takeText(user.lpszProxy);
  const std::wstring bypass = takeText(user.lpszProxyBypass);
  if (!decided && !proxy.empty()) {
    found = NamedProxy{proxy, bypass};
    decided = true;
  }
  return decided;
}

}  // namespace

HINTERNET OpenSession(const std::wstring& url) {
  const ProxySetting& setting = CurrentProxySetting();
  NamedProxy named;
  if (setting.kind == ProxySetting::Kind::kNamed) {
    // "host:port", the form every WinHTTP reads (not all take a scheme in front).
    named.proxy = win32::Widen(setting.url().substr(sizeof "http://" - 1));
  }
  if (!named.proxy.empty() || (setting.kind == ProxySetting::Kind::kSystem && systemProxy(url, named))) {
    const wchar_t* bypass = named.bypass.empty() ? WINHTTP_NO_PROXY_BYPASS : named.bypass.c_str();
    return WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NAMED_PROXY, named.proxy.c_str(), bypass, 0);
  }
  return WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
}

void PrepareRequest(HINTERNET request, WinHttpNetState& state) {
  state.request = request;
  DWORD_PTR context = reinterpret_cast<DWORD_PTR>(&state);
  WinHttpSetOption(request, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context);
  WinHttpSetStatusCallback(request, &onStatus,
                           WINHTTP_CALLBACK_FLAG_SECURE_FAILURE | WINHTTP_CALLBACK_FLAG_CONNECT_TO_SERVER, 0);
  if (CurrentProxySetting().kind != ProxySetting::Kind::kDirect) {
    DWORD policy = WINHTTP_AUTOLOGON_SECURITY_LEVEL_LOW;
    WinHttpSetOption(request, WINHTTP_OPTION_AUTOLOGON_POLICY, &policy, sizeof policy);
  }
}

bool OfferLogonCredentials(HINTERNET request) {
  DWORD supported = 0, first = 0, target = 0;
  if (!WinHttpQueryAuthSchemes(request, &supported, &first, &target) || target != WINHTTP_AUTH_TARGET_PROXY) {
    return false;
  }
  for (const DWORD scheme : {WINHTTP_AUTH_SCHEME_NEGOTIATE, WINHTTP_AUTH_SCHEME_NTLM}) {
    if ((supported & scheme) != 0) {
      return WinHttpSetCredentials(request, WINHTTP_AUTH_TARGET_PROXY, scheme, nullptr, nullptr, nullptr);
    }
  }
  return false;  // Basic or Digest would need a name and password the user never gave us
}

std::string WinHttpFailure(DWORD error, const WinHttpNetState& state, const std::string& url) {
  NetReason reason = flagsReason(state.secureFailure);
  if (reason == NetReason::kOther || reason == NetReason::kHandshake) {
    const NetReason found = diagnoseCertificate(state.request, state.host);
    reason = found != NetReason::kOther ? found : reason;
  }
  if (reason == NetReason::kOther) {
    reason = errorReason(error);
  }
  if (reason == NetReason::kOther && error == ERROR_WINHTTP_TIMEOUT && !state.connected) {
    reason = NetReason::kConnectTimeout;  // a later timeout is a stall, not the connection limit
  }
  const std::string text = messageText(error);
  std::string detail = (text.empty() ? std::string() : text + "; ") + "error " + std::to_string(error);
  if (state.secureFailure != 0) {
    char flags[16];
    std::snprintf(flags, sizeof flags, "0x%lx", static_cast<unsigned long>(state.secureFailure));
    detail += ", secure failure flags " + std::string(flags);
  }
  return TransferFailure(url, reason, detail);
}

}  // namespace fileman

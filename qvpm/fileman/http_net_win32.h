// The network side of a WinHTTP request: which proxy, the logged-on user's
// credentials for a proxy that asks, and the failure line in words. Kept apart
// from the transfer itself.
#pragma once
#include "common/win32/wide.h"  // windows.h first: winhttp.h needs its types

#include <winhttp.h>

#include <string>

namespace fileman {

// What the request reported while it ran, for the failure line.
struct WinHttpNetState {
  DWORD secureFailure = 0;      // WINHTTP_CALLBACK_STATUS_FLAG_* of a refused certificate or channel
  bool connected = false;       // the TCP connection was made (a later timeout is no connection failure)
  HINTERNET request = nullptr;  // whose server certificate a failure may look at
  std::wstring host;            // the name the certificate must carry
};

// A session for the user's proxy setting and this URL: direct, the named
// proxy, or for "system" the user's configuration (an automatic configuration
// script or detection, else the explicit proxy and its bypass list). The
// proxy is a session's, not a request's: not every WinHTTP takes it per request.
HINTERNET OpenSession(const std::wstring& url);

// Sets the request up: the logged-on user's credentials for a proxy that asks
// (as WinHTTP offers them to intranet proxies), and the secure-failure report
// into `state`, which must outlive the request.
void PrepareRequest(HINTERNET request, WinHttpNetState& state);

// After a 407: whether the proxy offers a scheme for which the logged-on
// user's credentials were now set, so that sending once more can succeed.
bool OfferLogonCredentials(HINTERNET request);

// The failure line for WinHTTP's error `error` (usually GetLastError()).
std::string WinHttpFailure(DWORD error, const WinHttpNetState& state, const std::string& url);

}  // namespace fileman

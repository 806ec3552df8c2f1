// WinHTTP in synchronous mode: no proxy, one second to connect, no other time
// limit, the default redirect policy and certificate checks, no agent name.
#include "common/win32/wide.h"  // windows.h first: winhttp.h needs its types

#include <winhttp.h>

#include <memory>

#include "qvpm/fileman/http.h"

namespace fileman {
namespace {

// Owns one WinHTTP handle.
struct InternetHandle {
  HINTERNET value = nullptr;
  ~InternetHandle() {
    if (value != nullptr) {
      WinHttpCloseHandle(value);
    }
  }
};

class WinHttpResponse : public HttpResponse {
 public:
  explicit WinHttpResponse(std::string url) : url_(std::move(url)) {}
  u::Error start();
  int status() const override { return status_; }
  u::Error read(char* buffer, std::size_t capacity, std::size_t& got) override;

 private:
  u::Error lastError() const { return u::Error("Get \"" + url_ + "\": " + win32::ErrorText(GetLastError())); }
  u::Error connect(const URL_COMPONENTS& parts, const std::wstring& host);
  void readHeaders();

  std::string url_;
  InternetHandle session_, connection_, request_;
  int status_ = 0;
  bool lengthKnown_ = false;
  std::uint64_t expected_ = 0;
  std::uint64_t received_ = 0;
};

u::Error WinHttpResponse::connect(const URL_COMPONENTS& parts, const std::wstring& host) {
  session_.value = WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                               WINHTTP_NO_PROXY_BYPASS, 0);
  // Sending the request and each wait for response bytes end after the stall time.
  const int stall = kStallSeconds * 1000;
  if (session_.value == nullptr || !WinHttpSetTimeouts(session_.value, 0, 1000, stall, stall)) {
    return lastError();
  }
  connection_.value = WinHttpConnect(session_.value, host.c_str(), parts.nPort, 0);
  if (connection_.value == nullptr) {
    return lastError();
  }
  const std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength + parts.dwExtraInfoLength);
  const DWORD flags = parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0;
  request_.value = WinHttpOpenRequest(connection_.value, L"GET", path.empty() ? L"/" : path.c_str(), nullptr,
                                      WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, flags);
  if (request_.value == nullptr) {
    return lastError();
  }
  return {};
}

void WinHttpResponse::readHeaders() {
  DWORD code = 0;
  DWORD size = sizeof code;
  WinHttpQueryHeaders(request_.value, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                      WINHTTP_HEADER_NAME_BY_INDEX, &code, &size, WINHTTP_NO_HEADER_INDEX);
  status_ = static_cast<int>(code);
  wchar_t length[32] = {};
  size = sizeof length;
  if (WinHttpQueryHeaders(request_.value, WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX, length,
                          &size, WINHTTP_NO_HEADER_INDEX)) {
    lengthKnown_ = true;
    expected_ = std::wcstoull(length, nullptr, 10);
  }
}

u::Error WinHttpResponse::start() {
  const std::wstring wide = win32::Widen(url_);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(wide.c_str(), 0, 0, &parts)) {
    return lastError();
  }
  const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  if (u::Error e = connect(parts, host)) {
    return e;
  }
  if (!WinHttpSendRequest(request_.value, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
      !WinHttpReceiveResponse(request_.value, nullptr)) {
    return lastError();
  }
  readHeaders();
  return {};
}

u::Error WinHttpResponse::read(char* buffer, std::size_t capacity, std::size_t& got) {
  got = 0;
  DWORD n = 0;
  const DWORD want = static_cast<DWORD>(std::min<std::size_t>(capacity, 1 << 20));
  if (!WinHttpReadData(request_.value, buffer, want, &n)) {
    return lastError();
  }
  got = n;
  received_ += n;
  if (n == 0 && lengthKnown_ && received_ < expected_) {
    return u::Error("Get \"" + url_ + "\": unexpected EOF");
  }
  return {};
}

}  // namespace

u::Error HttpGet(const std::string& url, std::unique_ptr<HttpResponse>& response) {
  auto http = std::make_unique<WinHttpResponse>(url);
  if (u::Error e = http->start()) {
    return e;
  }
  response = std::move(http);
  return {};
}

}  // namespace fileman

// WinHTTP in synchronous mode: the user's proxy setting (http_net_win32.h), one
// second to connect (TCP only: the TLS handshake has the stall time, like each
// other wait), the default redirect policy and certificate checks, no agent
// name; only the headers an HttpRequest asks for.
#include "common/win32/wide.h"  // windows.h first: winhttp.h needs its types

#include <winhttp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

#include "common/thread/start_thread.h"

#include "qvpm/fileman/http.h"
#include "qvpm/fileman/http_errors.h"
#include "qvpm/fileman/http_headers.h"
#include "qvpm/fileman/http_net_win32.h"
#include "qvpm/fileman/http_proxy.h"
#include "qvpm/fileman/leavable_body.h"
#include "qvpm/fileman/url_parts.h"
#include "qvpm/uini/helpers.h"

namespace fileman {
namespace {

// Owns one WinHTTP handle; `close` may come first, from another thread.
struct InternetHandle {
  HINTERNET value = nullptr;
  std::atomic<bool> closed{false};
  void close() {
    if (value != nullptr && !closed.exchange(true)) {
      WinHttpCloseHandle(value);
    }
  }
  ~InternetHandle() { close(); }
};

class WinHttpResponse : public HttpResponse {
 public:
  WinHttpResponse(std::string url, const HttpRequest& request) : url_(std::move(url)), options_(request) {}
  u::Error start();
  int status() const override { return status_; }
  std::string header(std::string_view name) const override;
  u::Error read(char* buffer, std::size_t capacity, std::size_t& got) override;
  // Closing the request from the waiting side makes a blocked synchronous
  // call return at once (it would otherwise wait for the stall time).
  void abort() override { request_.close(); }
  // What a read says that waited the stall time for nothing.
  std::string silenceFailure() const { return WinHttpFailure(ERROR_WINHTTP_TIMEOUT, net_, url_); }

 private:
  u::Error lastError() const { return u::Error(WinHttpFailure(GetLastError(), net_, url_)); }
  u::Error connect(const UrlParts& parts);
  void readHeaders();
  u::Error send(const std::wstring& headers);

  std::string url_;
  HttpRequest options_;
  WinHttpNetState net_;  // before the handles: their callbacks write into it until closed
  // Members are destroyed in reverse order, so the request closes before its connection and the
  // connection before its session.
  InternetHandle session_, connection_, request_;
  int status_ = 0;
  bool lengthKnown_ = false;
  std::uint64_t expected_ = 0;
  std::uint64_t received_ = 0;
};

u::Error WinHttpResponse::connect(const UrlParts& parts) {
  const std::wstring host = win32::Widen(parts.host);
  session_.value = OpenSession(win32::Widen(url_));
  // Sending the request and each wait for response bytes end after the stall time.
  const int stall = kStallSeconds * 1000;
  if (session_.value == nullptr || !WinHttpSetTimeouts(session_.value, 0, 1000, stall, stall)) {
    return lastError();
  }
  connection_.value = WinHttpConnect(session_.value, host.c_str(), parts.port, 0);
  if (connection_.value == nullptr) {
    return lastError();
  }
  const DWORD flags = parts.secure ? WINHTTP_FLAG_SECURE : 0;
  request_.value = WinHttpOpenRequest(connection_.value, L"GET", win32::Widen(parts.target).c_str(), nullptr,
                                      WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, flags);
  if (request_.value == nullptr) {
    return lastError();
  }
  net_.host = host;
  PrepareRequest(request_.value, net_);
  return {};
}

// A proxy that asks for credentials gets the logged-on user's once, when it
// offers a scheme that can carry them.
u::Error WinHttpResponse::send(const std::wstring& headers) {
  const wchar_t* extra = headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str();
  for (bool offered = false;; offered = true) {
    if (!WinHttpSendRequest(request_.value, extra, static_cast<DWORD>(headers.size()), WINHTTP_NO_REQUEST_DATA, 0, 0,
                            0) ||
        !WinHttpReceiveResponse(request_.value, nullptr)) {
      return lastError();
    }
    readHeaders();
    if (status_ != 407 || CurrentProxySetting().kind == ProxySetting::Kind::kDirect) {
      return {};
    }
    if (offered || !OfferLogonCredentials(request_.value)) {
      return u::Error(ProxyAuthFailure(url_, status_));
    }
  }
}

void WinHttpResponse::readHeaders() {
  DWORD code = 0;
  DWORD size = sizeof code;
  WinHttpQueryHeaders(request_.value, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                      WINHTTP_HEADER_NAME_BY_INDEX, &code, &size, WINHTTP_NO_HEADER_INDEX);
  status_ = static_cast<int>(code);
  wchar_t length[32] = {};
  size = sizeof length;
  if (WinHttpQueryHeaders(request_.value, WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX, length, &size,
                          WINHTTP_NO_HEADER_INDEX)) {
    lengthKnown_ = true;
    expected_ = std::wcstoull(length, nullptr, 10);
  }
}

std::string WinHttpResponse::header(std::string_view name) const {
  const std::wstring wide = win32::Widen(std::string(name));
  DWORD size = 0;
  // This call has no buffer and is meant to fail: it reports the size needed, in bytes. An error
  // other than the short buffer, such as an absent header, gives an empty value.
  WinHttpQueryHeaders(request_.value, WINHTTP_QUERY_CUSTOM, wide.c_str(), WINHTTP_NO_OUTPUT_BUFFER, &size,
                      WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) {
    return {};
  }
  std::wstring value(size / sizeof(wchar_t), L'\0');
  if (!WinHttpQueryHeaders(request_.value, WINHTTP_QUERY_CUSTOM, wide.c_str(), value.data(), &size,
                           WINHTTP_NO_HEADER_INDEX)) {
    return {};
  }
  // The first size counted the terminating null and the second does not: for "abc" 8 bytes make 4
  // characters, then 6 bytes cut the string to 3.
  value.resize(size / sizeof(wchar_t));
  return std::string(uini::TrimSpace(win32::Narrow(value)));
}

u::Error WinHttpResponse::start() {
  UrlParts parts;
  if (u::Error e = SplitUrl(url_, parts)) {
    return u::Error("Get \"" + url_ + "\": " + e.text());
  }
  if (u::Error e = connect(parts)) {
    return e;
  }
  std::wstring headers;
  for (const std::string& line : RequestHeaderLines(options_)) {
    headers += win32::Widen(line) + L"\r\n";
  }
  return send(headers);
}

u::Error WinHttpResponse::read(char* buffer, std::size_t capacity, std::size_t& got) {
  got = 0;
  // Ask only for what has arrived: a synchronous read of more waits until all
  // of it came, so a source sending a byte a second would hold it for good and
  // the stall rule (transfer_guard.h) would never see the trickle.
  DWORD available = 0;
  if (!WinHttpQueryDataAvailable(request_.value, &available)) {
    return lastError();
  }
  DWORD n = 0;
  const DWORD want = static_cast<DWORD>(std::min<std::size_t>({capacity, 1 << 20, std::max<DWORD>(available, 1)}));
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

// The response as the caller holds it, while a start it gave up on may still
// hold it too (startCancellable). With a cancel to look at, the body is
// received on a thread of its own (LeavableBody) for the whole response: a
// read may block on a silent source (in either WinHTTP call, as a chunked
// body's next size line may never end), and wine ends such a read only when
// bytes come, so the reader must be able to leave it. The thread holds the
// response until its read returns. Without a cancel, the reads are direct.
class SharedResponse : public HttpResponse {
 public:
  SharedResponse(std::shared_ptr<WinHttpResponse> inner, const HttpRequest& request, const std::string& url)
      : inner_(std::move(inner)) {
    if (request.cancel == nullptr) {
      return;
    }
    LeaveRule rule;
    rule.cancel = request.cancel;
    rule.silence = std::chrono::seconds(kStallSeconds);
    rule.cancelled = "Get \"" + url + "\": cancelled";
    rule.silent = inner_->silenceFailure();
    rule.interrupt = [http = inner_] { http->abort(); };
    body_ =
        std::make_unique<LeavableBody>([http = inner_](char* buffer, std::size_t capacity,
                                                       std::size_t& got) { return http->read(buffer, capacity, got); },
                                       std::move(rule));
  }
  int status() const override { return inner_->status(); }
  std::string header(std::string_view name) const override { return inner_->header(name); }
  u::Error read(char* buffer, std::size_t capacity, std::size_t& got) override {
    return body_ ? body_->read(buffer, capacity, got) : inner_->read(buffer, capacity, got);
  }
  void abort() override {
    inner_->abort();
    if (body_) {
      body_->abort();
    }
  }

 private:
  std::shared_ptr<WinHttpResponse> inner_;
  std::unique_ptr<LeavableBody> body_;  // leaves its thread when destroyed
};

// What a start on a thread of its own came to.
struct StartOutcome {
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  u::Error error;
};

// Sends the request and waits for the answer's headers on a thread of its
// own, looking at the cancel ten times a second meanwhile. A cancel closes the
// request (which ends a synchronous call on Windows) and leaves at once: wine
// ends the call only when the socket brings bytes or its stall time passes, so
// the thread is left to end by itself then, holding the response until it
// does (it writes nowhere else), or to end with the process. Without a thread
// to be had, the start runs here.
u::Error startCancellable(const std::shared_ptr<WinHttpResponse>& http, const std::string& url,
                          const std::atomic<bool>& cancel) {
  auto outcome = std::make_shared<StartOutcome>();
  std::thread starting = qv::StartThread(
      [http, outcome] {
        u::Error e = http->start();
        std::lock_guard<std::mutex> lock(outcome->mutex);
        outcome->error = std::move(e);
        outcome->done = true;
        outcome->ended.notify_all();
      },
      [] {});
  if (!starting.joinable()) {
    return http->start();
  }
  std::unique_lock<std::mutex> lock(outcome->mutex);
  while (!outcome->ended.wait_for(lock, std::chrono::milliseconds(100), [&] { return outcome->done; })) {
    if (cancel.load()) {
      lock.unlock();
      http->abort();
      starting.detach();
      return u::Error("Get \"" + url + "\": cancelled");
    }
  }
  lock.unlock();
  starting.join();
  return outcome->error;
}

}  // namespace

u::Error HttpGet(const std::string& url, const HttpRequest& request, std::unique_ptr<HttpResponse>& response) {
  auto http = std::make_shared<WinHttpResponse>(url, request);
  u::Error e = request.cancel != nullptr ? startCancellable(http, url, *request.cancel) : http->start();
  if (e) {
    return e;
  }
  response = std::make_unique<SharedResponse>(std::move(http), request, url);
  return {};
}

}  // namespace fileman

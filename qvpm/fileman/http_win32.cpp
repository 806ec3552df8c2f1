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
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "common/thread/start_thread.h"

#include "qvpm/fileman/http.h"
#include "qvpm/fileman/http_errors.h"
#include "qvpm/fileman/http_headers.h"
#include "qvpm/fileman/http_net_win32.h"
#include "qvpm/fileman/http_proxy.h"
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

class WinHttpResponse : public HttpResponse, public std::enable_shared_from_this<WinHttpResponse> {
 public:
  WinHttpResponse(std::string url, const HttpRequest& request) : url_(std::move(url)), options_(request) {}
  u::Error start();
  int status() const override { return status_; }
  std::string header(std::string_view name) const override;
  u::Error read(char* buffer, std::size_t capacity, std::size_t& got) override;
  // Closing the request from the waiting side makes a blocked synchronous
  // call return at once (it would otherwise wait for the stall time).
  void abort() override { request_.close(); }

 private:
  u::Error lastError() const { return u::Error(WinHttpFailure(GetLastError(), net_, url_)); }
  u::Error connect(const UrlParts& parts);
  void readHeaders();
  u::Error send(const std::wstring& headers);
  u::Error readArrived(char* buffer, std::size_t capacity, DWORD& n) const;
  u::Error readLeavable(char* buffer, std::size_t capacity, DWORD& n);

  std::string url_;
  HttpRequest options_;
  WinHttpNetState net_;  // before the handles: their callbacks write into it until closed
  InternetHandle session_, connection_, request_;
  int status_ = 0;
  bool lengthKnown_ = false;
  std::uint64_t expected_ = 0;
  std::uint64_t received_ = 0;
};

// Runs `work` on a thread of its own and waits for it, looking at the cancel
// ten times a second meanwhile. A cancel calls `leave` (which closes the
// request: that ends a synchronous call on Windows) and returns at once: wine
// ends the call only when the socket brings bytes or its stall time passes, so
// the thread is left to end by itself then, holding what `work` holds (it must
// write only into what it owns), or to end with the process. Without a thread
// to be had, `work` runs here.
u::Error RunLeavable(const std::function<u::Error()>& work, const std::atomic<bool>& cancel,
                     const std::function<void()>& leave, const std::string& url);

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
  DWORD n = 0;
  if (u::Error e = options_.cancel == nullptr ? readArrived(buffer, capacity, n) : readLeavable(buffer, capacity, n)) {
    return e;
  }
  got = n;
  received_ += n;
  if (n == 0 && lengthKnown_ && received_ < expected_) {
    return u::Error("Get \"" + url_ + "\": unexpected EOF");
  }
  return {};
}

// Ask only for what has arrived: a synchronous read of more waits until all
// of it came, so a source sending a byte a second would hold it for good and
// the stall rule (transfer_guard.h) would never see the trickle.
u::Error WinHttpResponse::readArrived(char* buffer, std::size_t capacity, DWORD& n) const {
  DWORD available = 0;
  if (!WinHttpQueryDataAvailable(request_.value, &available)) {
    return lastError();
  }
  const DWORD want = static_cast<DWORD>(std::min<std::size_t>({capacity, 1 << 20, std::max<DWORD>(available, 1)}));
  if (!WinHttpReadData(request_.value, buffer, want, &n)) {
    return lastError();
  }
  return {};
}

// With a cancel to look at, a read may block on a silent source (in either
// call, as a chunked body's next size line may never end), so it runs where a
// cancel can leave it, into a buffer the thread holds, copied once it is done.
u::Error WinHttpResponse::readLeavable(char* buffer, std::size_t capacity, DWORD& n) {
  auto self = shared_from_this();
  auto landed = std::make_shared<std::vector<char>>(std::min<std::size_t>(capacity, 1 << 20));
  auto count = std::make_shared<DWORD>(0);
  u::Error e = RunLeavable([self, landed, count] { return self->readArrived(landed->data(), landed->size(), *count); },
                           *options_.cancel, [self] { self->abort(); }, url_);
  if (!e) {
    n = *count;
    std::copy_n(landed->data(), n, buffer);
  }
  return e;
}

// The response as the caller holds it, while a start it gave up on may still
// hold it too (startCancellable).
class SharedResponse : public HttpResponse {
 public:
  explicit SharedResponse(std::shared_ptr<WinHttpResponse> inner) : inner_(std::move(inner)) {}
  int status() const override { return inner_->status(); }
  std::string header(std::string_view name) const override { return inner_->header(name); }
  u::Error read(char* buffer, std::size_t capacity, std::size_t& got) override {
    return inner_->read(buffer, capacity, got);
  }
  void abort() override { inner_->abort(); }

 private:
  std::shared_ptr<WinHttpResponse> inner_;
};

// What work on a thread of its own came to.
struct WorkOutcome {
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  u::Error error;
};

u::Error RunLeavable(const std::function<u::Error()>& work, const std::atomic<bool>& cancel,
                     const std::function<void()>& leave, const std::string& url) {
  auto outcome = std::make_shared<WorkOutcome>();
  std::thread working = qv::StartThread(
      [work, outcome] {
        u::Error e = work();
        std::lock_guard<std::mutex> lock(outcome->mutex);
        outcome->error = std::move(e);
        outcome->done = true;
        outcome->ended.notify_all();
      },
      [] {});
  if (!working.joinable()) {
    return work();
  }
  std::unique_lock<std::mutex> lock(outcome->mutex);
  while (!outcome->ended.wait_for(lock, std::chrono::milliseconds(100), [&] { return outcome->done; })) {
    if (cancel.load()) {
      lock.unlock();
      leave();
      working.detach();
      return u::Error("Get \"" + url + "\": cancelled");
    }
  }
  lock.unlock();
  working.join();
  return outcome->error;
}

// Sends the request and waits for the answer's headers where a cancel can
// leave them (RunLeavable).
u::Error startCancellable(const std::shared_ptr<WinHttpResponse>& http, const std::string& url,
                          const std::atomic<bool>& cancel) {
  return RunLeavable([http] { return http->start(); }, cancel, [http] { http->abort(); }, url);
}

}  // namespace

u::Error HttpGet(const std::string& url, const HttpRequest& request, std::unique_ptr<HttpResponse>& response) {
  auto http = std::make_shared<WinHttpResponse>(url, request);
  u::Error e = request.cancel != nullptr ? startCancellable(http, url, *request.cancel) : http->start();
  if (e) {
    return e;
  }
  response = std::make_unique<SharedResponse>(std::move(http));
  return {};
}

}  // namespace fileman

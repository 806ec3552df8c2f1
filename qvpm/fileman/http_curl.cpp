// libcurl through its multi interface, so that the body can be pulled in
// chunks: the write callback fills a bounded buffer and pauses the transfer
// when it is full.
#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "qvpm/fileman/http.h"
#include "qvpm/fileman/http_curl_net.h"
#include "qvpm/fileman/http_errors.h"
#include "qvpm/fileman/http_headers.h"
#include "qvpm/fileman/http_proxy.h"
#include "qvpm/fileman/url_parts.h"

namespace fileman {
namespace {

constexpr std::size_t kBufferLimit = 256 * 1024;
constexpr std::size_t kReceiveBuffer = 256 * 1024;

void ensureCurl() {
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  (void)ready;
}

class CurlResponse : public HttpResponse {
 public:
  CurlResponse(std::string url, const HttpRequest& request) : url_(std::move(url)), request_(request) {}
  ~CurlResponse() override;

  u::Error start();
  int status() const override { return status_; }
  std::string header(std::string_view name) const override { return headers_.find(name); }
  u::Error read(char* buffer, std::size_t capacity, std::size_t& got) override;
  void abort() override {
    aborted_ = true;
    curl_multi_wakeup(multi_);  // a poll in progress returns now
  }

 private:
  static size_t onData(char* data, size_t size, size_t count, void* self);
  static size_t onHeader(char* data, size_t size, size_t count, void* self);
  void setHeaders();
  u::Error pump();  // runs the transfer until data is buffered or it is done
  u::Error transferError(CURLcode code) const;

  std::string url_;
  HttpRequest request_;
  CURL* easy_ = nullptr;
  CURLM* multi_ = nullptr;
  curl_slist* sent_ = nullptr;
  HeaderList headers_;
  std::string pending_;
  std::size_t offset_ = 0;
  bool done_ = false;
  bool paused_ = false;
  CURLcode result_ = CURLE_OK;
  int status_ = 0;
  CurlConnectState net_;
  std::atomic<bool> aborted_{false};
};

CurlResponse::~CurlResponse() {
  if (multi_ != nullptr && easy_ != nullptr) {
    curl_multi_remove_handle(multi_, easy_);
  }
  if (easy_ != nullptr) {
    curl_easy_cleanup(easy_);
  }
  if (multi_ != nullptr) {
    curl_multi_cleanup(multi_);
  }
  curl_slist_free_all(sent_);
}

size_t CurlResponse::onData(char* data, size_t size, size_t count, void* self) {
  auto* response = static_cast<CurlResponse*>(self);
  if (response->pending_.size() - response->offset_ >= kBufferLimit) {
    response->paused_ = true;
    return CURL_WRITEFUNC_PAUSE;  // curl hands the same bytes again after resuming
  }
  response->pending_.append(data, size * count);
  return size * count;
}

size_t CurlResponse::onHeader(char* data, size_t size, size_t count, void* self) {
  static_cast<CurlResponse*>(self)->headers_.addLine(std::string_view(data, size * count));
  return size * count;
}

// The range goes as CURLOPT_RANGE (curl then leaves a 200 answer to us rather
// than failing it); the validators as plain header lines.
void CurlResponse::setHeaders() {
  if (request_.rangeStart > 0) {
    const std::string range = std::to_string(request_.rangeStart) + "-";
    curl_easy_setopt(easy_, CURLOPT_RANGE, range.c_str());  // curl keeps its own copy
  }
  for (const std::string& line : RequestHeaderLines(request_)) {
    if (!line.starts_with("Range:")) {
      sent_ = curl_slist_append(sent_, line.c_str());
    }
  }
  if (sent_ != nullptr) {
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, sent_);
  }
}

u::Error CurlResponse::transferError(CURLcode code) const { return u::Error(CurlFailure(easy_, code, net_, url_)); }

u::Error CurlResponse::start() {
  // The address is checked as the Windows client splits it, so that both
  // builds take and refuse the same sources.
  UrlParts parts;
  if (u::Error e = SplitUrl(url_, parts)) {
    return u::Error("Get \"" + url_ + "\": " + e.text());
  }
  ensureCurl();
  easy_ = curl_easy_init();
  multi_ = curl_multi_init();
  if (easy_ == nullptr || multi_ == nullptr) {
    return u::Error("Get \"" + url_ + "\": cannot create the HTTP client");
  }
  curl_easy_setopt(easy_, CURLOPT_URL, url_.c_str());
  SetUpCurlNetwork(easy_, net_);  // proxy, trust, the connection limit
  // Less than a byte a second over the stall time: the source has stalled.
  // A transfer we paused ourselves (the writer is behind) is not measured.
  curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_TIME, static_cast<long>(kStallSeconds));
  curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy_, CURLOPT_MAXREDIRS, 10L);
  // Sources come from files: only web addresses, never file:// or other schemes.
  curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
  // Large receive pieces: fewer callbacks and wake-ups for big archives.
  curl_easy_setopt(easy_, CURLOPT_BUFFERSIZE, static_cast<long>(kReceiveBuffer));
  curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &CurlResponse::onData);
  curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &CurlResponse::onHeader);
  curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
  setHeaders();
  curl_multi_add_handle(multi_, easy_);
  if (u::Error e = pump()) {
    return e;
  }
  long code = 0;
  curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &code);
  status_ = static_cast<int>(code);
  if (status_ == 407 && CurrentProxySetting().kind != ProxySetting::Kind::kDirect) {
    return u::Error(ProxyAuthFailure(url_, status_));
  }
  return {};
}

u::Error CurlResponse::pump() {
  while (!done_ && pending_.size() == offset_) {
    if (aborted_ || (request_.cancel != nullptr && request_.cancel->load())) {
      return u::Error("Get \"" + url_ + "\": cancelled");
    }
    if (paused_) {
      paused_ = false;
      curl_easy_pause(easy_, CURLPAUSE_CONT);
    }
    int running = 0;
    if (curl_multi_perform(multi_, &running) != CURLM_OK) {
      return u::Error("Get \"" + url_ + "\": transfer failed");
    }
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
      if (message->msg == CURLMSG_DONE) {
        done_ = true;
        result_ = message->data.result;
      }
    }
    if (!done_ && pending_.size() == offset_) {
      // With a cancel to look at, ten times a second: before the answer's
      // headers as within the body, a cancel never waits for the source.
      curl_multi_poll(multi_, nullptr, 0, request_.cancel != nullptr ? 100 : 1000, nullptr);
    }
  }
  if (done_ && result_ != CURLE_OK && pending_.size() == offset_) {
    return transferError(result_);
  }
  return {};
}

u::Error CurlResponse::read(char* buffer, std::size_t capacity, std::size_t& got) {
  got = 0;
  if (u::Error e = pump()) {
    return e;
  }
  got = std::min(capacity, pending_.size() - offset_);
  std::memcpy(buffer, pending_.data() + offset_, got);
  offset_ += got;
  if (offset_ == pending_.size()) {
    pending_.clear();
    offset_ = 0;
  }
  return {};
}

}  // namespace

u::Error HttpGet(const std::string& url, const HttpRequest& request, std::unique_ptr<HttpResponse>& response) {
  auto curl = std::make_unique<CurlResponse>(url, request);
  if (u::Error e = curl->start()) {
    return e;
  }
  response = std::move(curl);
  return {};
}

}  // namespace fileman

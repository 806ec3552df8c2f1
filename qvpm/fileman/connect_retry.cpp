#include "qvpm/fileman/connect_retry.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "qvpm/fileman/http_errors.h"

namespace fileman {
namespace {

// The transfers of the process between their request and their answer.
struct Attempts {
  std::mutex mutex;
  std::condition_variable changed;
  int waiting = 0;            // requests sent whose answer has not come
  std::uint64_t started = 0;  // requests sent so far
  bool secondTryOut = false;  // a second try is under way
};

Attempts& attempts() {
  static Attempts shared;
  return shared;
}

// Sends the request, counted among those under way. `crowded`: another
// request was under way, or began, while this one waited.
u::Error countedGet(const std::string& url, const HttpRequest& request, std::unique_ptr<HttpResponse>& response,
                    const HttpGetter& get, bool& crowded) {
  Attempts& all = attempts();
  std::uint64_t mine = 0;
  {
    std::lock_guard<std::mutex> lock(all.mutex);
    crowded = all.waiting > 0;
    ++all.waiting;
    mine = ++all.started;
  }
  u::Error e = get ? get(url, request, response) : HttpGet(url, request, response);
  {
    std::lock_guard<std::mutex> lock(all.mutex);
    crowded = crowded || all.waiting > 1 || all.started != mine;
    --all.waiting;
  }
  all.changed.notify_all();
  return e;
}

// Waits until no other request waits for its answer and no other second try
// is out, then takes the second try's turn. False: cancelled.
bool takeSecondTurn(const HttpRequest& request) {
  Attempts& all = attempts();
  std::unique_lock<std::mutex> lock(all.mutex);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(kStallSeconds);
  const auto free = [&all] { return all.waiting == 0 && !all.secondTryOut; };
  // Looked at ten times a second: a cancel never waits for the others.
  while (!free() && std::chrono::steady_clock::now() < end) {
    if (request.cancel != nullptr && request.cancel->load()) {
      return false;
    }
    all.changed.wait_for(lock, std::chrono::milliseconds(100));
  }
  all.secondTryOut = true;  // after the stall time the turn is taken whatever the others do
  return true;
}

void endSecondTurn() {
  Attempts& all = attempts();
  {
    std::lock_guard<std::mutex> lock(all.mutex);
    all.secondTryOut = false;
  }
  all.changed.notify_all();
}

}  // namespace

bool IsConnectTimeout(const u::Error& error) {
  return error && error.text().find(NetReasonWords(NetReason::kConnectTimeout)) != std::string::npos;
}

u::Error HttpGetAmongOthers(const std::string& url, const HttpRequest& request, std::unique_ptr<HttpResponse>& response,
                            u::Output& out, const HttpGetter& get) {
  bool crowded = false;
  u::Error e = countedGet(url, request, response, get, crowded);
  if (!crowded || !IsConnectTimeout(e)) {
    return e;
  }
  if (!takeSecondTurn(request)) {
    return e;
  }
  u::DebugTo(out, "connect: trying again once the other transfers have started:", url);
  bool ignored = false;
  e = countedGet(url, request, response, get, ignored);
  endSecondTurn();
  return e;
}

}  // namespace fileman

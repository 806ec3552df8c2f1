#include "qvpm/pkgman/fetch_ahead.h"

#include <algorithm>

#include "common/thread/start_thread.h"

namespace pkgman {
namespace {

// A job that threw has no archive, and its take reports the failure it starts
// with (on a thread of its own, StartThread catches likewise).
void runGuarded(fileman::FetchJob& job, const std::atomic<bool>& cancel) {
  try {
    job.run(cancel);
  } catch (...) {
  }
}

}  // namespace

FetchAhead::FetchAhead(ArchiveStore& inner, u::StringList& sources, int parallel)
    : inner_(inner), sources_(sources), parallel_(static_cast<std::size_t>(std::max(parallel, 1))) {}

FetchAhead::~FetchAhead() { stop(); }

void FetchAhead::stop() {
  // Every flag is set before the first join, so the transfers wind down side by side and not one
  // after another. A second call finds both queues empty, which lets the quit handler and the
  // destructor both call this.
  for (auto* entries : {&plan_, &givenUp_}) {
    for (auto& entry : *entries) {
      entry->cancel = true;
    }
  }
  for (auto* entries : {&plan_, &givenUp_}) {
    for (auto& entry : *entries) {
      if (entry->thread.joinable()) {
        entry->thread.join();
      }
    }
  }
  plan_.clear();  // jobs not taken remove their files
  givenUp_.clear();
}

void FetchAhead::expect(const std::vector<std::string>& sha1s) {
  if (parallel_ <= 1) {
    return;
  }
  // Looks at the plan alone: a digest that was given up counts as new and is planned afresh.
  const auto known = [this](const std::string& sha1) {
    return std::any_of(plan_.begin(), plan_.end(), [&](const auto& e) { return e->sha1 == sha1; });
  };
  std::vector<std::unique_ptr<Entry>> fresh;
  for (const std::string& sha1 : sha1s) {
    const bool repeated = std::any_of(fresh.begin(), fresh.end(), [&](const auto& e) { return e->sha1 == sha1; });
    if (!sha1.empty() && !known(sha1) && !repeated) {
      forget(sha1);
      fresh.push_back(std::make_unique<Entry>());
      fresh.back()->sha1 = sha1;
    }
  }
  // Known digests keep their place: with A and B waiting, expecting B and C gives C, A, B.
  plan_.insert(plan_.begin(), std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()));
  topUp();
}

void FetchAhead::topUp() {
  std::size_t underWay = 0;
  // Given-up transfers are not counted, though some may still be ending.
  for (const auto& entry : plan_) {
    underWay += entry->job ? 1 : 0;
  }
  for (auto& entry : plan_) {
    if (underWay >= parallel_) {
      return;
    }
    if (!entry->job) {
      start(*entry);
      ++underWay;
    }
  }
}

void FetchAhead::start(Entry& entry) {
  entry.job = inner_.prepareFetch(entry.sha1, sources_);
  if (!atQuit_) {
    // Registered after the run's temporary folder (the job made its file
    // there), so a quit stops the transfers before the folder is removed.
    atQuit_.emplace([this] { stop(); });
  }
  // No thread to be had: fetched now, in turn.
  entry.thread = qv::StartThread([&job = *entry.job, &cancel = entry.cancel] { job.run(cancel); });
}

void FetchAhead::forget(const std::string& sha1) {
  for (auto it = givenUp_.begin(); it != givenUp_.end();) {
    if ((*it)->sha1 == sha1) {
      if ((*it)->thread.joinable()) {
        (*it)->thread.join();
      }
      it = givenUp_.erase(it);  // its file goes with it
    } else {
      ++it;
    }
  }
}

void FetchAhead::giveUp(std::unique_ptr<Entry> entry) {
  entry->cancel = true;
  // An entry without a job has no thread or file, so it is simply dropped here.
  if (entry->job) {
    givenUp_.push_back(std::move(entry));
  }
}

u::Error FetchAhead::fetch(const std::string& sha1, u::StringList& sources, fileman::FetchedArchive& fetched) {
  const auto found = std::find_if(plan_.begin(), plan_.end(), [&](const auto& e) { return e->sha1 == sha1; });
  if (found == plan_.end()) {
    forget(sha1);
    return inner_.fetch(sha1, sources, fetched);
  }
  while (plan_.front()->sha1 != sha1) {
    giveUp(std::move(plan_.front()));
    plan_.pop_front();
  }
  std::unique_ptr<Entry> entry = std::move(plan_.front());
  plan_.pop_front();
  if (!entry->job) {
    entry->job = inner_.prepareFetch(sha1, sources);
    runGuarded(*entry->job, entry->cancel);
  } else if (entry->thread.joinable()) {
    entry->thread.join();
  }
  u::Error e = entry->job->take(sources, fetched);
  topUp();
  return e;
}

Services WithArchives(const Services& sv, ArchiveStore& archives) {
  return Services{sv.state, sv.deferred, sv.runner, sv.commands, archives, sv.processes};
}

}  // namespace pkgman

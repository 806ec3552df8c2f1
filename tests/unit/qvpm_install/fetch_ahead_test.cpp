// Archives fetched ahead: how many at once, in which order they start, what
// happens to those the run does not take, and the plan of a batch.
#include "qvpm/pkgman/fetch_ahead.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>

#include "fakes.h"
#include "qvpm/pkgman/fetch_plan.h"
#include "qvpm/pkgman/install.h"
#include "qvpm/u/quit.h"

namespace {

// Jobs that wait on their thread until the test opens the gate; the store
// counts how many run at once. Events of the main thread go into `log`.
class GatedStore : public pkgman::ArchiveStore {
 public:
  std::vector<std::string> log;

  // Waits (at most a minute, so that a broken scheduler fails rather than hangs)
  // until `count` jobs have started.
  bool waitStarted(std::size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::minutes(1), [&] { return started_.size() >= count; });
  }
  std::vector<std::string> started() {
    std::lock_guard<std::mutex> lock(mutex_);
    return started_;
  }
  // Lets every job end, or only that of `sha1`.
  void open(const std::string& sha1 = "") {
    std::lock_guard<std::mutex> lock(mutex_);
    (sha1.empty() ? open_ : released_[sha1]) = true;
    changed_.notify_all();
  }
  std::size_t most() {
    std::lock_guard<std::mutex> lock(mutex_);
    return most_;
  }

  class Job : public fileman::FetchJob {
   public:
    Job(GatedStore& store, std::string sha1) : store_(store), sha1_(std::move(sha1)) {}
    ~Job() override {
      if (!taken_) {
        store_.log.push_back("dropped " + sha1_);
      }
    }
    void run(const std::atomic<bool>& cancel) override { store_.gate(sha1_, cancel); }
    u::Error take(u::StringList&, fileman::FetchedArchive& fetched) override {
      taken_ = true;
      store_.log.push_back("take " + sha1_);
      fetched.file = sha1_;
      return {};
    }

   private:
    GatedStore& store_;
    std::string sha1_;
    bool taken_ = false;
  };

  std::unique_ptr<fileman::FetchJob> prepareFetch(const std::string& sha1, const u::StringList&) override {
    log.push_back("prepare " + sha1);
    return std::make_unique<Job>(*this, sha1);
  }
  u::Error fetch(const std::string& sha1, u::StringList&, fileman::FetchedArchive&) override {
    log.push_back("fetch " + sha1);
    return {};
  }
  void clearStaging(const std::string&) override {}
  u::Error stage(const fileman::FetchedArchive&, const std::string&, fileman::StagedArchive&) override { return {}; }
  fileman::UnzipResult commit(const fileman::FetchedArchive&, const fileman::StagedArchive&, const std::string&,
                              bool) override {
    return {};
  }
  void discard(const fileman::FetchedArchive&) override {}
  void discardStaged(const fileman::StagedArchive&) override {}

 private:
  void gate(const std::string& sha1, const std::atomic<bool>& cancel) {
    std::unique_lock<std::mutex> lock(mutex_);
    started_.push_back(sha1);
    ++running_;
    most_ = std::max(most_, running_);
    changed_.notify_all();
    // A cancelled job ends soon (the flag is polled); the others wait for the gate.
    for (int i = 0; i < 6000 && !open_ && !released_[sha1] && !cancel.load(); ++i) {
      changed_.wait_for(lock, std::chrono::milliseconds(10));
    }
    --running_;
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> started_;
  std::size_t running_ = 0, most_ = 0;
  bool open_ = false;
  std::map<std::string, bool> released_;
};

TEST(FetchAhead, AtMostParallelAtOnceAndTheNextWhenOneIsTaken) {
  GatedStore store;
  u::StringList sources{"http://s"};
  pkgman::FetchAhead ahead(store, sources, 2);
  ahead.expect({"a", "b", "c", "b"});
  ASSERT_TRUE(store.waitStarted(2));
  EXPECT_EQ(store.log, (std::vector<std::string>{"prepare a", "prepare b"}));
  store.open();
  fileman::FetchedArchive fetched;
  ASSERT_FALSE(ahead.fetch("a", sources, fetched));
  EXPECT_EQ(fetched.file, "a");
  ASSERT_TRUE(store.waitStarted(3));
  ASSERT_FALSE(ahead.fetch("b", sources, fetched));
  ASSERT_FALSE(ahead.fetch("c", sources, fetched));
  ASSERT_FALSE(ahead.fetch("a", sources, fetched));  // taken already: fetched as usual
  EXPECT_EQ(store.log,
            (std::vector<std::string>{"prepare a", "prepare b", "take a", "prepare c", "take b", "take c", "fetch a"}));
  EXPECT_EQ(store.most(), 2u);
}

TEST(FetchAhead, ArchivesTheRunPassesByAreGivenUpAndTheirFilesGo) {
  GatedStore store;
  u::StringList sources{"http://s"};
  {
    pkgman::FetchAhead ahead(store, sources, 3);
    ahead.expect({"a", "b", "c", "d"});
    ASSERT_TRUE(store.waitStarted(3));
    fileman::FetchedArchive fetched;
    // The run skipped a and b (a declined update): they are cancelled, not waited for.
    store.open("c");
    ASSERT_FALSE(ahead.fetch("c", sources, fetched));
    ASSERT_TRUE(store.waitStarted(4));
    // Needed after all: the given-up transfer ends and its file goes before
    // the archive is fetched again under the same name.
    ASSERT_FALSE(ahead.fetch("a", sources, fetched));
  }  // d was never taken: cancelled at the end
  EXPECT_EQ(store.log, (std::vector<std::string>{"prepare a", "prepare b", "prepare c", "take c", "prepare d",
                                                 "dropped a", "fetch a", "dropped d", "dropped b"}));
}

// A quit while transfers run stops them before the cleanups registered
// earlier (the run's temporary folder, where their files are) run.
TEST(FetchAhead, QuitStopsTheTransfersBeforeEarlierCleanups) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string file = "qv_quit_transfers.txt";  // in the build's working folder, found again by the child
  std::filesystem::remove(file);
  EXPECT_EXIT(
      {
        GatedStore store;
        const u::ExitCleanup folder([&] {
          std::ofstream out(file);
          for (const std::string& line : store.log) {
            out << line << "\n";
          }
        });
        u::StringList sources{"http://s"};
        pkgman::FetchAhead ahead(store, sources, 2);
        ahead.expect({"a", "b", "c"});
        if (!store.waitStarted(2)) {
          std::exit(2);
        }
        u::Quit(3);
      },
      testing::ExitedWithCode(3), "");
  std::ifstream in(file);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
            "prepare a\nprepare b\ndropped a\ndropped b\n");
  in.close();
  std::filesystem::remove(file);
}

TEST(FetchAhead, ArchivesNeededNowGoFirstAndOneAtATimeFetchesNothingAhead) {
  GatedStore store;
  u::StringList sources{"http://s"};
  pkgman::FetchAhead ahead(store, sources, 1);
  ahead.expect({"a", "b"});
  fileman::FetchedArchive fetched;
  ASSERT_FALSE(ahead.fetch("a", sources, fetched));
  EXPECT_EQ(store.log, (std::vector<std::string>{"fetch a"}));

  GatedStore other;
  pkgman::FetchAhead two(other, sources, 2);
  two.expect({"a", "b", "c"});
  ASSERT_TRUE(other.waitStarted(2));
  two.expect({"x", "c"});  // x is new: it goes before everything waiting
  other.open();
  ASSERT_FALSE(two.fetch("x", sources, fetched));  // not started (two under way): run here
  ASSERT_FALSE(two.fetch("a", sources, fetched));
  EXPECT_EQ(other.log,
            (std::vector<std::string>{"prepare a", "prepare b", "prepare x", "take x", "take a", "prepare c"}));
}

TEST(ParallelDownloads, SettingOfTheLocalRepository) {
  const std::vector<std::pair<std::string, int>> cases = {{"", 4},  {"1", 1},  {"16", 16}, {"7", 7},  {"17", 4},
                                                          {"0", 4}, {"-2", 4}, {"two", 4}, {"2.5", 4}};
  for (const auto& [value, expected] : cases) {
    pkgman::Repository local;
    if (!value.empty()) {
      local.packages["_meta"] = pkgman::NewPackage("_meta", pkgman::KV{{"parallel_downloads", value}}, nullptr);
    }
    EXPECT_EQ(pkgman::ParallelDownloads(local), expected) << value;
  }
}

class Plan : public qvtest::HostTree {};

// The plan is the order in which the batch then takes its archives: changed
// parts last first, required packages after the package that requires them,
// nothing for an unchanged package, each archive once.
TEST_F(Plan, IsTheOrderInWhichTheBatchFetches) {
  const std::string tools = "[_cat:tools]\nname = Tools\nicon = t.ico\n";
  for (const char* sha1 : {"a1", "d1", "l1", "m1", "m2", "n1"}) {
    archives.archives[sha1] = {{std::string(sha1) + ".txt", sha1}};
  }
  catalogue(tools + "[kept]\nname = K\ncategory = tools\nsha1 = m1\n");
  pkgman::InstallBatch(sv, {"kept"});
  resetState();
  log.clear();
  archives.prepared.clear();
  catalogue(tools +
            "[ed]\nname = E\ncategory = tools\nsha1 = a1\nrequire_install = lib ed kept\n"
            "[ed.docs]\nsha1 = d1\n"
            "[lib]\nname = L\ncategory = tools\nsha1 = l1\nrequire_install = ed\n"
            "[kept]\nname = K\ncategory = tools\nsha1 = m2\n"
            "[next]\nname = N\ncategory = tools\nsha1 = n1\n[next.same]\nsha1 = a1\n");
  const std::vector<std::string> plan = pkgman::PlanArchives(
      state, {state.main->packages.at("ed"), state.main->packages.at("next"), state.main->packages.at("lib")});
  EXPECT_EQ(plan, (std::vector<std::string>{"d1", "a1", "l1", "m2", "n1"}));
  pkgman::InstallBatch(sv, {"ed", "next", "lib"});
  std::vector<std::string> fetched;
  for (const std::string& event : log) {
    if (event.starts_with("fetch ")) {
      fetched.push_back(event.substr(6));
    }
  }
  EXPECT_EQ(fetched, (std::vector<std::string>{"d1", "a1", "l1", "m2", "a1", "n1"}));
  // "next" shares a1 with ed, whose copy was taken: set up again when next's
  // parts are expected, in its turn.
  std::vector<std::string> prepared = plan;
  prepared.push_back("a1");
  EXPECT_EQ(archives.prepared, prepared);
}

TEST_F(Plan, OneAtATimeSetsNothingUpAhead) {
  archives.archives["a1"] = {{"ed.exe", "v1"}};
  archives.archives["d1"] = {{"docs/readme.txt", "docs"}};
  put(path("root/user/local.repo"), "[_meta]\nparallel_downloads = 1\n");
  resetState();
  catalogue("[ed]\nname = E\ncategory = tools\nsha1 = a1\n[ed.docs]\nsha1 = d1\n");
  pkgman::InstallBatch(sv, {"ed"});
  EXPECT_TRUE(archives.prepared.empty());
  EXPECT_LT(firstEvent("fetch d1"), firstEvent("fetch a1"));
  EXPECT_EQ(file("soft/tools/ed/ed.exe"), "v1");
}

}  // namespace

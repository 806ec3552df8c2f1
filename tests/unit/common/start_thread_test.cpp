#include "common/thread/start_thread.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <system_error>

namespace {

TEST(StartThread, RunsTheWorkOnAThreadOfItsOwn) {
  std::thread::id ranOn;
  std::thread thread = qv::StartThread([&] { ranOn = std::this_thread::get_id(); });
  ASSERT_TRUE(thread.joinable());
  const std::thread::id started = thread.get_id();
  thread.join();
  EXPECT_EQ(ranOn, started);
  EXPECT_NE(ranOn, std::this_thread::get_id());
}

// Nothing thrown leaves the thread: the process would end otherwise.
TEST(StartThread, WhatTheWorkThrowsEndsOnItsThread) {
  bool before = false;
  std::thread thread = qv::StartThread([&] {
    before = true;
    throw std::runtime_error("lost");
  });
  thread.join();
  EXPECT_TRUE(before);
}

// How a launch ends, and what then runs where.
struct GuardedCase {
  const char* name;
  bool launchStarts;     // the launch says it started a thread
  bool launchThrows;     // the launch throws instead (std::thread's way of failing)
  bool withInTurn;       // the caller gives its own in-turn work
  bool inTurnThrows;     // and that work throws
  bool startedExpected;  // what StartGuarded returns
  int workRunsHere;      // the work ran on the calling thread (0 or 1)
  int workRunsThere;     // the work ran through the body the launch was given
  int inTurnRuns;
};

class StartGuardedTable : public ::testing::TestWithParam<GuardedCase> {};

TEST_P(StartGuardedTable, RunsTheWorkOnceWhereAThreadWasOrElseInTurn) {
  const GuardedCase& c = GetParam();
  int here = 0;
  int there = 0;
  int inTurnRuns = 0;
  bool inBody = false;
  const std::function<void()> work = [&] {
    ++(inBody ? there : here);
    throw std::runtime_error("a worker's failure");  // must never reach the caller
  };
  std::function<void()> inTurn;
  if (c.withInTurn) {
    inTurn = [&] {
      ++inTurnRuns;
      if (c.inTurnThrows) {
        throw std::runtime_error("in turn");
      }
    };
  }
  const auto launch = [&](std::function<void()> body) {
    if (c.launchThrows) {
      throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    }
    if (c.launchStarts) {
      inBody = true;  // the fake thread runs its body right away, on this thread
      body();
      inBody = false;
    }
    return c.launchStarts;
  };
  bool started = !c.startedExpected;
  EXPECT_NO_THROW(started = qv::StartGuarded(launch, work, inTurn));
  EXPECT_EQ(started, c.startedExpected);
  EXPECT_EQ(here, c.workRunsHere);
  EXPECT_EQ(there, c.workRunsThere);
  EXPECT_EQ(inTurnRuns, c.inTurnRuns);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartGuardedTable,
    ::testing::Values(GuardedCase{"ThreadStarted", true, false, false, false, true, 0, 1, 0},
                      GuardedCase{"ThreadStartedInTurnUnused", true, false, true, false, true, 0, 1, 0},
                      GuardedCase{"NoThreadWorkInTurn", false, false, false, false, false, 1, 0, 0},
                      GuardedCase{"NoThreadCallersInTurn", false, false, true, false, false, 0, 0, 1},
                      GuardedCase{"NoThreadInTurnThrows", false, false, true, true, false, 0, 0, 1},
                      GuardedCase{"LaunchThrowsWorkInTurn", false, true, false, false, false, 1, 0, 0},
                      GuardedCase{"LaunchThrowsCallersInTurn", false, true, true, false, false, 0, 0, 1}),
    [](const ::testing::TestParamInfo<GuardedCase>& info) { return std::string(info.param.name); });

// std::thread's own start goes through the same rule: a thread that ran the work.
TEST(StartThread, TheThreadItReturnsIsTheOneThatRanTheWork) {
  int runs = 0;
  std::thread thread = qv::StartThread([&] { ++runs; }, [] { ADD_FAILURE() << "a thread was to be had"; });
  ASSERT_TRUE(thread.joinable());
  thread.join();
  EXPECT_EQ(runs, 1);
}

}  // namespace

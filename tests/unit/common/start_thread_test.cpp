#include "common/thread/start_thread.h"

#include <gtest/gtest.h>

#include <stdexcept>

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

}  // namespace

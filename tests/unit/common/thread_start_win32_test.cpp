#include "common/win32/thread_start.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The address space reserved for the calling thread's stack: every region of
// the one allocation a local variable lies in.
SIZE_T OwnStackReserve() {
  const int local = 0;
  MEMORY_BASIC_INFORMATION region{};
  VirtualQuery(&local, &region, sizeof region);
  const auto* base = static_cast<const char*>(region.AllocationBase);
  SIZE_T total = 0;
  for (const char* at = base; VirtualQuery(at, &region, sizeof region) && region.AllocationBase == base;
       at += region.RegionSize) {
    total += region.RegionSize;
  }
  return total;
}

constexpr SIZE_T kAskedStack = 3 * 1024 * 1024;

TEST(Win32StartThread, RunsTheWorkOnAThreadWithTheStackAsked) {
  DWORD ranOn = 0;
  SIZE_T reserve = 0;
  win32::UniqueHandle thread = win32::StartThread({.stackReserve = kAskedStack}, [&] {
    ranOn = GetCurrentThreadId();
    reserve = OwnStackReserve();
  });
  ASSERT_TRUE(thread);
  ASSERT_EQ(WaitForSingleObject(thread.get(), INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(ranOn, GetThreadId(thread.get()));
  EXPECT_NE(ranOn, GetCurrentThreadId());
  EXPECT_GE(reserve, kAskedStack);
  EXPECT_LT(reserve, 2 * kAskedStack);
}

// What the work throws ends with its thread, which ends as work that returned does.
TEST(Win32StartThread, WhatTheWorkThrowsEndsOnItsThread) {
  bool before = false;
  win32::UniqueHandle thread = win32::StartThread({}, [&] {
    before = true;
    throw std::runtime_error("lost");
  });
  ASSERT_TRUE(thread);
  ASSERT_EQ(WaitForSingleObject(thread.get(), INFINITE), WAIT_OBJECT_0);
  DWORD code = 1;
  GetExitCodeThread(thread.get(), &code);
  EXPECT_TRUE(before);
  EXPECT_EQ(code, 0u);
}

// A stack no address space holds: no thread, and the work or the caller's own
// in-turn work runs here before the call returns.
TEST(Win32StartThread, WithoutAThreadTheWorkRunsInTurn) {
  constexpr SIZE_T kNoSuchStack = static_cast<SIZE_T>(1) << 62;
  const DWORD caller = GetCurrentThreadId();
  DWORD ranOn = 0;
  win32::UniqueHandle thread =
      win32::StartThread({.stackReserve = kNoSuchStack}, [&] { ranOn = GetCurrentThreadId(); });
  EXPECT_FALSE(thread);
  EXPECT_EQ(ranOn, caller);

  int work = 0;
  int inTurn = 0;
  thread = win32::StartThread(
      {.stackReserve = kNoSuchStack}, [&] { ++work; },
      [&] {
        ++inTurn;
        throw std::runtime_error("in turn");
      });
  EXPECT_FALSE(thread);
  EXPECT_EQ(work, 0);
  EXPECT_EQ(inTurn, 1);
}

}  // namespace

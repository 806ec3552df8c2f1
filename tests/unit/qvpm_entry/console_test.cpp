// Recorded output: what a piece of work wrote comes out when its turn comes, in
// the order it was written, each on its own stream, once.
#include "qvpm/u/console.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <latch>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/thread/start_thread.h"

namespace {

using Pieces = std::vector<std::pair<bool, std::string>>;  // (error stream, text)

void Write(const Pieces& pieces) {
  for (const auto& [toErr, text] : pieces) {
    toErr ? u::WriteErr(text) : u::WriteOut(text);
  }
}

struct RecordCase {
  const char* name;
  Pieces written;
  Pieces kept;  // as replayed: neighbours on one stream joined, nothing else changed
};

class RecordingTable : public ::testing::TestWithParam<RecordCase> {};

// A worker records on its thread; the main thread replays what it took, and what
// the replay writes is seen by a recording of the main thread's own.
TEST_P(RecordingTable, WhatAWorkerWroteIsReplayedInOrderOnItsStreamOnce) {
  const RecordCase& c = GetParam();
  u::Transcript taken;
  std::thread worker = qv::StartThread([&] {
    u::OutputRecording recording(u::OutputRecording::AtQuit::kDrop);
    Write(c.written);
    taken = recording.take();
    EXPECT_TRUE(recording.take().empty());  // taken once
  });
  ASSERT_TRUE(worker.joinable());
  worker.join();
  EXPECT_EQ(taken.pieces(), c.kept);

  u::OutputRecording seen;
  taken.replay();
  EXPECT_EQ(seen.take().pieces(), c.kept);
  EXPECT_TRUE(seen.take().empty());  // nothing written twice
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordingTable,
    ::testing::Values(RecordCase{"Nothing", {}, {}}, RecordCase{"OneLine", {{false, "a\n"}}, {{false, "a\n"}}},
                      RecordCase{"ErrorStream", {{true, "bad\n"}}, {{true, "bad\n"}}},
                      RecordCase{"DotsStayOnePiece",
                                 {{false, "get "}, {false, "."}, {false, "."}, {false, "\n"}},
                                 {{false, "get ..\n"}}},
                      RecordCase{"StreamsInterleaved",
                                 {{false, "1"}, {true, "2"}, {true, "3"}, {false, "4"}, {true, "5"}},
                                 {{false, "1"}, {true, "23"}, {false, "4"}, {true, "5"}}}),
    [](const ::testing::TestParamInfo<RecordCase>& info) { return std::string(info.param.name); });

// A recording belongs to its thread: what the main thread writes meanwhile is
// not the worker's, and what the worker writes is not the main thread's.
TEST(OutputRecording, RecordsOnlyItsOwnThread) {
  u::OutputRecording main;
  u::Transcript worker;
  std::latch recording(1);
  std::latch mainWrote(1);
  std::thread thread = qv::StartThread([&] {
    u::OutputRecording own(u::OutputRecording::AtQuit::kDrop);
    u::WriteOut("worker\n");
    recording.count_down();
    mainWrote.wait();  // the main thread writes while this recording lives
    worker = own.take();
  });
  recording.wait();
  u::WriteErr("main\n");
  mainWrote.count_down();
  thread.join();
  EXPECT_EQ(worker.pieces(), (Pieces{{false, "worker\n"}}));
  EXPECT_EQ(main.take().pieces(), (Pieces{{true, "main\n"}}));
}

// Recordings nest: the inner one records, the outer gets nothing of it until
// the inner transcript is replayed, and writes after the inner one ended go
// to the outer one again.
TEST(OutputRecording, TheInnerOfTwoRecords) {
  u::OutputRecording outer;
  u::WriteOut("before ");
  u::Transcript inner;
  {
    u::OutputRecording recording;
    u::WriteOut("inner ");
    inner = recording.take();
  }
  u::WriteOut("after ");
  inner.replay();
  EXPECT_EQ(outer.take().pieces(), (Pieces{{false, "before after inner "}}));
}

// At quit, a recording that replays writes what it holds to the real streams
// first; one that drops (work ahead whose turn never came) writes nothing.
TEST(OutputRecording, AtQuitReplayedOrDropped) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const u::OutputRecording recording(u::OutputRecording::AtQuit::kReplay);
        u::WriteErr("kept for the end\n");
        u::Quit(2);
      },
      testing::ExitedWithCode(2), testing::HasSubstr("kept for the end\n"));
  EXPECT_EXIT(
      {
        const u::OutputRecording recording(u::OutputRecording::AtQuit::kDrop);
        u::WriteErr("never shown\n");
        u::WriteStream(true, "quitting\n");
        u::Quit(2);
      },
      testing::ExitedWithCode(2),
      testing::AllOf(testing::HasSubstr("quitting\n"), testing::Not(testing::HasSubstr("never shown"))));
}

}  // namespace

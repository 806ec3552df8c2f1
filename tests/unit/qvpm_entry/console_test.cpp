// Output handed to work: what a piece of work wrote into its transcript comes
// out when its turn comes, in the order it was written, each on its own stream,
// once; a transcript nobody replays writes nothing.
#include "qvpm/u/console.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/thread/start_thread.h"
#include "qvpm/u/errors.h"
#include "qvpm/u/quit.h"

namespace {

using Pieces = std::vector<std::pair<bool, std::string>>;  // (error stream, text)

struct RecordCase {
  const char* name;
  Pieces written;
  Pieces kept;  // neighbours on one stream joined, nothing else changed
};

class TranscriptTable : public ::testing::TestWithParam<RecordCase> {};

// The console's two streams while `write` runs.
std::pair<std::string, std::string> Console(const std::function<void()>& write) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  write();
  std::string out = testing::internal::GetCapturedStdout();
  return {std::move(out), testing::internal::GetCapturedStderr()};
}

std::string Stream(const Pieces& pieces, bool toErr) {
  std::string text;
  for (const auto& [err, piece] : pieces) {
    text += err == toErr ? piece : "";
  }
  return text;
}

// A worker writes into the transcript it is handed and nothing reaches the
// console meanwhile; the main thread replays it, once, into another output and
// onto the console's streams.
TEST_P(TranscriptTable, WhatAWorkerWroteIsReplayedInOrderOnItsStreamOnce) {
  const RecordCase& c = GetParam();
  u::Transcript given;
  const auto [outMeanwhile, errMeanwhile] = Console([&] {
    std::thread worker = qv::StartThread([&] {
      u::Output& out = given;
      for (const auto& [toErr, text] : c.written) {
        out.write(toErr, text);
      }
    });
    ASSERT_TRUE(worker.joinable());
    worker.join();
  });
  EXPECT_EQ(outMeanwhile, "");
  EXPECT_EQ(errMeanwhile, "");
  EXPECT_EQ(given.pieces(), c.kept);

  u::Transcript seen;
  given.replay(seen);
  EXPECT_EQ(seen.pieces(), c.kept);  // in order, each piece once

  const auto [out, err] = Console([&] { given.replay(u::Console()); });
  EXPECT_EQ(out, Stream(c.kept, false));
  EXPECT_EQ(err, Stream(c.kept, true));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TranscriptTable,
    ::testing::Values(RecordCase{"Nothing", {}, {}}, RecordCase{"OneLine", {{false, "a\n"}}, {{false, "a\n"}}},
                      RecordCase{"ErrorStream", {{true, "bad\n"}}, {{true, "bad\n"}}},
                      RecordCase{"DotsStayOnePiece",
                                 {{false, "get "}, {false, "."}, {false, "."}, {false, "\n"}},
                                 {{false, "get ..\n"}}},
                      RecordCase{"StreamsInterleaved",
                                 {{false, "1"}, {true, "2"}, {true, "3"}, {false, "4"}, {true, "5"}},
                                 {{false, "1"}, {true, "23"}, {false, "4"}, {true, "5"}}}),
    [](const ::testing::TestParamInfo<RecordCase>& info) { return std::string(info.param.name); });

// The console output writes the real streams, each line on its own.
TEST(Console, WritesEachStream) {
  const auto [out, err] = Console([] {
    u::Console().write(false, "to out\n");
    u::Console().write(true, "to err\n");
  });
  EXPECT_EQ(out, "to out\n");
  EXPECT_EQ(err, "to err\n");
}

// Debugging lines go to the output they are given. A transcript keeps them
// whatever the level, since its worker does not know it; the console shows
// them on the error stream at level 2 or more, also when a transcript is
// replayed onto it.
TEST(Console, DebugLinesGoWhereTheyAreToldAndShowAtTheConsolesLevel) {
  struct Case {
    int level;
    std::string err;
  };
  for (const Case& c : {Case{0, "said\n"}, Case{1, "said\n"}, Case{2, "direct: 7 \nsaid\nahead: x \n"},
                        Case{3, "direct: 7 \nsaid\nahead: x \n"}}) {
    u::Transcript ahead;
    u::DebugTo(ahead, "ahead:", "x");
    EXPECT_EQ(ahead.pieces(), (Pieces{{true, "ahead: x \n"}}));
    const int before = u::SetConsoleDebugLevel(c.level);
    const auto [out, err] = Console([&] {
      u::DebugTo(u::Console(), "direct:", 7);
      u::WriteErr("said\n");
      ahead.replay(u::Console());
    });
    (void)u::SetConsoleDebugLevel(before);
    EXPECT_EQ(out, "") << c.level;
    EXPECT_EQ(err, c.err) << c.level;
  }
}

// Work done ahead whose turn never comes: the run quits and its transcript,
// never replayed, shows nothing.
TEST(Transcript, NotReplayedShowsNothingAtQuit) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        u::Transcript ahead;
        ahead.write(true, "never shown\n");
        u::WriteErr("quitting\n");
        u::Quit(2);
      },
      testing::ExitedWithCode(2),
      testing::AllOf(testing::HasSubstr("quitting\n"), testing::Not(testing::HasSubstr("never shown"))));
}

}  // namespace

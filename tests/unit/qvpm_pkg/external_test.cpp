/*
 * Tests how outside programs are started, first with a runner that only records the call, then,
 * off Windows, with real shell scripts. The functions take the runner as an argument, and leaving
 * it out uses the real one.
 */
#include "qvpm/vxutils/external.h"

#include <gtest/gtest.h>

namespace {

// Keeps the program and arguments of the latest call. A test sets exitCode or startError
// beforehand to play a program that fails or one that cannot be started.
struct FakeRunner final : vxutils::ProcessRunner {
  std::string program;
  u::StringList args;
  int exitCode = 0;
  u::Error startError;

  u::Error runAndWait(const std::string& p, const u::StringList& a, int& code) override {
    program = p, args = a, code = exitCode;
    return startError;
  }
  u::Error startDetached(const std::string& p, const u::StringList& a) override {
    program = p, args = a;
    return startError;
  }
};

TEST(External, RavlinGetsTheMacroAsOneArgument) {
  FakeRunner runner;
  vxutils::ravlin("C:\\Varnix\\", "delay(100) vem(`cm_UnloadPlugins`)", runner);
  EXPECT_EQ(runner.program, "C:\\Varnix\\user\\soft\\RAVLIN\\RAVLIN.exe");
  EXPECT_EQ(runner.args, (u::StringList{"/ef", "delay(100) vem(`cm_UnloadPlugins`)"}));
}

TEST(External, RavlinFailuresAreOnlyWarnings) {
  FakeRunner runner;
  runner.exitCode = 3;
  testing::internal::CaptureStdout();
  vxutils::ravlin("C:\\V\\", "m", runner);
  // Back to 0, so the second warning can only come from the start error.
  runner.exitCode = 0;
  runner.startError = u::Error("not found");
  vxutils::ravlin("C:\\V\\", "m", runner);
  const std::string out = testing::internal::GetCapturedStdout();
#ifndef _WIN32  // the Windows console writer does not go through the captured descriptor
  EXPECT_EQ(out,
            "Warning: не удалось запустить ravlin: exit status 3\n"
            "Warning: не удалось запустить ravlin: not found\n");
#endif
}

TEST(External, StartProcessPassesOneEmptyArgument) {
  FakeRunner runner;
  EXPECT_FALSE(vxutils::StartProcess("C:\\Program Files\\x.exe", runner));
  // The list holds one empty string, which is not the same as an empty list.
  EXPECT_EQ(runner.args, (u::StringList{""}));
}

TEST(External, WindowsArgumentQuoting) {
  // Backslashes are doubled only in front of a quote, including the closing one. In the sixth row
  // two backslashes before a quote become four, and a fifth escapes the quote itself.
  const struct {
    std::string in, out;
  } rows[] = {
      {"plain", "plain"},
      {"", "\"\""},
      {"a b", "\"a b\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"C:\\dir with blank\\", "\"C:\\dir with blank\\\\\""},
      {"a\\\\\"b", "\"a\\\\\\\\\\\"b\""},
      {"C:\\no\\blank", "C:\\no\\blank"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(vxutils::QuoteWindowsArg(row.in), row.out) << row.in;
  }
}

}  // namespace

#ifndef _WIN32
// The real runner natively: scripts stand in for RAVLIN and for a started program.
#include <filesystem>
#include <fstream>
#include <thread>

#include "temp_folder.h"

namespace {

using RealRunner = qvtest::TempFolder;

void script(const std::string& file, const std::string& body) {
  qvtest::TempFolder::put(file, "#!/bin/sh\n" + body);
  std::filesystem::permissions(file, std::filesystem::perms::owner_all);
}

TEST_F(RealRunner, RavlinIsWaitedForWithTheMacroAsOneArgument) {
  // The script writes the argument count and puts a bar after each argument, so a macro split at
  // its blank would show up as a count of 3.
  script(path("user/soft/RAVLIN/RAVLIN.exe"), "printf '%s|' \"$#\" \"$@\" > \"$(dirname \"$0\")/args\"\nexit 0\n");
  vxutils::ravlin(path("") + "\\", "delay(100) vem(`cm_UnloadPlugins`)");
  // Read at once without polling, which works only if ravlin waited for the script to end.
  EXPECT_EQ(get(path("user/soft/RAVLIN/args")), "2|/ef|delay(100) vem(`cm_UnloadPlugins`)|");
}

TEST_F(RealRunner, StartedProgramSeesOneEmptyArgument) {
  const std::string program = path("with blank/prog.sh");
  // Nobody waits for this program, so it writes to a temporary name and renames it; the file the
  // test looks for appears only when complete.
  script(program,
         "printf '%s|' \"$#\" \"$1\" > \"$(dirname \"$0\")/out.tmp\"\nmv \"$(dirname \"$0\")/out.tmp\" \"$(dirname "
         "\"$0\")/out\"\n");
  ASSERT_FALSE(vxutils::StartProcess(program));
  const std::string out = path("with blank/out");
  // Polls for at most 600 times 50 ms, that is 30 seconds, and stops as soon as the file is there.
  for (int i = 0; i < 600 && !std::filesystem::exists(out); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // One argument, then the empty text of that argument between the two bars.
  EXPECT_EQ(get(out), "1||");
  EXPECT_TRUE(vxutils::StartProcess(path("missing")));
}

}  // namespace
#endif

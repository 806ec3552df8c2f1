#include "qvpm/vxutils/external.h"

#include <gtest/gtest.h>

namespace {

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
  runner.exitCode = 0;
  runner.startError = u::Error("not found");
  vxutils::ravlin("C:\\V\\", "m", runner);
  const std::string out = testing::internal::GetCapturedStdout();
#ifndef _WIN32  // the Windows console writer does not go through the captured descriptor
  EXPECT_EQ(out, "Warning: не удалось запустить ravlin: exit status 3\n"
                 "Warning: не удалось запустить ravlin: not found\n");
#endif
}

TEST(External, StartProcessPassesOneEmptyArgument) {
  FakeRunner runner;
  EXPECT_FALSE(vxutils::StartProcess("C:\\Program Files\\x.exe", runner));
  EXPECT_EQ(runner.args, (u::StringList{""}));
}

TEST(External, WindowsArgumentQuoting) {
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

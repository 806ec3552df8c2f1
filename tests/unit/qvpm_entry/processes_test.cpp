#include "qvpm/sysinfo/processes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

using sysinfo::FindAndTerminateByExe;
using sysinfo::FindProcessByExePath;

// Lines that end the process go to standard output; death tests can only match
// the error stream, so the dying child sends its output there.
void outputToErrorStream() {
#ifdef _WIN32
  SetStdHandle(STD_OUTPUT_HANDLE, GetStdHandle(STD_ERROR_HANDLE));
#else
  // Descriptor 1 becomes a copy of descriptor 2 for the rest of the process, so this is called
  // inside the death-test child and not in the test program itself.
  dup2(2, 1);
#endif
}

// A process table in memory; `survivors` ignore termination.
class FakeProcessApi : public sysinfo::ProcessApi {
 public:
  std::map<std::int32_t, std::string> running;
  std::set<std::int32_t> survivors;
  // These pids are still listed, but asking for their path fails.
  std::set<std::int32_t> unreadable;
  bool answer = true;
  int confirmations = 0;
  std::vector<std::string> events;

  u::Error listPids(std::vector<std::int32_t>& pids) override {
    for (const auto& [pid, exe] : running) {
      pids.push_back(pid);
    }
    return {};
  }
  u::Error exePath(std::int32_t pid, std::string& path) override {
    // The check on `running` also keeps the lookup below from inserting an empty entry for an
    // unknown pid.
    if (unreadable.count(pid) || !running.count(pid)) {
      return u::Error("access denied");
    }
    path = running[pid];
    return {};
  }
  u::Error terminate(std::int32_t pid) override {
    // Logged before the survivor check, so a refused attempt appears in `events` too.
    events.push_back("kill " + std::to_string(pid));
    if (survivors.count(pid)) {
      return u::Error("refused");
    }
    running.erase(pid);
    return {};
  }
  bool confirm(const std::string& caption, const std::string& text) override {
    ++confirmations;
    events.push_back("box " + caption + " | " + text);
    return answer;
  }
  void delay(int ms) override { events.push_back("wait " + std::to_string(ms)); }
};

class TerminateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sysinfo::ConfirmTerminate = true;
    // Pids 10 and 12 are the same program in different case. The map iterates by pid, so 10 is
    // handled before 12.
    api.running = {{10, "C:\\Apps\\Prog.exe"}, {11, "C:\\other.exe"}, {12, "c:\\apps\\prog.EXE"}};
  }
  void TearDown() override { sysinfo::ConfirmTerminate = true; }
  FakeProcessApi api;
};

TEST_F(TerminateTest, FindMatchesFullPathIgnoringCaseOnly) {
  api.unreadable = {12};
  // Both 10 and 12 match, but the path of 12 cannot be read: it is skipped without failing the
  // search, which leaves one.
  EXPECT_EQ(FindProcessByExePath("C:\\APPS\\prog.exe", api).size(), 1u);
  EXPECT_TRUE(FindProcessByExePath("C:/Apps/Prog.exe", api).empty());  // no separator normalisation
}

TEST_F(TerminateTest, EndsTwoInstancesAfterAskingWithWaitsBetween) {
  EXPECT_TRUE(FindAndTerminateByExe("C:\\apps\\prog.exe", "Prog", api));
  const std::vector<std::string> expected = {
      "box Varnix - Quenvale | В связи с обновлением, приложение (Prog) будет закрыто. Продолжить?",
      "kill 10",
      "wait 500",
      "kill 12",
      "wait 500",
      "wait 500"};
  EXPECT_EQ(api.events, expected);
  EXPECT_EQ(api.running.size(), 1u);
}

TEST_F(TerminateTest, EndsWithoutAskingWhenConfirmationIsOff) {
  sysinfo::ConfirmTerminate = false;
  EXPECT_TRUE(FindAndTerminateByExe("C:\\apps\\prog.exe", "Prog", api));
  EXPECT_EQ(api.confirmations, 0);
}

TEST_F(TerminateTest, NothingRunningShowsNothingAndWaitsOnce) {
  EXPECT_FALSE(FindAndTerminateByExe("C:\\none.exe", "None", api));
  EXPECT_EQ(api.events, std::vector<std::string>{"wait 500"});
}

TEST_F(TerminateTest, CancelEndsTheProgramBeforeAnythingIsTerminated) {
  api.answer = false;
  // The statement runs in a child process that must exit with code 1; the empty pattern accepts
  // whatever it prints.
  EXPECT_EXIT(FindAndTerminateByExe("C:\\apps\\prog.exe", "Prog", api), ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(api.running.size(), 3u);
}

TEST_F(TerminateTest, ASurvivorIsWarnedAboutThenFatal) {
  // Each EXPECT_EXIT below starts a new child from this same state, so the warning and the fatal
  // message are matched in separate runs. Both quote the path as the caller wrote it, not as the
  // table has it.
  api.survivors = {10};
  const auto terminate = [&] {
    outputToErrorStream();
    FindAndTerminateByExe("C:\\apps\\prog.exe", "Prog", api);
  };
  // "." stands for the backslashes: the regular expressions of every platform agree on it.
  EXPECT_EXIT(terminate(), ::testing::ExitedWithCode(1), "Warning: can't kill process C:.apps.prog.exe : refused");
  EXPECT_EXIT(terminate(), ::testing::ExitedWithCode(1), "Error: can't kill process: C:.apps.prog.exe");
}

TEST(ProcessList, ErrorNamesTheUnderlyingFailure) {
  struct Failing : FakeProcessApi {
    u::Error listPids(std::vector<std::int32_t>&) override { return u::Error("EnumProcesses fail"); }
  } api;
  auto [processes, error] = sysinfo::getProcesses(api);
  ASSERT_TRUE(error);
  EXPECT_EQ(error.text(), "could not get Processes EnumProcesses fail");
}

TEST(ProcessList, TheRealSystemFindsThisTestProgram) {
  std::string own;
  ASSERT_FALSE(sysinfo::OwnExecutablePath(own));
  // Other cases of this program may run beside this one: look for our own process.
#ifdef _WIN32
  const auto self = static_cast<std::int32_t>(GetCurrentProcessId());
#else
  const auto self = static_cast<std::int32_t>(getpid());
#endif
  const std::vector<sysinfo::Process> found = FindProcessByExePath(own);
  EXPECT_TRUE(std::any_of(found.begin(), found.end(), [&](const auto& p) { return p.Pid == self; }));
}

}  // namespace

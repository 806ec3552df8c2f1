#include "qvpm/pkgman/deferred.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "fakes.h"
#include "qvpm/pkgman/hooks.h"

namespace {

TEST(DeferredService, ActionsAndStartsRunOnceInTheOrderFirstQueued) {
  pkgman::DeferredService deferred;
  for (const char* action : {"VXLoadPlugins", "RenewToolbars", "VXLoadPlugins", "RenewToolbars"}) {
    deferred.Queue(action);
  }
  deferred.QueueStart("C:\\a\\a.exe");
  deferred.QueueStart("C:\\a\\a.exe");
  qvtest::EventLog log;
  qvtest::FakeRunner runner(log);
  deferred.Do("C:\\Varnix\\", runner);
  const qvtest::EventLog expected = {
      "ravlin delay(100) vem(`cm_UnloadPlugins`) delay(250) vem(`cm_ConfigSaveSettings`) delay(250)",
      "ravlin delay(100) vem(`cm_ReloadBarIcons`) delay(250)",
      "start C:\\a\\a.exe",
  };
  EXPECT_EQ(log, expected);
}

TEST(DeferredService, EveryActionHasItsText) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"RenewToolbars", "delay(100) vem(`cm_ReloadBarIcons`) delay(250)"},
      {"VXLoadPlugins", "delay(100) vem(`cm_UnloadPlugins`) delay(250) vem(`cm_ConfigSaveSettings`) delay(250)"},
      {"RenewAssoclink", "vcm(519, 1) eval(send_wait(`{ENTER}`,findwnd(TDlgCustomColors)))"},
      {"VXUnloadPlugins", "delay(100) vem(`cm_UnloadPlugins`) delay(250)"},
      {"Other", ""},
      {"renewtoolbars", ""},  // action names are matched exactly
      {"", ""},
  };
  for (const auto& [action, text] : cases) {
    EXPECT_EQ(pkgman::DeferredActionText(action), text) << action;
  }
}

TEST(DeferredServiceDeathTest, UnknownActionIsFatal) {
  pkgman::DeferredService deferred;
  // Queue accepts a name that has no text; the process ends only in Do, inside the child that
  // EXPECT_EXIT starts.
  deferred.Queue("Other");
  qvtest::EventLog log;
  qvtest::FakeRunner runner(log);
  EXPECT_EXIT(deferred.Do("C:\\", runner), ::testing::ExitedWithCode(1), "");
}

TEST(ExecCommand, MissingProgramStopsTheRemainingLinesEmptyLinesRunNothing) {
  struct Case {
    std::string text;
    qvtest::EventLog expected;
  };
  // Arguments are logged joined by spaces, so the quoted "b c" shows without its quotes. In the
  // third case one has already run when missing ends the text.
  const std::vector<Case> cases = {
      {"one a \"b c\"\n\ntwo", {"run one a b c", "run two"}},
      {"missing x\ntwo", {}},
      {"one\nmissing\ntwo", {"run one"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    qvtest::EventLog log;
    qvtest::FakeCommands commands(log);
    pkgman::ExecCommand("C:\\pkg", c.text, true, false, commands);
    EXPECT_EQ(log, c.expected) << c.text;
  }
}

}  // namespace

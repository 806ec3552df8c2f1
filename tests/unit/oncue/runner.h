// An engine with the built-in commands over a FakeSystem, for running script lines.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "fake_system.h"
#include "oncue/commands.h"
#include "oncue/engine.h"
#include "test_text.h"

namespace oncue::testing {

struct Runner {
  FakeSystem sys;
  TEngine e{sys};
  Runner() {
    RegisterBuiltins(e);
    e.info.VXWnd = 0x1234;
  }
  void Run(const std::string& line) { e.ExecuteLine(U(line)); }
  // Loads a whole script and runs its start-up section.
  void RunScript(const std::string& script) {
    e.LoadScriptText(U(script));
    e.RunLines(e.script.onInit);
  }
  std::string Var(const char* name) { return N(e.GetVar(U(name))); }
  // Runs each line and checks the message its report shows.
  void ExpectReports(const std::vector<std::pair<std::string, std::u16string>>& rows) {
    for (const auto& [line, message] : rows) {
      Run(line);
      EXPECT_EQ(sys.LastMessage(), message) << line;
    }
  }
};

}  // namespace oncue::testing

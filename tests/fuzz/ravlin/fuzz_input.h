// Fuzz input as the UTF-16 text the engine works on, a context with definitions
// that call themselves, nest and grow, and the checks that no input takes the
// engine past its budgets.
#pragma once
#include <pthread.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>

#include "common/text/utf.h"
#include "fakes.h"
#include "ravlin/engine/evaluator.h"

namespace ravlin::testing {

inline std::u16string FuzzText(const std::uint8_t* data, std::size_t size) {
  return text::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
}

// A harness with a host window, the program's recursion limit, a small step
// budget that keeps any input quick, and definitions that recurse (f, deep),
// grow (grow, g) and fan out (fork), so short inputs reach the deep end.
struct FuzzHarness : Harness {
  FuzzHarness() {
    windows.windows = {{0x100, 0, u"TVARNIX", u"", 1}, {0x200, 0x100, u"Edit", u"", 1}};
    ctx.hostWindow = 0x100;
    ctx.stepBudget = 2000;
    define(u"Items", u"it", u"varset(#1,#2),varget(#1),`it(#1)`|#3");
    define(u"Items", u"grow", u"run_item(grow,#1#1#1#1)");
    define(u"Items", u"fork", u"run_item(fork,#1)run_item(fork,#1)");
    define(u"Macros", u"m", u"#1*2+varget(#2)");
    define(u"Macros", u"f", u"if(#1<=1,1,1+f(#1-1))");
    define(u"Macros", u"g", u"g(#1#1,#2)+#2");
    define(u"Macros", u"deep", u"test(test(test(test(test(test(test(test(deep(#1))))))))))");
    define(u"Actions", u"a", u"it(1,2) it(#1) grow(x)");
  }

  // Every budget held: recursion back at 0, nesting per level, text length, steps.
  void checkBudgets() const {
    if (ctx.recursionLevel != 0 || ctx.peakEvalDepth > kMaxEvalNesting || ctx.peakTextChars > kMaxTextChars ||
        ctx.stepBudget < 0) {
      std::abort();
    }
  }
};

// Runs `body` on a thread with a stack of the size the program links with,
// grown for the sanitizers' larger frames.
inline void WithProgramStack(const std::function<void()>& body) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, std::size_t{1} << 30);
  pthread_t thread;
  auto run = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  if (pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&body)) != 0) std::abort();
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

}  // namespace ravlin::testing

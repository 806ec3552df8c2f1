// Fuzz input as the UTF-16 text the engine works on, and a context whose run
// budget keeps any input quick.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/text/utf.h"
#include "fakes.h"

namespace ravlin::testing {

inline std::u16string FuzzText(const std::uint8_t* data, std::size_t size) {
  return text::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
}

// A harness with a host window, a small run budget and recursion limit, and
// definitions that call each other so items and macros are reached.
struct FuzzHarness : Harness {
  FuzzHarness() {
    windows.windows = {{0x100, 0, u"TVARNIX", u"", 1}, {0x200, 0x100, u"Edit", u"", 1}};
    ctx.hostWindow = 0x100;
    ctx.stepBudget = 2000;
    ctx.recursionLimit = 16;
    define(u"Items", u"it", u"varset(#1,#2),varget(#1),`it(#1)`|#3");
    define(u"Macros", u"m", u"#1*2+varget(#2)");
    define(u"Actions", u"a", u"it(1,2) it(#1)");
  }
};

}  // namespace ravlin::testing

#include <gtest/gtest.h>

#include <cstring>

#include "fake_system.h"
#include "oncue/commands.h"
#include "oncue/extension.h"
#include "test_text.h"

namespace oncue {
namespace {
using testing::FakeSystem;
using testing::N;
using testing::U;

// Builds a 32-byte callback block field by field.
struct Block {
  // Starts zeroed, so a field that a test leaves out reads as 0 or null.
  TCallbackData d{};
  template <typename T>
  Block& Set(size_t offset, T value) {
    // The type of the value decides how many bytes are written, hence the explicit std::int32_t in
    // the calls. A text is stored as a pointer, so it must outlive the request. The offsets used
    // below leave eight bytes for each pointer.
    std::memcpy(d.bytes + offset, &value, sizeof(T));
    return *this;
  }
};

std::int32_t Upcase(TPluginCallRec* rec) {
  std::u16string p = rec->Params;
  for (auto& c : p)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  std::copy(p.begin(), p.end(), rec->Result);
  rec->ErrorCode = 5;
  return 0;
}
std::int32_t Fails(TPluginCallRec*) { return 3; }

struct Runner {
  FakeSystem sys;
  // Must come after `sys`, whose reference it takes; members are built in the order of
  // declaration.
  TEngine e{sys};
  Runner() { RegisterBuiltins(e); }
  std::intptr_t Call(std::int32_t request, Block& b) { return HandleCallback(e, request, &b.d); }
};

TEST(Callback, RegisterAndCallRecordFunctions) {
  Runner r;
  Block reg1, reg2;
  reg1.Set(4, std::int32_t{1}).Set(8, u"Up").Set(16, &Upcase);
  reg2.Set(4, std::int32_t{0}).Set(8, u"Broken").Set(16, &Fails);
  r.Call(1, reg1);
  r.Call(1, reg2);
  r.e.ExecuteLine(u"Up /s target hello world");
  EXPECT_EQ(N(r.e.GetVar(u"target")), "/S HELLO WORLD");
  EXPECT_EQ(r.e.messages.LastStatus(), 5);
  // Parameters from an expression are joined into one text, each followed by a space. They are put
  // in quotes unless they begin with a tilde, which is dropped.
  r.e.ExecuteLine(u"Set /C x \"Up('~/q', 'a')\"");
  EXPECT_EQ(N(r.e.GetVar(u"x")), "/Q \"A\" ");
  r.e.messages.SetLastStatus(0);
  r.e.ExecuteLine(u"Broken a");
  EXPECT_EQ(r.sys.LastMessage(), u"Unknown error in plugin function: Broken");
  EXPECT_EQ(r.e.messages.LastStatus(), 0);
}

TEST(Callback, NextArgExpandAndVariables) {
  Runner r;
  // A writable array, because the request removes the argument from the text in place.
  char16_t text[] = u"/S \"a b\" c";
  char16_t dest[16] = {};
  Block b;
  // Sizes are in bytes: 16 characters of two bytes make 32.
  b.Set(0, &text[0]).Set(8, &dest[0]).Set(16, std::int32_t{32});
  EXPECT_EQ(r.Call(2, b), 2);
  EXPECT_EQ(std::u16string(dest), u"/S");
  EXPECT_EQ(std::u16string(text), u"\"a b\" c");
  char16_t empty[] = u"";
  b.Set(0, &empty[0]);
  EXPECT_EQ(r.Call(2, b), 0);

  r.sys.env[u"E"] = u"env";
  Block get;
  // Eight units hold seven characters and the terminating zero.
  char16_t out[8] = {};
  get.Set(8, u"E").Set(16, &out[0]).Set(24, std::int32_t{16});
  EXPECT_EQ(r.Call(3, get), 2);  // environment variables are not script variables
  Block set;
  // The 1 at offset 4 makes K a constant, so the second identical request is refused with a
  // report.
  set.Set(4, std::int32_t{1}).Set(8, u"K").Set(16, u"const-value");
  r.Call(4, set);
  get.Set(8, u"K");
  EXPECT_EQ(r.Call(3, get), 0);
  EXPECT_EQ(std::u16string(out), u"const-v");  // cut to the 16-byte buffer
  r.Call(4, set);
  EXPECT_EQ(r.sys.LastMessage(), u"Can't redefine constant: K");

  Block expand;
  char16_t expanded[32] = {};
  expand.Set(0, u"[%E%]").Set(8, &expanded[0]).Set(16, std::int32_t{64});
  r.Call(5, expand);
  EXPECT_EQ(std::u16string(expanded), u"[env]");
}

TEST(Callback, ReportRunCommandAndCommandNumbers) {
  Runner r;
  Block report;
  report.Set(4, std::int32_t{0x109}).Set(8, u"X");
  r.Call(6, report);
  EXPECT_EQ(r.sys.LastMessage(), u"Can't find the command: X");
  // With number 0 the text is shown as it is; the number before chose a message that the text
  // completes.
  report.Set(4, std::int32_t{0}).Set(8, u"free text");
  r.Call(6, report);
  EXPECT_EQ(r.sys.LastMessage(), u"free text");

  Block run;
  char16_t dest[16] = {};
  // The line names no variable, since the result goes into the buffer instead.
  run.Set(0, u"StrUpper abc").Set(8, &dest[0]).Set(16, std::int32_t{32});
  r.Call(7, run);
  EXPECT_EQ(std::u16string(dest), u"ABC");
  run.Set(0, u"Set Z 1");
  r.Call(7, run);
  EXPECT_EQ(N(r.e.GetVar(u"Z")), "1");

  r.e.commandTable = {{u"cm_Foo", 42}};
  std::int32_t number = 0;
  Block num;
  num.Set(4, std::int32_t{1}).Set(16, u"CM_FOO").Set(24, &number);
  EXPECT_EQ(r.Call(8, num), 2);
  EXPECT_EQ(number, 42);
  // Both calls return 2, so a leftover 42 would hide that the second one delivers no number.
  number = 0;
  num.Set(4, std::int32_t{0});
  EXPECT_EQ(r.Call(8, num), 2);
  EXPECT_EQ(number, 0);
  EXPECT_EQ(r.Call(99, num), 0);
}

// Globals, because the exports are plain functions and have no other place to keep a count.
int initCalls = 0;
int runCalls = 0;
// A wrong size adds 100, so a total of 2 proves two calls with the right size.
void Init(TPluginInitRec* rec) { initCalls += rec->StructSize == 24 ? 1 : 100; }
void RunExport() { ++runCalls; }

TEST(LoadLibraryCommand, LocatesLoadsAndReleases) {
  Runner r;
  initCalls = runCalls = 0;
  r.e.paths.PluginPath = u"C:\\plug\\";
  r.sys.files[u"C:\\plug\\ext.dll64"] = "";
  r.sys.files[u"C:\\plug\\ext.dll"] = "";
  r.sys.exports["Oncue_PluginInit"] = reinterpret_cast<void*>(&Init);
  r.sys.exports["Run"] = reinterpret_cast<void*>(&RunExport);
  r.e.ExecuteLine(u"LoadLibrary ext.dll");
  r.e.ExecuteLine(u"LoadLibrary ext.dll");
  EXPECT_EQ(initCalls, 2);
  EXPECT_EQ(r.e.libraries.size(), 1u);
  r.e.ExecuteLine(u"LoadLibrary /U ext.dll Run");
  EXPECT_EQ(initCalls, 2);
  EXPECT_EQ(runCalls, 1);
  r.e.ExecuteLine(u"LoadLibrary ext.dll Missing");
  EXPECT_EQ(r.sys.LastMessage(), u"Library has not such function: Missing");
  r.e.ExecuteLine(u"LoadLibrary none.dll");
  EXPECT_EQ(r.sys.LastMessage(), u"Can't find the file: none.dll");
  const std::vector<std::u16string> expected = {u"load:C:\\plug\\ext.dll64",
                                                u"load:C:\\plug\\ext.dll64",
                                                u"free",
                                                u"load:C:\\plug\\ext.dll64",
                                                u"free",
                                                u"load:C:\\plug\\ext.dll64",
                                                u"free"};
  EXPECT_EQ(r.sys.log, expected);
}

}  // namespace
}  // namespace oncue

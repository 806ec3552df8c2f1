#include <gtest/gtest.h>

#include <new>

#include "fake_system.h"
#include "oncue/commands.h"
#include "oncue/plugin_core.h"
#include "oncue/text_limit.h"
#include "test_text.h"

namespace oncue {
namespace {
using testing::FakeSystem;
using testing::N;
using testing::U;

TEST(PluginCore, PathsAndExtensions) {
  const TCommonPaths p = MakeCommonPaths(u"C:\\Varnix\\plugins\\Oncue.dll", u"C:\\Varnix");
  EXPECT_EQ(p.PluginPath, u"C:\\Varnix\\plugins\\");
  EXPECT_EQ(p.ScriptFile, u"C:\\Varnix\\plugins\\Oncue.cfg");
  EXPECT_EQ(p.LangFile, u"C:\\Varnix\\plugins\\Oncue.lng");
  EXPECT_EQ(p.IncFile, u"C:\\Varnix\\VARNIX.INC");
  // The dot in the folder name must not be taken for the start of an extension, so .cfg is
  // appended here instead of replacing "b\noext".
  EXPECT_EQ(ReplaceExtension(u"C:\\a.b\\noext", u".cfg"), u"C:\\a.b\\noext.cfg");
  EXPECT_EQ(MakeCommonPaths(u"x.dll", u"").IncFile, u"\\VARNIX.INC");
}

TEST(PluginCore, CommandTableLines) {
  const auto table = ParseCommandTable(u"cm_Foo=12;comment\r\n\r\nnoequals\ncm_Bar=z1\n cm_Sp = 7 \na;b=5\ncm_Last=9");
  ASSERT_EQ(table.size(), 4u);
  EXPECT_EQ(table[0].CommandStr, u"cm_Foo");
  EXPECT_EQ(table[0].CommandVal, 12);
  EXPECT_EQ(table[1].CommandVal, 0);
  EXPECT_EQ(table[2].CommandStr, u" cm_Sp ");  // names are not trimmed
  EXPECT_EQ(table[2].CommandVal, 0);           // " 7 " has a blank after the digits
  EXPECT_EQ(table[3].CommandStr, u"a;b");
  EXPECT_EQ(table[3].CommandVal, 0);  // the ";" before the "=" leaves an empty number
}

TEST(PluginCore, LanguageMacro) {
  // The code is the three characters after "LANG_", whatever they are, so a two-letter name brings
  // its dot along. A value without the prefix is used from its start, and an empty one gives ENG.
  const std::pair<const char16_t*, const char*> rows[] = {
      {u"LANG_DEU.LNG", "DEU"}, {u"LANG_DE.LNG", "DE."}, {u"", "ENG"}, {u"RUS", "RUS"}};
  for (const auto& [value, expected] : rows) {
    FakeSystem sys;
    TEngine e(sys);
    sys.env[u"VARNIX_INI"] = u"C:\\v\\vxmain.ini";
    sys.ini[{u"C:\\v\\vxmain.ini", u"Configuration", u"LanguageIni"}] = value;
    EXPECT_EQ(N(VxLanguage(e)), expected);
  }
  FakeSystem sys;
  TEngine e(sys);
  sys.env[u"VARNIX_INI"] = u"C:\\v\\vxmain.ini";
  sys.env[u"HOME"] = u"C:\\u";
  // RedirectSection names another INI file, with variables expanded, and LanguageIni is then read
  // from the same section there.
  sys.ini[{u"C:\\v\\vxmain.ini", u"Configuration", u"RedirectSection"}] = u"%HOME%\\my.ini";
  sys.ini[{u"C:\\u\\my.ini", u"Configuration", u"LanguageIni"}] = u"LANG_FRA.LNG";
  EXPECT_EQ(N(VxLanguage(e)), "FRA");
}

// A handle wider than 32 bits shows where it is shortened: the macro prints the low part, 0x42 or
// 66, while the owner window for message boxes keeps the full value.
std::uintptr_t FakeWindow() { return 0x1'0000'0042; }
std::int32_t ErrorMacro(char16_t* b, std::int32_t c, std::int32_t) { return FillMacroBuffer(u"0", b, c); }

TEST(PluginCore, StartRunAndFinish) {
  FakeSystem sys;
  TEngine e(sys);
  sys.files[u"C:\\p\\Oncue.cfg"] =
      "Set A %ONCUE_VXHANDLE%-%ONCUE_VXPID%-%ONCUE_OSARCH%-%ERROR%\nShellExec /TT /W:5 C:\\a.exe\nLoadFont f.ttf\n"
      "Pragma OncueFinalizeSection\nSet B done\n";
  sys.files[u"C:\\v\\VARNIX.INC"] = "cm_X=3\n";
  const THostFacts facts{u"C:\\p\\Oncue.dll", u"C:\\v", u"host.exe", 77, 1};
  ASSERT_EQ(PrepareStart(e, facts, FakeWindow, ErrorMacro, ErrorMacro), TStartOutcome::Started);
  EXPECT_EQ(e.commandTable.size(), 1u);
  RunStartSection(e);
  EXPECT_EQ(N(e.GetVar(u"A")), "66-77-64-0");
  EXPECT_EQ(e.messages.OwnerWindow(), 0x1'0000'0042u);
  RunFinishSection(e);
  EXPECT_EQ(N(e.GetVar(u"B")), "done");
  EXPECT_EQ(e.messages.OwnerWindow(), 0u);
  using End = std::tuple<std::uint32_t, bool, bool, std::uint32_t>;
  // The 5 is the wait given by /W:5. The process is ended in the finish section, after which the
  // engine's list is empty.
  EXPECT_EQ(sys.ended, (std::vector<End>{{100, true, true, 5}}));
  EXPECT_EQ(sys.log.back(), u"removefont:f.ttf:16");
  EXPECT_TRUE(e.processes.empty());
  EXPECT_TRUE(sys.boxes.empty()) << N(sys.LastMessage());
}

TEST(PluginCore, MissingScriptAndSubprocess) {
  FakeSystem sys;
  TEngine e(sys);
  const THostFacts facts{u"C:\\p\\Oncue.dll", u"C:\\v", u"host.exe /S=1", 1, 0};
  EXPECT_EQ(PrepareStart(e, facts, nullptr, ErrorMacro, ErrorMacro), TStartOutcome::NoScript);
  ASSERT_EQ(sys.boxes.size(), 1u);
  EXPECT_EQ(sys.boxes[0].text, u"Configuration file not found.");
  EXPECT_EQ(sys.boxes[0].owner, 0u);

  sys.files[u"C:\\p\\Oncue.cfg"] = "Pragma OncueBlockUnload\nSet A 1";
  TEngine e2(sys);
  EXPECT_EQ(PrepareStart(e2, facts, nullptr, ErrorMacro, ErrorMacro), TStartOutcome::Subprocess);
  // This must be checked before e3 loads the same script, because the engines share one FakeSystem
  // and its log.
  EXPECT_EQ(sys.log, std::vector<std::u16string>{u"pin"});  // the pragma still pins

  TEngine e3(sys);
  const THostFacts lower{u"C:\\p\\Oncue.dll", u"C:\\v", u"host.exe /s=1", 1, 0};
  EXPECT_EQ(PrepareStart(e3, lower, nullptr, ErrorMacro, ErrorMacro), TStartOutcome::Started);

  sys.files[u"C:\\p\\Oncue.cfg"] = "Pragma OncueLoadInSubprocess";
  TEngine e4(sys);
  EXPECT_EQ(PrepareStart(e4, facts, nullptr, ErrorMacro, ErrorMacro), TStartOutcome::Started);
}

// A system that runs out of memory when a script writes an INI key.
struct ExhaustedSystem : FakeSystem {
  bool IniWrite(const std::u16string&, const std::u16string&, const std::u16string&, const std::u16string&) override {
    throw std::bad_alloc();
  }
};

TEST(PluginCore, AnExceptionEndsTheSectionWithMessage8) {
  ExhaustedSystem sys;
  TEngine e(sys);
  RegisterBuiltins(e);
  e.LoadScriptText(
      u"Set A 1\nIniWrite f s k v\nSet B 2\n"
      u"Pragma OncueFinalizeSection\nSet C 3\nIniWrite f s k v\nSet D 4\n");
  e.fonts.push_back(TTempFont{u"f.ttf", 16});
  RunStartSection(e);
  EXPECT_EQ(N(e.GetVar(u"A")), "1");
  EXPECT_EQ(N(e.GetVar(u"B")), "");  // the section ended at line 2
  ASSERT_EQ(sys.boxes.size(), 1u);
  EXPECT_EQ(sys.boxes[0].text, u"Error in command at line [2]:\r\rError executing command.");
  RunFinishSection(e);
  EXPECT_EQ(N(e.GetVar(u"C")), "3");
  EXPECT_EQ(N(e.GetVar(u"D")), "");
  EXPECT_EQ(sys.boxes.size(), 2u);
  EXPECT_EQ(sys.log.back(), u"removefont:f.ttf:16");  // what the script left is still released
  EXPECT_TRUE(e.fonts.empty());
}

TEST(PluginCore, TextsThatDoubleEndTheSectionAtTheBound) {
  const std::string rows[] = {
      "Set X %X%%X%",                                                      // a variable expanded into itself
      "Set /C X \"StrReplace(StrReplace('%X%','a','aaaa'),'a','aaaa')\"",  // replacements nested in one expression
      "SetEnv /AD X %X%",                                                  // an environment variable appended to itself
  };
  for (const std::string& grow : rows) {
    FakeSystem sys;
    TEngine e(sys);
    RegisterBuiltins(e);
    std::string script = grow.starts_with("SetEnv") ? "SetEnv X abcdefgh\n" : "Set X abcdefgh\n";
    for (int i = 0; i < 40; ++i) script += grow + "\n";
    e.LoadScriptText(U(script + "Set AFTER no\n"));
    RunStartSection(e);
    ASSERT_EQ(sys.boxes.size(), 1u) << grow;
    EXPECT_TRUE(sys.LastMessage().ends_with(u"Error executing command.")) << grow;
    EXPECT_EQ(N(e.GetVar(u"AFTER")), "") << grow;
    EXPECT_LE(e.GetVar(u"X").size(), kMaxTextChars) << grow;
  }
}

}  // namespace
}  // namespace oncue

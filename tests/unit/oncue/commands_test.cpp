#include <gtest/gtest.h>

#include "oncue/commands.h"
#include "oncue/engine.h"
#include "runner.h"
#include "test_text.h"

namespace oncue {
namespace {
using testing::FakeSystem;
using testing::N;
using testing::U;

using testing::Runner;

TEST(StringCommands, Table) {
  struct Row {
    const char* line;
    const char* result;
    int status;  // expected last-status value, -1: untouched
  } rows[] = {
      {"StrMid v abcdef 2 3", "bcd", -1},
      {"StrMid v abc 0", "", -1},
      {"StrMid v abcdef 3", "cdef", -1},
      {"StrMid v abc 4", "", -1},
      {"StrRight v abc 5", "abc", -1},
      {"StrRight v abc 2", "bc", -1},
      {"StrRight v abc 0", "", -1},
      {"StrLeft v abc -1", "", -1},
      {"StrLeft v abc 2", "ab", -1},
      {"StrUpper v aBc", "ABC", -1},
      {"StrLower v AbC", "abc", -1},
      {"StrTrim v \"  a b  \"", "a b", -1},
      {"StrLen v \"\"", "0", -1},
      {"StrLen v %P%", "3", -1},
      {"StrPos v abcabc C", "3", -1},
      {"StrPos /S v abcabc C", "0", -1},
      {"StrReplace v aXbx x y", "ayby", -1},
      {"StrReplace /S v aXbx x y", "aXby", -1},
      {"StrReplace v aaa a aa", "aaaaaa", -1},
      {"StrPart v a,b,,c , 3", "", 0},
      {"StrPart v a,b,,c , 4", "c", 0},
      {"StrPart v a,b,,c , 5", "", 1},
      {"StrPart v a,b,,c , 0", "", 1},
      {"StrPart v abc \"\" 1", "abc", 0},
      {"StrPart v abc \"\" 2", "", 1},
      {"StrPart v a, , 2", "", 0},
      {"StrPart v aXbxc x 2", "b", 0},
      {"StrPart /S v aXbxc x 2", "c", 0},
  };
  for (const Row& row : rows) {
    Runner r;
    r.sys.env[u"P"] = u"abc";
    r.e.messages.SetLastStatus(-1);
    r.Run(row.line);
    EXPECT_EQ(r.Var("v"), row.result) << row.line;
    EXPECT_EQ(r.e.messages.LastStatus(), row.status) << row.line;
    EXPECT_TRUE(r.sys.boxes.empty()) << row.line;
  }
}

TEST(StringCommands, Errors) {
  Runner r;
  r.ExpectReports({{"StrPos v \"\" a", u"One or more mandatory parameters are empty."},
                   {"StrReplace v abc \"\" x", u"One or more mandatory parameters are empty."},
                   {"StrLen a-b x", u"Invalid variable name: a-b"},
                   {"StrLen /Q v x", u"Unsupported parameter: /Q"}});
}

TEST(EnvCommands, SetEnvAppendAndSwitches) {
  Runner r;
  r.sys.env[u"PATH"] = u"C:\\bin";
  r.Run("SetEnv /A PATH ;C:\\Tools");
  r.Run("SetEnv /A PATH ;C:\\Tools");
  EXPECT_EQ(N(r.sys.env[u"PATH"]), "C:\\bin;C:\\Tools");
  r.Run("SetEnv /AD PATH ;C:\\Tools");
  EXPECT_EQ(N(r.sys.env[u"PATH"]), "C:\\bin;C:\\Tools;C:\\Tools");
  r.Run("SetEnv /EE /EV- NEW \"%PATH%\\n\"");
  EXPECT_EQ(N(r.sys.env[u"NEW"]), "%PATH%\r\n");
  r.ExpectReports(
      {{"SetEnv \"\" x", u"Name of variable must be set."}, {"SetEnv a.b x", u"Invalid variable name: a.b"}});
}

TEST(EnvCommands, SleepUptimeFontsBlockUnload) {
  Runner r;
  r.Run("Sleep 20");
  // A value that is no number is reported and no sleep follows, hence the two sleep entries in the
  // log for three Sleep lines.
  r.Run("Sleep abc");
  EXPECT_EQ(r.sys.LastMessage(), u"Error converting to integer:");
  // The time is passed on as an unsigned 32-bit number, so -1 arrives as 4294967295.
  r.Run("Sleep -1");
  r.Run("GetUptime up");
  EXPECT_EQ(r.Var("up"), "1234.50000");
  r.Run("LoadFont a.ttf");
  r.Run("LoadFont /N %X%.ttf");
  r.Run("OncueBlockUnload true");
  r.Run("OncueBlockUnload no");
  // The font's flag is 16 by default and 0 with /N. There is one pin entry because "no" does not
  // pin.
  const std::vector<std::u16string> expected = {u"sleep:20", u"sleep:4294967295", u"addfont:a.ttf:16",
                                                u"addfont:%X%.ttf:0", u"pin"};
  EXPECT_EQ(r.sys.log, expected);
  ASSERT_EQ(r.e.fonts.size(), 2u);
  EXPECT_EQ(r.e.fonts[1].FontFlag, 0u);
}

TEST(HostCommands, SendCommandByNameAndNumber) {
  Runner r;
  // A command whose number is 0 gets the same report as an unknown name, so 0 cannot be sent by
  // name.
  r.e.commandTable = {{u"cm_Foo", 12}, {u"cm_Zero", 0}};
  r.Run("SendCommand CM_FOO 5");
  r.Run("SendCommand 519");
  r.ExpectReports({{"SendCommand cm_Zero", u"Error retrieving command value: cm_Zero"},
                   {"SendCommand cm_Bar", u"Error retrieving command value: cm_Bar"},
                   {"SendCommand cm_Foo x", u"Error retrieving command value: x"}});
  r.Run("SendCommand 7 -1");
  using P = std::tuple<std::uintptr_t, std::uint32_t, std::int64_t>;
  // The three reported lines post nothing. A missing parameter goes out as 0, and -1 keeps its
  // sign.
  EXPECT_EQ(r.sys.posts, (std::vector<P>{{0x1234, 12, 5}, {0x1234, 519, 0}, {0x1234, 7, -1}}));
}

TEST(HostCommands, CommandExecBytes) {
  Runner r;
  r.Run("CommandExec cm_UnloadPlugins");
  r.Run("CommandExec cm_Go param");
  r.Run("CommandExec /CD:ST left right");
  r.Run("CommandExec /CD \"C:\\a b\"");
  ASSERT_EQ(r.sys.copyData.size(), 4u);
  EXPECT_EQ(std::get<1>(r.sys.copyData[0]), 0x4D45u);
  EXPECT_EQ(std::get<2>(r.sys.copyData[0]), "cm_UnloadPlugins");
  EXPECT_EQ(std::get<2>(r.sys.copyData[1]), "cm_Go param");
  EXPECT_EQ(std::get<1>(r.sys.copyData[2]), 0x4443u);
  // The length is given because the data holds zero bytes: 4 for left, a carriage return, 5 for
  // right, a zero, 2 for ST and a closing zero make 14.
  EXPECT_EQ(std::get<2>(r.sys.copyData[2]), std::string("left\rright\0ST\0", 14));
  // With one folder the second half is empty, but the carriage return and the zero remain: 6 + 1 +
  // 1 = 8 bytes.
  EXPECT_EQ(std::get<2>(r.sys.copyData[3]), std::string("C:\\a b\r\0", 8));
}

TEST(HostCommands, QuotingErrorsInSwitchValuesAreReported) {
  Runner r;
  // The line is cut at the space before the switch's value is unquoted, so the value is a quote
  // and X with no closing quote.
  r.ExpectReports({{"CommandExec /CD:\"X Y\"", u"Missing closing quote for string:  X"},
                   {"ShellExec /WAIT:\"5\"x a.exe", u"Unexpected quote \" in string: 5\"x"}});
  EXPECT_EQ(r.sys.copyData.size(), 1u);  // the command still runs, as after any argument's quoting error
  // Dropping the earlier reports lets the check below speak for the next line alone.
  r.sys.boxes.clear();
  r.Run("CommandExec /CD:\"ab\" left");  // a quoted value that is whole reports nothing
  EXPECT_TRUE(r.sys.boxes.empty()) << N(r.sys.LastMessage());
}

TEST(HostCommands, ShellExecCommandLinesAndRegistration) {
  Runner r;
  r.sys.assoc[u".txt"] = u"C:\\ed\\ed.exe";
  // An association of %1 means that the file is started by itself, so run.bat heads its own
  // command line instead of following a program.
  r.sys.assoc[u".bat"] = u"%1";
  r.sys.env[u"D"] = u"C:\\d";
  r.Run("ShellExec /T %D%\\notes.txt");
  // The quoted argument holds the program's parameters and loses its quotes in the command line;
  // the one after it is the working folder.
  r.Run("ShellExec /SW_HIDE /TT /W:300 C:\\x\\run.bat \"-a %D%\" %D%");
  r.Run("ShellExec /WAIT:50 /T C:\\p.exe");
  // /EV- leaves %D% unexpanded, and /WAIT without a number passes no waiting time.
  r.Run("ShellExec /EV- /WAIT C:\\dir.v1\\prog \"%D%\"");
  // The unknown switch is reported, yet the program starts, which makes it the fifth entry.
  r.Run("ShellExec /X a.exe");
  ASSERT_EQ(r.sys.started.size(), 5u);
  EXPECT_EQ(N(r.sys.started[0].commandLine), "\"C:\\ed\\ed.exe\" \"C:\\d\\notes.txt\"");
  EXPECT_EQ(N(r.sys.started[1].commandLine), "\"C:\\x\\run.bat\" -a C:\\d");
  EXPECT_EQ(N(r.sys.started[1].folder), "C:\\d");
  EXPECT_EQ(r.sys.started[1].showState, 0);
  EXPECT_TRUE(r.sys.started[2].wait);
  EXPECT_EQ(r.sys.started[2].waitMs, 50u);
  EXPECT_EQ(N(r.sys.started[3].commandLine), "\"C:\\dir.v1\\prog\" %D%");
  EXPECT_FALSE(r.sys.started[3].waitMs);
  EXPECT_EQ(r.sys.LastMessage(), u"Unsupported parameter: /X");
  ASSERT_EQ(r.e.processes.size(), 2u);  // the waited-for program is not registered
  EXPECT_FALSE(r.e.processes[0].Tree);
  // The first program was registered by /T without a time, so it gets the default of 1000.
  EXPECT_EQ(r.e.processes[0].Timeout, 1000u);
  EXPECT_TRUE(r.e.processes[1].Tree);
  EXPECT_TRUE(r.e.processes[1].CloseWin);
  EXPECT_EQ(r.e.processes[1].Timeout, 300u);
}

TEST(IniCommands, ReadWriteDeleteAndRedirect) {
  Runner r;
  r.sys.env[u"F"] = u"C:\\cfg\\a.ini";
  r.Run("IniWrite %F% Sec Key \"v %F%\"");
  EXPECT_EQ(r.e.messages.LastStatus(), 0);
  r.Run("IniRead 1x %F% Sec Key");
  EXPECT_EQ(r.Var("1x"), "v C:\\cfg\\a.ini");
  r.Run("IniRead v %F% Sec Missing %F%");
  EXPECT_EQ(r.Var("v"), "%F%");  // defaults are not expanded
  r.Run("IniRead v %F% Sec \"\"");
  EXPECT_EQ(r.sys.LastMessage(), u"Filename, section or key is empty!");
  // With /R a RedirectSection entry in the section names another file. A bare name is taken from
  // the folder of the first file, so the write lands in C:\cfg\other.ini.
  r.sys.ini[{u"C:\\cfg\\a.ini", u"Moved", u"RedirectSection"}] = u"other.ini";
  r.Run("IniWrite /R %F% Moved K 1");
  EXPECT_EQ(N(r.sys.ini[{u"C:\\cfg\\other.ini", u"Moved", u"K"}]), "1");
  // A failed write shows in the status, not in a box. The flag stays set from here on, which the
  // deletions below don't notice because the fake consults it for writes alone.
  r.sys.iniWriteFails = true;
  r.Run("IniWrite %F% S K V");
  EXPECT_EQ(r.e.messages.LastStatus(), 1);
  r.Run("IniDelete %F% Sec");
  EXPECT_EQ(r.sys.ini.count({u"C:\\cfg\\a.ini", u"Sec", u"Key"}), 0u);
  // The section went with the line before, so there is nothing left to delete and the command
  // reports an error.
  r.Run("IniDelete %F% Sec");
  EXPECT_EQ(r.sys.LastMessage(), u"Error deleting ini information.");
  r.Run("IniDelete %F%");
  EXPECT_EQ(r.sys.LastMessage(), u"Filename or section is empty!");
}

TEST(IniCommands, LngReadWithCodePage) {
  Runner r;
  r.sys.files[u"de.lng"] =
      "codepage=1252\r\nhello=\"Hallo\"\r\numlaut=\"\xE4\"\r\nplain=text\r\nnoeq\r\nlast=\"unterminated\"";
  r.Run("LngRead v HELLO de.lng");
  EXPECT_EQ(r.Var("v"), "Hallo");
  EXPECT_EQ(r.e.messages.LastStatus(), 0);
  r.Run("LngRead v umlaut \"\"");
  EXPECT_EQ(r.Var("v"), "\xC3\xA4");
  r.Run("LngRead v plain \"\"");
  EXPECT_EQ(r.Var("v"), "ex");
  r.Run("LngRead v last");
  EXPECT_EQ(r.Var("v"), "");
  EXPECT_EQ(r.e.messages.LastStatus(), 1);
  EXPECT_EQ(r.sys.log, std::vector<std::u16string>{u"ansi:2"});  // code page 1252 asked for
}

TEST(FileExist, StatementAndErrors) {
  Runner r;
  // The fake matches whole paths, so the command has to drop the trailing backslash before it
  // asks.
  r.sys.files[u"C:\\Windows"] = "";
  r.Run("FileExist v C:\\Windows\\");
  EXPECT_EQ(r.Var("v"), "1");
  r.Run("FileExist v C:\\nothing");
  EXPECT_EQ(r.Var("v"), "0");
  r.Run("FileExist v");
  EXPECT_EQ(r.sys.LastMessage(), u"Filename is empty.");
  r.Run("FileExist 1-2 x");
  EXPECT_EQ(r.sys.LastMessage(), u"Invalid variable name: 1-2");
}

TEST(MsgBox, ExpandedAndOwned) {
  Runner r;
  r.e.messages.SetOwnerWindow(9);
  r.sys.env[u"N"] = u"world";
  r.Run("MsgBox \"hello %N%\" Title");
  ASSERT_EQ(r.sys.boxes.size(), 1u);
  EXPECT_EQ(r.sys.boxes[0].owner, 9u);
  EXPECT_EQ(r.sys.boxes[0].text, u"hello world");
  EXPECT_EQ(r.sys.boxes[0].caption, u"Title");
}

}  // namespace
}  // namespace oncue

/*
 * Covers where settings are read and written, from path expansion to the ini functions of the
 * language. ResolveHostSectionFile picks the main or the user file for a section, and vxini and
 * set_vxini follow the same choice. Each harness has its own in-memory profile, so an entry seeded
 * or written in one test is not seen by the next.
 */
#include <gtest/gtest.h>

#include "fakes.h"
#include "ravlin/engine/ini_paths.h"
#include "ravlin/engine/language.h"

namespace ravlin::testing {
namespace {

struct IniHarness : Harness {
  IniHarness() {
    // Folder 26 is the application data folder of the Windows shell. No other folder is set, so
    // %$PERSONAL% has nothing to expand to.
    system.folders[26] = u"C:\\Users\\u\\AppData\\Roaming";
    system.environment[u"HOME"] = u"C:\\home";
    ctx.alternateUserFile = u"C:\\user\\alt.ini";
  }
  std::optional<std::u16string> resolve(std::u16string_view redirect, std::u16string_view section) {
    // The redirection is stored in the section itself, in the host main file. An empty argument
    // writes nothing and so tests the default.
    if (!redirect.empty()) profile.set(ctx.hostMainFile, section, u"RedirectSection", redirect);
    return ResolveHostSectionFile(ctx, section);
  }
};

TEST(IniPaths, ExpandPath) {
  IniHarness h;
  EXPECT_EQ(ExpandPath(h.ctx, u"%$APPDATA%\\a.ini"), u"C:\\Users\\u\\AppData\\Roaming\\a.ini");
  // Names of shell folders are matched with their case, and an unknown one stays in the text
  // unchanged.
  EXPECT_EQ(ExpandPath(h.ctx, u"%$appdata%\\a.ini"), u"%$appdata%\\a.ini");
  EXPECT_EQ(ExpandPath(h.ctx, u"%$PERSONAL%\\a.ini"), u"%$PERSONAL%\\a.ini");  // folder unavailable
  EXPECT_EQ(ExpandPath(h.ctx, u"%HOME%\\x"), u"C:\\home\\x");
  // The longest result is 1023 characters; one more gives no path at all instead of a shortened
  // one.
  EXPECT_EQ(ExpandPath(h.ctx, std::u16string(1023, u'a'))->size(), 1023u);
  EXPECT_FALSE(ExpandPath(h.ctx, std::u16string(1024, u'a')));
}

TEST(IniPaths, ResolveHostSectionFile) {
  // Without a redirection Layout stays in the main file and Colors goes to the user file; 1 forces
  // the user file and 0 the main file. A bare name is placed beside the main file, a leading
  // backslash keeps only its drive, and full paths are used as they are.
  struct Row {
    const char16_t* redirect;
    const char16_t* section;
    const char16_t* file;
  } rows[] = {
      {u"", u"Layout", u"C:\\vx\\vxmain.ini"},           {u"", u"Colors", u"C:\\user\\alt.ini"},
      {u"1", u"Layout", u"C:\\user\\alt.ini"},           {u"0", u"Colors", u"C:\\vx\\vxmain.ini"},
      {u"cfg.ini", u"Colors", u"C:\\vx\\cfg.ini"},       {u"\\cfg.ini", u"Colors", u"C:\\cfg.ini"},
      {u"\\\\srv\\c.ini", u"Colors", u"\\\\srv\\c.ini"}, {u"D:\\c.ini", u"Colors", u"D:\\c.ini"},
      {u"%HOME%\\c.ini", u"Colors", u"C:\\home\\c.ini"},
  };
  for (const Row& row : rows) {
    IniHarness h;
    EXPECT_EQ(h.resolve(row.redirect, row.section), row.file) << U8(row.redirect);
  }
  IniHarness noUser;
  // With no user file to go to, the section falls back to the main file.
  noUser.ctx.alternateUserFile.clear();
  EXPECT_EQ(noUser.resolve(u"", u"Colors"), u"C:\\vx\\vxmain.ini");
}

TEST(IniFunctions, StringAndNumericModes) {
  IniHarness h;
  const char16_t* f = u"C:\\f.ini";
  h.profile.set(f, u"s", u"five", u"5");
  h.profile.set(f, u"s", u"six", u"6");
  h.profile.set(f, u"s", u"word", u"Hello");
  // A quoted value compares as text without regard to case unless the flags in $8001 ask for it.
  // An unquoted one is an expression in which # is the stored number: with 6 stored, #&4 gives 4,
  // while a plain 5 tests equality and gives 0.
  struct Row {
    const char16_t* call;
    std::int32_t value;
  } rows[] = {
      {u"ini(C:\\f.ini,s,five,5)", 1},
      {u"ini(C:\\f.ini,s,six,#&4)", 4},
      {u"ini(C:\\f.ini,s,six,5)", 0},
      {u"ini(C:\\f.ini,s,word,`hello`)", 1},
      {u"ini(C:\\f.ini,s,word,`hello`,,$8001)", 0},
      {u"ini(C:\\f.ini,s,missing)", 1},
      {u"ini(C:\\f.ini,s,missing,,x)", 0},
      {u"ini()", 0},
      {u"set_ini(C:\\f.ini,s,k,`x`)", 1},
      {u"ini(C:\\f.ini,s,k,`x`)", 1},
      {u"set_ini(C:\\f.ini,s,k)", 1},
      {u"set_ini(C:\\f.ini,s,n,#+1)", 1},
      {u"set_ini(C:\\f.ini,s,six,#^1)", 1},
  };
  // All rows share one harness, so their order counts: k is written, read back and then removed by
  // a set_ini without a value. The missing n counts as 0, so #+1 stores 1.
  for (const Row& row : rows) EXPECT_EQ(h.eval(row.call), row.value) << U8(row.call);
  EXPECT_FALSE(h.profile.get(f, u"s", u"k"));
  EXPECT_EQ(h.profile.get(f, u"s", u"n"), u"1");
  EXPECT_EQ(h.profile.get(f, u"s", u"six"), u"7");
  EXPECT_TRUE(h.errors().empty());
  h.profile.failWrites = true;
  EXPECT_EQ(h.eval(u"set_ini(C:\\f.ini,s,k,1)"), 0);
}

TEST(IniFunctions, HostSectionsFollowRedirection) {
  IniHarness h;
  h.profile.set(h.ctx.hostMainFile, u"Layout", u"X", u"1");
  h.profile.set(h.ctx.alternateUserFile, u"Colors", u"C", u"$10");
  EXPECT_EQ(h.eval(u"vxini(Layout,X,1)"), 1);
  // The stored $10 is read as hexadecimal 16. Writing #|1 then stores 17 in decimal.
  EXPECT_EQ(h.eval(u"vxini(Colors,C,#)"), 16);
  EXPECT_EQ(h.eval(u"set_vxini(Colors,C,#|1)"), 1);
  EXPECT_EQ(h.profile.get(h.ctx.alternateUserFile, u"Colors", u"C"), u"17");
  EXPECT_EQ(h.eval(u"set_vxini(Colors,D,`v`,,0)"), 1);  // bit 0 clear: the host main file
  EXPECT_EQ(h.profile.get(h.ctx.hostMainFile, u"Colors", u"D"), u"v");
}

TEST(IniFunctions, AnUnsetHostFileIsNeverWritten) {
  // Both an unexpanded variable and an empty path count as unset. Writing to either would create a
  // file under a meaningless name, so set_vxini returns 0 and the profile must stay empty.
  for (const char16_t* main : {u"%VARNIX_INI%", u""}) {
    Harness h;
    h.ctx.hostMainFile = main;
    EXPECT_EQ(h.eval(u"set_vxini(Layout,X,`1`)"), 0) << U8(main);
    EXPECT_EQ(h.eval(u"set_vxini(Colors,Y,5)"), 0) << U8(main);
    EXPECT_EQ(h.eval(u"set_vxini(Colors,Y,5,,0)"), 0) << U8(main);
    EXPECT_TRUE(h.profile.entries.empty()) << U8(main);
    EXPECT_EQ(h.eval(u"vxini(Layout,X)"), 1) << U8(main);      // reads give the defaults
    EXPECT_EQ(h.eval(u"vxini(Layout,X,#+1)"), 1) << U8(main);  // the numeric default is 0
    EXPECT_TRUE(h.errors().empty()) << U8(main);
  }
}

}  // namespace
}  // namespace ravlin::testing

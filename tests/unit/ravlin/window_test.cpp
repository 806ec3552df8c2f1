/*
 * Tests the functions that find, change and send to windows, using a small fake window tree. Most
 * go through Harness::eval, which shows a function's own result, such as the host's reply 7.
 * Others use runText, which reports only 1 or 0 for the whole text. The bytes, messages and keys
 * recorded by the fake show what the host would receive.
 */
#include <gtest/gtest.h>

#include "fakes.h"
#include "host/host.h"
#include "ravlin/engine/language.h"

namespace ravlin::testing {
namespace {

constexpr WindowHandle kHost = 0x100;

// The tree is built for contrasts: the dialog class occurs first in another process, and one Edit
// is both hidden and nested below a button. The zero delay keeps sleeps out of the tests.
struct WindowHarness : Harness {
  WindowHarness() {
    windows.windows = {{kHost, 0, u"TVARNIX", u"Varnix", 10},
                       {0x200, 0, u"TDlgCustomColors", u"Colors", 99},  // another process
                       {0x300, 0, u"TDlgCustomColors", u"Colors", 10},
                       {0x310, 0x300, u"Button", u"OK", 10},
                       {0x320, 0x310, u"Edit", u"", 10, false},
                       {0x330, 0x300, u"Edit", u"", 10}};
    ctx.hostWindow = kHost;
    ctx.checkDelay = 0;
  }
  std::string block(std::size_t i) const { return windows.copies.at(i).block; }
};

TEST(Window, VemBytesByHostVersion) {
  WindowHarness h;
  h.ctx.hostVersion = 0x08050002;
  EXPECT_EQ(h.runText(u"vem(`cm_UnloadPlugins`)"), 1);
  h.ctx.hostVersion = 0x08000000;
  h.runText(u"vem(`cm_UnloadPlugins`)");
  EXPECT_EQ(h.runText(u"vem(`cm_ReloadBarIcons`,1)"), 1);
  ASSERT_EQ(h.windows.copies.size(), 3u);
  EXPECT_EQ(h.windows.copies[0].tag, host::kCopyDataCommand);
  // The explicit length keeps the zeros. The literal is split because the c after \xBF would be
  // read as another hexadecimal digit.
  EXPECT_EQ(h.block(0), std::string("\xEF\xBB\xBF"
                                    "cm_UnloadPlugins\0\0",
                                    21));
  // The older version gets no mark but a block of the same size: 3 + 16 + 2 bytes before, 16 + 5
  // now.
  EXPECT_EQ(h.block(1), std::string("cm_UnloadPlugins\0\0\0\0\0", 21));
  EXPECT_EQ(h.windows.copies[0].mode, 0);
  // Copy data cannot be posted, as its memory must stay valid until the receiver has read it, so
  // mode 1 becomes -1.
  EXPECT_EQ(h.windows.copies[2].mode, -1);
}

TEST(Window, VcdBytes) {
  WindowHarness h;
  h.runText(u"vcd(`C:\\a`,`D:\\b`,`s`)");
  h.runText(u"vcd(`C:\\a`,,)");
  EXPECT_EQ(h.windows.copies[0].tag, host::kCopyDataChangeDir);
  // Each path has its own mark, a carriage return separates them, and the option letter arrives in
  // upper case. That makes 3+4+1+3+4+3 = 18 bytes before the padding.
  std::string first(
      "\xEF\xBB\xBF"
      "C:\\a\r\xEF\xBB\xBF"
      "D:\\b\0S\0",
      18);
  EXPECT_EQ(h.block(0), first + std::string(8, '\0'));
  std::string second(
      "\xEF\xBB\xBF"
      "C:\\a\r\0\0",
      10);
  EXPECT_EQ(h.block(1), second + std::string(12, '\0'));
}

TEST(Window, CommandMessagesAndModes) {
  WindowHarness h;
  EXPECT_EQ(h.eval(u"vcm(519,1)"), 1);
  EXPECT_EQ(h.eval(u"vcm(519)"), 7);
  EXPECT_EQ(h.eval(u"vcm(`cm_X`,-1)"), 1);
  EXPECT_EQ(h.eval(u"msg($400,1,`t`)"), 7);
  EXPECT_EQ(h.eval(u"sendmsg(768,16,0,0,1)"), 1);
  // Without a command nothing is sent, which is why six calls leave five messages.
  EXPECT_EQ(h.eval(u"vcm()"), 0);
  ASSERT_EQ(h.windows.messages.size(), 5u);
  const SentMessage& posted = h.windows.messages[0];
  EXPECT_EQ(posted.window, kHost);
  EXPECT_EQ(posted.message, 1075u);
  EXPECT_EQ(posted.wparam.number, 519);
  EXPECT_EQ(posted.mode, 1);
  EXPECT_EQ(h.windows.messages[2].wparam.text, u"cm_X");
  EXPECT_EQ(h.windows.messages[3].lparam.text, u"t");
  EXPECT_EQ(h.windows.messages[4].window, 768u);
}

TEST(Window, PackageManagerTextsWithoutHost) {
  Harness h;
  // The failed send makes the result 0, but the delay after it still runs.
  EXPECT_EQ(h.runText(u"delay(100) vem(`cm_UnloadPlugins`) delay(250)"), 0);
  EXPECT_EQ(h.system.sleeps, (std::vector<std::uint32_t>{100, 250}));
  EXPECT_TRUE(h.ctx.undo.empty());
}

TEST(Window, FindwndScopesTopLevelWindowsToTheHostProcess) {
  WindowHarness h;
  struct Row {
    const char16_t* call;
    std::int32_t handle;
  } rows[] = {
      {u"findwnd(TDlgCustomColors)", 0x300}, {u"findwnd(tdlgcustomcolors,Colors)", 0x300},
      {u"findwnd(NoSuchClass)", 0},          {u"findwnd(Edit,,768)", 0x330},
      {u"findwnd(Edit,,768,0,1)", 0x320},    {u"findwnd(Edit,,768,0,3)", 0x330},
      {u"findwnd(Edit,,768,1,1)", 0x330},    {u"findwnd(,,768,1)", 0x330},
  };
  for (const Row& row : rows) EXPECT_EQ(h.eval(row.call), row.handle) << U8(row.call);
  h.ctx.hostWindow = 0;
  EXPECT_EQ(h.eval(u"findwnd(TDlgCustomColors)"), 0);
}

TEST(Window, MoveShowRedrawAndStyles) {
  WindowHarness h;
  // Omitted fields keep their value, # is the current one (800 / 2 = 400), and @ below stands for
  // the screen size.
  EXPECT_EQ(h.eval(u"move(,,#/2)"), 1);
  EXPECT_EQ(h.windows.hostRect.width, 400);
  EXPECT_EQ(h.windows.hostRect.x, 100);
  EXPECT_EQ(h.eval(u"move(0,0,@,@)"), 1);
  EXPECT_EQ(h.windows.hostRect.width, 1280);
  EXPECT_EQ(h.windows.hostRect.height, 1024);
  EXPECT_FALSE(h.windows.topmost.has_value());
  EXPECT_EQ(h.eval(u"move(,,,,1)"), 1);
  EXPECT_EQ(h.windows.topmost, true);
  // A failing expression must leave the window where it was.
  EXPECT_EQ(h.eval(u"move(1/0)"), 0);
  EXPECT_EQ(h.windows.hostRect.x, 0);
  EXPECT_EQ(h.eval(u"show(3)"), 1);
  EXPECT_EQ(h.windows.shown, 3);
  h.windows.mainStyle = 0x00C00000;
  h.windows.exStyle = 8;
  struct Row {
    const char16_t* call;
    std::int32_t value;
  } rows[] = {{u"style(#&$C00000)", 1}, {u"style(#&$100)", 0}, {u"style($C00000)", 1},
              {u"style(5)", 0},         {u"style(,#&8)", 1},   {u"style()", 0}};
  for (const Row& row : rows) EXPECT_EQ(h.eval(row.call), row.value) << U8(row.call);
  EXPECT_EQ(h.eval(u"set_style(#&~$C00000|1,0)"), 1);
  EXPECT_EQ(h.windows.mainStyle, 1);
  EXPECT_EQ(h.windows.exStyle, 0);
  EXPECT_EQ(h.eval(u"redraw()"), 1);
  EXPECT_EQ(h.errors(), std::vector<std::u16string>{u"Wrong expression|Expression|1/0"});
}

// Modifiers ^, + and % are pressed around the next key or group and released after it, even if the
// group is left unclosed. The @ form types each character as Unicode, so + loses its meaning
// there.
TEST(Window, SendKeys) {
  struct Row {
    const char16_t* call;
    const char* keys;
  } rows[] = {
      {u"send(`^a`)", "v17 v65 ^v65 ^v17"},
      {u"send(`+(ab)`)", "v16 v65 ^v65 v66 ^v66 ^v16"},
      {u"send(`{ENTER 3}`)", "v13 ^v13 v13 ^v13 v13 ^v13"},
      {u"send(`{VK_65}`)", "v65 ^v65"},
      {u"send(`{DQ}`)", "u0022 ^u0022"},
      {u"send(`{+}`)", "v16 v187 ^v187 ^v16"},
      {u"send(`{}}`)", "u007d ^u007d"},
      {u"send(`{left}`)", "v37x ^v37x"},
      {u"send(@`a+b`)", "u0061 ^u0061 u002b ^u002b u0062 ^u0062"},
      {u"send(`~a`)", "u0061 ^u0061"},
      {u"send(`A`)", "v16 v65 ^v65 ^v16"},
      {u"send(`%(x`)", "v18 v88 ^v88 ^v18"},
      {u"send(`{ENTER 0}b`)", "v66 ^v66"},
      {u"send(`x`,0)", "v88 ^v88"},
      {u"send(`x`,)", "v88 ^v88"},  // a trailing comma: nothing follows, the host is the target
  };
  for (const Row& row : rows) {
    WindowHarness h;
    EXPECT_EQ(h.eval(row.call), 0) << U8(row.call);
    EXPECT_EQ(h.windows.keyText(), row.keys) << U8(row.call);
  }
}

TEST(Window, TrailingCommaMeansNothingFollows) {
  WindowHarness h;
  EXPECT_EQ(h.eval(u"vem(`cm_A`,)"), 7);
  EXPECT_EQ(h.eval(u"vcd(`C:\\a`,`D:\\b`,`s`,)"), 7);
  ASSERT_EQ(h.windows.copies.size(), 2u);
  EXPECT_EQ(h.windows.copies[0].mode, 0);  // sent and waited for
  EXPECT_EQ(h.windows.copies[1].mode, 0);
  EXPECT_TRUE(h.errors().empty());
}

TEST(Window, SendStopsWhenTheTargetLosesTheForeground) {
  WindowHarness h;
  // A search that finds no window gives -1 and no keys, although a literal 0 in the table above
  // still types.
  EXPECT_EQ(h.eval(u"send(`x`,findwnd(NoSuchClass))"), -1);
  EXPECT_TRUE(h.windows.keys.empty());
  h.windows.foregroundLostAfterKeys = 2;
  EXPECT_EQ(h.eval(u"send(`^ab`)"), -1);
  // The foreground is lost after two events, yet the key and Ctrl are still released, so neither
  // stays held down. Only b is left out.
  EXPECT_EQ(h.windows.keyText(), "v17 v65 ^v65 ^v17");
  Harness noHost;
  EXPECT_EQ(noHost.eval(u"send(`x`)"), -1);
}

}  // namespace
}  // namespace ravlin::testing

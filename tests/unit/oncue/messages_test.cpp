/*
 * Checks how message texts are filled in, shown and translated. FormatMessageText is tested
 * directly as a plain function; the other tests go through an engine's messages object, with
 * FakeSystem recording the boxes and supplying the language file's keys.
 */
#include <gtest/gtest.h>

#include "fake_system.h"
#include "oncue/engine.h"
#include "oncue/messages.h"
#include "test_text.h"

namespace oncue {
namespace {
using testing::FakeSystem;

// An argument goes to the first placeholder of its own kind, not by position: a text and then 7
// fill "[%d] %s" as "[7] t". Surplus arguments are dropped and unfilled placeholders stay.
TEST(Messages, FormattingRows) {
  struct Row {
    std::u16string text;
    std::vector<TMessageArg> args;
    std::u16string expected;
  } rows[] = {
      {u"%s and %s", {std::u16string(u"a"), std::u16string(u"b")}, u"a and b"},
      {u"Error converting to integer:", {std::u16string(u"x")}, u"Error converting to integer:"},
      {u"[%d] %s", {std::u16string(u"t"), std::int64_t{7}}, u"[7] t"},
      {u"%s %s", {std::u16string(u"%s")}, u"%s %s"},  // inserted text is not searched again
      {u"%S %s", {std::u16string(u"x")}, u"%S x"},
      {u"%d", {}, u"%d"},
  };
  for (const auto& row : rows) EXPECT_EQ(FormatMessageText(row.text, row.args), row.expected);
}

TEST(Messages, ReportShowsHeaderLineAndCaption) {
  FakeSystem sys;
  TEngine e(sys);
  e.messages.SetLineNumber(12);
  e.messages.SetOwnerWindow(77);
  e.messages.ReportError(21, {std::u16string(u"Foo")});
  ASSERT_EQ(sys.boxes.size(), 1u);
  EXPECT_EQ(sys.boxes[0].owner, 77u);
  EXPECT_EQ(sys.boxes[0].caption, u"Oncue plugin error");
  EXPECT_EQ(sys.boxes[0].text, u"Error in command at line [12]:\r\rUnknown command: Foo");
}

TEST(Messages, LanguageReplacesOnlyDefinedKeys) {
  FakeSystem sys;
  TEngine e(sys);
  e.paths.LangFile = u"C:\\p\\Oncue.lng";
  sys.ini[{u"C:\\p\\Oncue.lng", u"DEU", u"21"}] = u"Unbekannter Befehl: %s";
  e.Language(u"DEU");
  EXPECT_EQ(e.messages.Text(21), u"Unbekannter Befehl: %s");
  EXPECT_EQ(e.messages.Text(1), u"Oncue plugin error");
  // A section that is not there resets nothing: the German text loaded before stays in force.
  e.Language(u"NOPE");
  EXPECT_EQ(e.messages.Text(21), u"Unbekannter Befehl: %s");
  EXPECT_EQ(e.messages.Text(2), u"Error in command at line [%d]:");
}

}  // namespace
}  // namespace oncue

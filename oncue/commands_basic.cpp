// Built-in commands: Sleep, SetEnv, Set, Language, OncueBlockUnload, FileExist,
// MsgBox, GetUptime, LoadFont.
#include <algorithm>

#include "oncue/args.h"
#include "oncue/commands.h"
#include "oncue/number_text.h"
#include "oncue/text_limit.h"

namespace oncue {

void CmdSleep(TEngine& e, std::u16string s) {
  const auto ms = ToInt64(e.NextArg(s));
  if (!ms) {
    e.messages.ReportError(3);
    return;
  }
  // The cast keeps the low 32 bits, so -1 becomes 4294967295.
  e.sys.Sleep(static_cast<std::uint32_t>(*ms));  // -1 sleeps without end, as written
}

void CmdSetEnv(TEngine& e, std::u16string s) {
  bool append = false, appendAlways = false, expand = true, escapes = false;
  ReadSwitches(e, s, [&](const std::u16string& a) {
    // Compared as a whole, so /AD is not mistaken for /A.
    if (SwitchIs(a, u"/AD")) return appendAlways = true;
    return SwitchOnOff(a, u"/A", append) || SwitchOnOff(a, u"/EV", expand) || SwitchOnOff(a, u"/EE", escapes);
  });
  const std::u16string name = e.NextArg(s);
  std::u16string value = e.NextArg(s);
  // Expansion comes first, so escapes that arrive through a variable's content are resolved too.
  if (expand) value = e.Expand(value);
  if (escapes) value = Unescape(value);
  // Tested before CheckTarget, which would report an empty name as 23 instead of 10.
  if (name.empty()) {
    e.messages.ReportError(10);
    return;
  }
  if (!CheckTarget(e, name)) return;
  if (append || appendAlways) {
    const std::u16string current = e.sys.GetEnv(name).value_or(u"");
    // With /A alone, a value already at the end is not added again: x;y plus ;y stays as it is. An
    // empty value also counts as present. /AD skips this test.
    if (!appendAlways && current.ends_with(value)) return;
    CheckTextSize(current.size() + value.size());
    value = current + value;
  }
  e.sys.SetEnv(name, value);
}

void CmdSet(TEngine& e, std::u16string s) {
  bool evaluate = false, expand = true, escapes = false;
  ReadSwitches(e, s, [&](const std::u16string& a) {
    return SwitchOnOff(a, u"/C", evaluate) || SwitchOnOff(a, u"/EV", expand) || SwitchOnOff(a, u"/EE", escapes);
  });
  const std::u16string name = e.NextArg(s);
  std::u16string value = e.NextArg(s);
  // /C forces expansion even when /EV- was given, so the evaluator sees the variables' contents.
  if (expand || evaluate) value = e.Expand(value);
  if (escapes) value = Unescape(value);
  // The value is both input and output. On an error the message is already reported and the
  // variable keeps its old content.
  if (evaluate && !e.EvaluateArg(value, value)) return;
  if (name.empty()) {
    e.messages.ReportError(10);
    return;
  }
  e.SetVar(name, value, TVarType::vtNormal);
}

void CmdLanguage(TEngine& e, std::u16string s) { e.Language(e.NextArg(s)); }

void CmdOncueBlockUnload(TEngine& e, std::u16string s) {
  if (EqualNoCase(e.NextArg(s), u"TRUE")) e.sys.PinModule();
}

// Returns 0 even for an empty path, since a nonzero return would make CallRecord add message 30 to
// the 31 reported here.
std::int32_t RecFileExist(TEngine& e, TPluginCallRec* rec) {
  std::u16string params = rec->Params ? rec->Params : u"";
  std::u16string path = e.NextArg(params);
  if (path.empty()) {
    e.messages.ReportError(31);
    return 0;
  }
  if (path.back() == u'\\') path.pop_back();
  const char16_t* answer = e.sys.FindFirst(path) ? u"1" : u"0";
  // Copies the digit and its closing zero, hence the minimum of 2 for MaxLen.
  if (rec->Result && rec->MaxLen >= 2) std::copy(answer, answer + 2, rec->Result);
  return 0;
}

void CmdMsgBox(TEngine& e, std::u16string s) {
  // Text and caption are read in separate statements because each NextArg moves `s` forward.
  const std::u16string text = e.Expand(e.NextArg(s));
  const std::u16string caption = e.Expand(e.NextArg(s));
  e.sys.ShowBox(e.messages.OwnerWindow(), text, caption);
}

void CmdGetUptime(TEngine& e, std::u16string s) {
  const std::u16string var = e.NextArg(s);
  if (!CheckTarget(e, var)) return;
  // Stored as text with five decimals.
  e.SetVar(var, FormatFixed(e.sys.UptimeMs(), 5), TVarType::vtNormal);
}

void CmdLoadFont(TEngine& e, std::u16string s) {
  // The value stays 16 unless /N clears it, and the same flag goes into both the font list and
  // AddFont.
  std::uint32_t flag = 16;  // private to the host process
  ReadSwitches(e, s, [&](const std::u16string& a) {
    if (!SwitchIs(a, u"/N")) return false;
    flag = 0;
    return true;
  });
  const std::u16string file = e.NextArg(s);
  e.fonts.push_back(TTempFont{file, flag});
  e.sys.AddFont(file, flag);
}

}  // namespace oncue

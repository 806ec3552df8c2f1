// The table of built-in commands, in registration order.
#include "oncue/args.h"
#include "oncue/commands.h"

namespace oncue {
namespace {

// A null `proc` marks an entry that is called through a record instead of a command text.
struct TBuiltin {
  const char16_t* name;
  TCommandProc proc;
  std::int32_t flags;
};

constexpr TBuiltin kBuiltins[] = {
    {u"Sleep", CmdSleep, 0},
    {u"SetEnv", CmdSetEnv, 0},
    {u"SendCommand", CmdSendCommand, 0},
    {u"ShellExec", CmdShellExec, 0},
    {u"CommandExec", CmdCommandExec, 0},
    {u"IniWrite", CmdIniWrite, 0},
    {u"IniRead", CmdIniRead, 0},
    {u"RegRead", CmdRegRead, 0},
    {u"RegWrite", CmdRegWrite, 0},
    {u"RegDelete", CmdRegDelete, 0},
    {u"IniDelete", CmdIniDelete, 0},
    {u"LngRead", CmdLngRead, 0},
    {u"LoadLibrary", CmdLoadLibrary, 0},
    {u"LoadFont", CmdLoadFont, 0},
    {u"Set", CmdSet, 0},
    {u"Language", CmdLanguage, 0},
    {u"OncueBlockUnload", CmdOncueBlockUnload, 0},
    {u"FileExist", nullptr, kFlagValue | kFlagBool},  // the one record call
    {u"MsgBox", CmdMsgBox, 0},
    {u"GetUptime", CmdGetUptime, 1},
    {u"StrUpper", CmdStrUpper, 1},
    {u"StrLower", CmdStrLower, 1},
    {u"StrMid", CmdStrMid, 1},
    {u"StrLeft", CmdStrLeft, 1},
    {u"StrRight", CmdStrRight, 1},
    {u"StrTrim", CmdStrTrim, 1},
    {u"StrLen", CmdStrLen, 1},
    {u"StrPos", CmdStrPos, 1},
    {u"StrReplace", CmdStrReplace, 1},
    {u"StrPart", CmdStrPart, 1},
};

}  // namespace

// Order matters for equal names, because FindFunction returns the first match.
void RegisterBuiltins(TEngine& engine) {
  for (const TBuiltin& b : kBuiltins) {
    // Passed as the plugin flag, this routes the entry to CallRecord.
    const bool record = b.proc == nullptr;
    engine.RegisterFunction(b.name, b.proc, nullptr, b.flags, record);
    // RegisterFunction has just appended the entry, so back() is this one; nothing may be
    // registered in between.
    if (record) engine.functions.back().BuiltinRecord = RecFileExist;
  }
}

// Stops at the first argument that is not a switch and leaves `s` there. An unknown switch is
// reported and skipped, so the command still runs with the others. The loop ends because each
// round removes at least the slash.
void ReadSwitches(TEngine& engine, std::u16string& s, const std::function<bool(const std::u16string&)>& known) {
  while (IsSwitch(s)) {
    const std::u16string arg = engine.NextArg(s);
    if (!known(arg)) {
      engine.messages.ReportError(4, {arg});
    } else {
      ReportSwitchValueQuotes(engine, arg);
    }
  }
}

// The value after a known switch's ":" is an argument like any other: its
// quoting errors are reported (messages 5 and 6). The commands read the value
// itself with SwitchValue, which reports nothing.
void ReportSwitchValueQuotes(TEngine& engine, const std::u16string& arg) {
  const size_t colon = arg.find(u':');
  if (colon == std::u16string::npos) return;
  std::u16string value = arg.substr(colon + 1);
  // Called only for its reports: the result is dropped, `value` is a copy, and the empty evaluator
  // keeps an expression from being run here.
  oncue::NextArg(value, &engine.messages, {});
}

// On false the message is already out, so callers just return.
bool CheckTarget(TEngine& engine, const std::u16string& name) {
  if (IsValidName(name)) return true;
  engine.messages.ReportError(23, {name});
  return false;
}

}  // namespace oncue

// Built-in commands of the script language and their registration.
#pragma once
#include <functional>
#include <string>

#include "oncue/engine.h"

namespace oncue {

// Registers the built-in commands in their fixed order.
void RegisterBuiltins(TEngine& engine);

// Reads the leading switches of `s`; `known` returns false for a switch it does not
// know, which is reported with message 4.
void ReadSwitches(TEngine& engine, std::u16string& s, const std::function<bool(const std::u16string&)>& known);
// Reports quoting errors in the value after a switch's ":".
void ReportSwitchValueQuotes(TEngine& engine, const std::u16string& arg);

// Stores a command's result: reports 23 for an invalid target name.
bool CheckTarget(TEngine& engine, const std::u16string& name);

void CmdSleep(TEngine& e, std::u16string s);
void CmdSetEnv(TEngine& e, std::u16string s);
void CmdSet(TEngine& e, std::u16string s);
void CmdSendCommand(TEngine& e, std::u16string s);
void CmdShellExec(TEngine& e, std::u16string s);
void CmdCommandExec(TEngine& e, std::u16string s);
void CmdIniWrite(TEngine& e, std::u16string s);
void CmdIniRead(TEngine& e, std::u16string s);
void CmdIniDelete(TEngine& e, std::u16string s);
void CmdLngRead(TEngine& e, std::u16string s);
void CmdLoadFont(TEngine& e, std::u16string s);
void CmdLanguage(TEngine& e, std::u16string s);
void CmdOncueBlockUnload(TEngine& e, std::u16string s);
std::int32_t RecFileExist(TEngine& e, TPluginCallRec* rec);
void CmdMsgBox(TEngine& e, std::u16string s);
void CmdGetUptime(TEngine& e, std::u16string s);
void CmdRegRead(TEngine& e, std::u16string s);
void CmdRegWrite(TEngine& e, std::u16string s);
void CmdRegDelete(TEngine& e, std::u16string s);
void CmdLoadLibrary(TEngine& e, std::u16string s);
void CmdStrUpper(TEngine& e, std::u16string s);
void CmdStrLower(TEngine& e, std::u16string s);
void CmdStrMid(TEngine& e, std::u16string s);
void CmdStrLeft(TEngine& e, std::u16string s);
void CmdStrRight(TEngine& e, std::u16string s);
void CmdStrTrim(TEngine& e, std::u16string s);
void CmdStrLen(TEngine& e, std::u16string s);
void CmdStrPos(TEngine& e, std::u16string s);
void CmdStrReplace(TEngine& e, std::u16string s);
void CmdStrPart(TEngine& e, std::u16string s);

}  // namespace oncue

#include "oncue/plugin_core.h"

#include <algorithm>

#include "host/host.h"
#include "oncue/args.h"
#include "oncue/commands.h"
#include "oncue/number_text.h"
#include "oncue/text_file.h"

namespace oncue {

std::u16string ReplaceExtension(const std::u16string& path, const std::u16string& ext) {
  const size_t dot = path.rfind(u'.');
  const size_t sep = path.find_last_of(u"\\:");
  // A dot before the last separator belongs to a folder: "C:\a.b\plug" becomes "C:\a.b\plug.cfg",
  // not "C:\a.cfg".
  if (dot == std::u16string::npos || (sep != std::u16string::npos && dot < sep)) return path + ext;
  return path.substr(0, dot) + ext;
}

TCommonPaths MakeCommonPaths(const std::u16string& modulePath, const std::u16string& varnixPath) {
  TCommonPaths p;
  const size_t sep = modulePath.find_last_of(u"\\:");
  // The separator at the end is kept, so a file name can be appended directly. A path without a
  // separator gives an empty folder.
  p.PluginPath = sep == std::u16string::npos ? std::u16string() : modulePath.substr(0, sep + 1);
  p.ScriptFile = ReplaceExtension(modulePath, u".cfg");
  p.LangFile = ReplaceExtension(modulePath, u".lng");
  p.IncFile = varnixPath + u"\\" + host::Utf16(host::kIncludeFile);
  return p;
}

std::vector<TValueList> ParseCommandTable(const std::u16string& text) {
  std::vector<TValueList> table;
  for (const std::u16string& line : TerminatedLines(text)) {
    const size_t eq = line.find(u'=');
    if (line.empty() || eq == std::u16string::npos) continue;
    // With a ";" the number lies between the first "=" and the first ";": a ";"
    // before the "=" leaves no text at all.
    const size_t semi = line.find(u';');
    const std::u16string number = semi == std::u16string::npos ? line.substr(eq + 1)
                                  : semi > eq                  ? line.substr(eq + 1, semi - eq - 1)
                                                               : std::u16string();
    // "name=501;text" is stored as name and 501. A number that does not convert is stored as 0 and
    // the entry stays in the table.
    table.push_back(TValueList{line.substr(0, eq), ToInt32Or0(number)});
  }
  return table;
}

std::u16string VxLanguage(TEngine& e) {
  using host::Utf16;
  std::u16string file = e.sys.GetEnv(Utf16(host::kEnvIni)).value_or(u"");
  const std::u16string section = Utf16(host::kConfigSection);
  const std::u16string redirect = e.sys.IniRead(file, section, Utf16(host::kKeyRedirectSection), u"");
  // The redirect replaces only the file; the section name stays the same for the next read.
  if (!redirect.empty()) file = e.Expand(redirect);
  const std::u16string value = e.sys.IniRead(file, section, Utf16(host::kKeyLanguageIni), u"");
  if (value.empty()) return u"ENG";
  const size_t underscore = value.find(u'_');
  const size_t dot = value.find(u'.');
  const size_t u = underscore == std::u16string::npos ? 0 : underscore + 1;  // positions from 1
  const size_t d = dot == std::u16string::npos ? 0 : dot + 1;
  // The length equals that of the text after the dot, so the code must be as long as the
  // extension. For "AB_DEU.LNG", u is 3, d is 7 and the size is 10: three characters from index 3
  // give "DEU". Without a dot, everything after the underscore is returned.
  return value.substr(std::min(u, value.size()), value.size() - d);
}

std::int32_t FillMacroBuffer(const std::u16string& value, char16_t* buffer, std::int32_t capacity) {
  // 1 tells the caller that there was no room even for the closing zero. The capacity counts
  // characters, not bytes: with 4, "12345" is cut to "123".
  if (!buffer || capacity <= 0) return 1;
  const size_t n = std::min<size_t>(value.size(), static_cast<size_t>(capacity - 1));
  std::copy(value.begin(), value.begin() + static_cast<std::ptrdiff_t>(n), buffer);
  buffer[n] = 0;
  return 0;
}

TStartOutcome PrepareStart(TEngine& e, const THostFacts& facts, std::uintptr_t (*findHostWindow)(), TVarFunc errorMacro,
                           TVarFunc langMacro) {
  e.paths = MakeCommonPaths(facts.modulePath, facts.varnixPath);
  if (!e.sys.FindFirst(e.paths.ScriptFile)) {
    e.sys.ShowBox(0, u"Configuration file not found.", e.messages.Text(1));
    return TStartOutcome::NoScript;
  }
  const bool allowSubprocess = e.LoadScript(e.paths.ScriptFile);
  const bool subprocess = facts.commandLine.find(host::kSubprocessMarker) != std::u16string::npos;
  if (subprocess && !allowSubprocess) return TStartOutcome::Subprocess;
  e.commandTable = ParseCommandTable(e.ReadTextFile(e.paths.IncFile));
  e.info.VXWnd = findHostWindow ? findHostWindow() : 0;
  e.info.OSArch = u"64";
  e.info.IsAdmin = facts.isAdmin;
  const std::int32_t handle32 = static_cast<std::int32_t>(static_cast<std::uint32_t>(e.info.VXWnd & 0xFFFFFFFFu));
  e.SetVar(u"ONCUE_OSARCH", e.info.OSArch, TVarType::vtConstant);
  e.SetVar(u"ONCUE_ISADMIN", IntToText(e.info.IsAdmin), TVarType::vtConstant);
  e.SetVar(u"ONCUE_VXHANDLE", IntToText(handle32), TVarType::vtConstant);
  e.SetVar(u"ONCUE_VXPID", IntToText(facts.processId), TVarType::vtConstant);
  e.SetVar(u"ONCUE_VXARCH", u"64", TVarType::vtConstant);
  e.SetVar(u"ONCUE_VXCMDLINE", facts.commandLine, TVarType::vtConstant);
  e.DefineMacro(u"ERROR", errorMacro);
  e.DefineMacro(u"ONCUE_VXLANG", langMacro);
  RegisterBuiltins(e);
  return TStartOutcome::Started;
}

namespace {

// Runs a section; an exception out of a line ends the section there, after
// message 8 for the line that raised it. The report itself may fail too.
void RunGuarded(TEngine& e, const std::vector<TScriptLine>& lines) {
  try {
    e.RunLines(lines);
  } catch (...) {
    try {
      e.messages.ReportError(8);
    } catch (...) {
    }
  }
}

// Each library is freed once, which matches the single reference kept by the load command.
// Clearing the lists means that a second call releases nothing twice.
void ReleaseLists(TEngine& e) {
  for (std::uintptr_t module : e.libraries) e.sys.FreeLib(module);
  for (const TTempFont& font : e.fonts) e.sys.RemoveFont(font.FontName, font.FontFlag);
  for (const TExecHandle& p : e.processes) e.sys.EndProcess(p.Process, p.Tree, p.CloseWin, p.Timeout);
  e.libraries.clear();
  e.fonts.clear();
  e.processes.clear();
}

}  // namespace

void RunStartSection(TEngine& e) {
  e.messages.SetLineNumber(1);
  // Reports from the start section are owned by the host window that PrepareStart found.
  e.messages.SetOwnerWindow(e.info.VXWnd);
  RunGuarded(e, e.script.onInit);
}

void RunFinishSection(TEngine& e) {
  // The boxes of the final section have no owner window.
  e.messages.SetOwnerWindow(0);
  RunGuarded(e, e.script.onFinish);
  // Comes after the section, whose lines may still call functions in the loaded libraries.
  ReleaseLists(e);
}

}  // namespace oncue

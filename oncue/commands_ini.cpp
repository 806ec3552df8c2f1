// Built-in commands on INI files and language files: IniRead, IniWrite, IniDelete, LngRead.
#include "host/host.h"
#include "oncue/args.h"
#include "oncue/commands.h"
#include "oncue/number_text.h"
#include "oncue/text_file.h"

namespace oncue {
namespace {

// The host's convention for moved sections: key RedirectSection names another file.
std::u16string Redirect(TEngine& e, const std::u16string& file, const std::u16string& section) {
  // The marker is passed as the default, which tells a missing key from one that is present but
  // empty.
  const std::u16string target = e.sys.IniRead(file, section, host::Utf16(host::kKeyRedirectSection), u"<<none>>");
  if (EqualNoCase(target, u"<<none>>")) return file;
  const std::u16string expanded = e.Expand(target);
  // Absolute means a drive letter, with the colon at index 1, or a network path starting with two
  // backslashes.
  const bool absolute = expanded.find(u':') == 1 || expanded.starts_with(u"\\\\");
  if (absolute) return expanded;
  const size_t sep = file.find_last_of(u"\\:");
  const std::u16string folder = sep == std::u16string::npos ? std::u16string() : file.substr(0, sep + 1);
  // A relative target is taken from the folder of the first file: C:\d\a.ini with sub\b.ini gives
  // C:\d\sub\b.ini. The new file is not searched for another redirection.
  return folder + expanded;
}

bool ReadRedirectSwitch(TEngine& e, std::u16string& s) {
  bool redirect = false;
  // The assignment inside the && is intended; it yields true and so marks the switch as known.
  ReadSwitches(e, s, [&](const std::u16string& a) { return SwitchIs(a, u"/R") && (redirect = true); });
  return redirect;
}

std::u16string DecodeLanguageFile(TEngine& e, const std::string& bytes) {
  // Only text classified as Ansi needs the codepage= entry; other kinds go straight to DecodeText.
  if (ClassifyText(bytes) != TTextKind::Ansi) {
    return DecodeText(bytes, [&e](std::string_view b, unsigned cp) { return e.sys.DecodeAnsi(b, cp); });
  }
  unsigned codePage = 0;
  const size_t at = bytes.find("codepage=");
  if (at != std::string::npos) {
    const size_t from = at + 9;
    const size_t lf = bytes.find('\n', from);
    // Ensures that the length below cannot wrap around. The character before the line feed is left
    // out as the carriage return, so codepage=1252 yields 1252. Without a complete line the code
    // page stays 0.
    if (lf != std::string::npos && lf >= from + 1) {
      codePage = static_cast<unsigned>(ToInt32Or0(FromAscii(bytes.substr(from, lf - 1 - from))));
    }
  }
  return e.sys.DecodeAnsi(bytes, codePage);
}

void LoadLanguageFile(TEngine& e, const std::u16string& file) {
  // Cleared before reading, so a file that cannot be read leaves an empty table and no entries of
  // the previous one.
  e.lngTable.clear();
  const auto bytes = e.sys.ReadFile(file);
  if (!bytes) return;
  for (const std::u16string& line : TerminatedLines(DecodeLanguageFile(e, *bytes))) {
    const size_t eq = line.find(u'=');
    if (line.empty() || eq == std::u16string::npos) continue;
    // key="text": the value drops the character after '=' and the line's last one.
    const size_t from = eq + 2;
    // For k="ab" the '=' is at 1, `from` is 3 and two characters are taken: ab. The test keeps the
    // length from wrapping on short lines; k= gives an empty value.
    std::u16string value = from + 1 <= line.size() ? line.substr(from, line.size() - from - 1) : std::u16string();
    e.lngTable.push_back(TStringPair{line.substr(0, eq), value});
  }
}

}  // namespace

void CmdIniRead(TEngine& e, std::u16string s) {
  const bool redirect = ReadRedirectSwitch(e, s);
  // The declarators are evaluated from left to right, which the argument order relies on.
  const std::u16string var = e.NextArg(s), fileArg = e.NextArg(s), section = e.NextArg(s), key = e.NextArg(s);
  const std::u16string def = e.NextArg(s);
  if (var.empty() || fileArg.empty() || section.empty() || key.empty()) {
    e.messages.ReportError(11);
    return;
  }
  if (!CheckTarget(e, var)) return;
  std::u16string file = e.Expand(fileArg);
  // Redirection needs the expanded path, as it both reads that file and uses its folder.
  if (redirect) file = Redirect(e, file, section);
  e.SetVar(var, e.sys.IniRead(file, section, key, def), TVarType::vtNormal);
}

void CmdIniWrite(TEngine& e, std::u16string s) {
  bool expand = true, redirect = false;
  ReadSwitches(e, s, [&](const std::u16string& a) {
    return SwitchOnOff(a, u"/EV", expand) || (SwitchIs(a, u"/R") && (redirect = true));
  });
  const std::u16string fileArg = e.NextArg(s), section = e.NextArg(s), key = e.NextArg(s);
  std::u16string value = e.NextArg(s);
  if (fileArg.empty() || section.empty() || key.empty()) {
    e.messages.ReportError(11);
    return;
  }
  std::u16string file = e.Expand(fileArg);
  if (expand) value = e.Expand(value);
  if (redirect) file = Redirect(e, file, section);
  // The status tells the script the outcome: 0 after a write, 1 after a failure. No message is
  // reported for a failed write.
  e.messages.SetLastStatus(0);
  if (!e.sys.IniWrite(file, section, key, value)) e.messages.SetLastStatus(1);
  e.sys.IniFlush(file);
}

void CmdIniDelete(TEngine& e, std::u16string s) {
  const bool redirect = ReadRedirectSwitch(e, s);
  const std::u16string fileArg = e.NextArg(s), section = e.NextArg(s);
  if (fileArg.empty() || section.empty()) {
    e.messages.ReportError(13);
    return;
  }
  std::u16string file = e.Expand(fileArg);
  const std::u16string key = e.NextArg(s);
  if (redirect) file = Redirect(e, file, section);
  // Without a key there is no value to name, so the request is for the whole section.
  const std::optional<std::u16string> keyOrSection = key.empty() ? std::nullopt : std::optional(key);
  if (e.sys.IniDelete(file, section, keyOrSection)) {
    e.sys.IniFlush(file);
  } else {
    e.messages.ReportError(14);
  }
}

void CmdLngRead(TEngine& e, std::u16string s) {
  const std::u16string var = e.NextArg(s);
  if (!CheckTarget(e, var)) return;
  const std::u16string key = e.NextArg(s);
  const std::u16string file = e.Expand(e.NextArg(s));
  // The table is kept between calls and read again only when another file is named. Leaving the
  // file out searches the table loaded last.
  if (!file.empty() && !EqualNoCase(file, e.lngFile)) {
    LoadLanguageFile(e, file);
    // Remembered even if the file could not be read, so naming it again does not retry until
    // another file was used.
    e.lngFile = file;
  }
  // Failure is assumed until a key matches; a missing key stores an empty text with status 1.
  e.messages.SetLastStatus(1);
  std::u16string value;
  // Ignores case, and the first of several equal keys wins.
  for (const TStringPair& pair : e.lngTable) {
    if (EqualNoCase(pair.Str1, key)) {
      value = pair.Str2;
      e.messages.SetLastStatus(0);
      break;
    }
  }
  e.SetVar(var, value, TVarType::vtNormal);
}

}  // namespace oncue

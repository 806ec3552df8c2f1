// Built-in commands that reach the host window or start programs:
// SendCommand, CommandExec, ShellExec.
#include "host/host.h"
#include "oncue/args.h"
#include "oncue/commands.h"
#include "oncue/number_text.h"

namespace oncue {
namespace {

constexpr auto kTagCommand = static_cast<std::uint32_t>(host::kCopyDataCommand);
constexpr auto kTagChangeDir = static_cast<std::uint32_t>(host::kCopyDataChangeDir);

// Collects the ShellExec switches; the initial values apply when a switch is absent.
struct TShellOptions {
  int show = 1;
  bool endAtUnload = false, tree = false, wait = false, closeWin = false, expand = true;
  // Empty means that no wait time was given or that it could not be read as a number.
  std::optional<std::uint32_t> waitMs;
  std::uint32_t closeTimeout = 1000;
};

bool ReadShellSwitch(const std::u16string& a, TShellOptions& o) {
  static constexpr struct {
    const char16_t* name;
    int show;
  } kShows[] = {
      {u"/SW_HIDE", 0}, {u"/SW_SHOWNORMAL", 1}, {u"/SW_SHOWNOACTIVATE", 4}, {u"/SW_MINIMIZE", 6}, {u"/SW_MAXIMIZE", 3}};
  for (const auto& s : kShows) {
    if (SwitchIs(a, s.name)) {
      o.show = s.show;
      return true;
    }
  }
  if (SwitchIs(a, u"/T") || SwitchIs(a, u"/TT")) {
    o.endAtUnload = true;
    o.tree = o.tree || SwitchIs(a, u"/TT");
    return true;
  }
  if (SwitchPrefix(a, u"/WAIT")) {
    o.wait = true;
    const auto ms = ToInt64(SwitchValue(a));
    o.waitMs = ms ? std::optional<std::uint32_t>(static_cast<std::uint32_t>(*ms)) : std::nullopt;
    return true;
  }
  if (SwitchPrefix(a, u"/W")) {
    o.closeWin = true;
    const auto ms = ToInt64(SwitchValue(a));
    o.closeTimeout = ms ? static_cast<std::uint32_t>(*ms) : 1000;
    return true;
  }
  return SwitchOnOff(a, u"/EV", o.expand);
}

std::u16string ExtensionOf(const std::u16string& file) {
  const size_t dot = file.rfind(u'.');
  const size_t sep = file.find_last_of(u"\\:");
  // A dot before the last separator belongs to a folder: C:\a.b\run has no extension, while
  // C:\a.b\run.exe gives .exe.
  if (dot == std::u16string::npos || (sep != std::u16string::npos && dot < sep)) return {};
  return file.substr(dot);
}

}  // namespace

void CmdSendCommand(TEngine& e, std::u16string s) {
  const std::u16string command = e.NextArg(s);
  const std::u16string valueText = e.NextArg(s);
  std::int32_t value = 0;
  // A missing value counts as 0, but one that is not a number stops the command.
  if (!valueText.empty()) {
    const auto v = ToInt32(valueText);
    if (!v) {
      e.messages.ReportError(7, {valueText});
      return;
    }
    value = *v;
  }
  std::int64_t number = 0;
  // Names are tried first, ignoring case, and the first match wins.
  for (const TValueList& entry : e.commandTable) {
    if (EqualNoCase(entry.CommandStr, command)) {
      number = entry.CommandVal;
      break;
    }
  }
  // Reached when no name matched or the matching entry holds 0; the command text must then be a
  // number itself.
  if (number == 0) {
    const auto n = ToInt64(command);
    if (!n) {
      e.messages.ReportError(7, {command});
      return;
    }
    number = *n;
  }
  e.sys.PostCommand(e.info.VXWnd, static_cast<std::uint32_t>(number), value);
}

void CmdCommandExec(TEngine& e, std::u16string s) {
  bool changeDir = false;
  std::u16string flags;
  ReadSwitches(e, s, [&](const std::u16string& a) {
    if (!SwitchPrefix(a, u"/CD")) return false;
    changeDir = true;
    flags = SwitchValue(a);
    return true;
  });
  std::string data = e.sys.ToAnsi(e.NextArg(s));
  const std::u16string second = e.NextArg(s);
  if (!changeDir) {
    if (!second.empty()) data += " " + e.sys.ToAnsi(second);
  } else {
    // Layout for a directory change: first argument, carriage return, second argument, then a zero
    // and the flags if there are any, and a closing zero. With a, b and flags F that is a\rb\0F\0.
    // The zeros are part of the data, so it must be handled by length and not as a C string.
    data += "\r";
    if (!second.empty()) data += e.sys.ToAnsi(second);
    if (!flags.empty()) data += std::string(1, '\0') + e.sys.ToAnsi(flags);
    data += '\0';
  }
  e.sys.SendCopyData(e.info.VXWnd, changeDir ? kTagChangeDir : kTagCommand, data);
}

void CmdShellExec(TEngine& e, std::u16string s) {
  TShellOptions o;
  ReadSwitches(e, s, [&](const std::u16string& a) { return ReadShellSwitch(a, o); });
  const std::u16string file = e.Expand(e.NextArg(s));
  std::u16string params = e.NextArg(s);
  if (o.expand) params = e.Expand(params);
  const std::u16string folder = e.Expand(e.NextArg(s));

  const std::u16string ext = ExtensionOf(file);
  const std::u16string exe = ext.empty() ? std::u16string() : e.sys.AssociatedExe(ext);
  std::u16string commandLine =
      exe.empty() || EqualNoCase(exe, u"%1") ? u"\"" + file + u"\"" : u"\"" + exe + u"\" \"" + file + u"\"";
  if (!params.empty()) commandLine += u" " + params;

  const auto pid = e.sys.StartProcess(TProcessStart{commandLine, folder, o.show, o.wait, o.waitMs});
  if (!pid || o.wait || !o.endAtUnload) return;
  e.processes.push_back(TExecHandle{*pid, o.tree, o.closeWin, o.closeWin ? o.closeTimeout : 1000});
}

}  // namespace oncue

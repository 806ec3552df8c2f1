#include "ravlin/engine/command_line.h"

#include "host/host.h"
#include "ravlin/engine/ini_paths.h"
#include "ravlin/engine/language.h"
#include "ravlin/engine/text_prep.h"

namespace ravlin {
namespace {

constexpr int kWaitSteps = 1000;
constexpr std::uint32_t kWaitStepMs = 100;
constexpr std::size_t kAlternateUserChars = 2047;

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }
// Reading past the end gives a zero character, so switch code can look at fixed positions in short
// tokens; a lone "/" matches no switch.
char16_t At(std::u16string_view s, std::size_t i) { return i < s.size() ? s[i] : u'\0'; }

// Copies a backquoted string starting at `pos` (a backquote) and returns the position after it.
std::size_t CopyBackquoted(std::u16string_view line, std::size_t pos, std::u16string& token) {
  // ReadToken has already copied the "<" as an ordinary character. In this long form a backquote
  // ends the string only when ">" follows, so "<`a`b`>" is copied whole. A string left open runs
  // to the end of the line.
  bool isLong = pos > 0 && line[pos - 1] == u'<';
  token += line[pos++];
  while (pos < line.size()) {
    char16_t c = line[pos++];
    token += c;
    if (c != u'`') continue;
    if (!isLong) break;
    if (At(line, pos) == u'>') {
      token += line[pos++];
      break;
    }
  }
  return pos;
}

// The decimal number after an optional minus sign, wrapping like the language's numbers.
std::int32_t SwitchNumber(std::u16string_view text) {
  std::size_t pos = 0;
  bool negative = At(text, 0) == u'-';
  if (negative) ++pos;
  // Unsigned, because signed overflow would be undefined. Reading stops at the first non-digit:
  // "250ms" gives 250 and "abc" gives 0.
  std::uint32_t value = 0;
  for (; pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9'; ++pos) value = value * 10 + (text[pos] - u'0');
  return static_cast<std::int32_t>(negative ? 0u - value : value);
}

void UndoSwitch(RunContext& ctx, std::u16string_view token) {
  char16_t next = Lower(At(token, 2));
  if (next == u'-') {
    ctx.undoOnExit = false;
  } else if (next == u'c') {
    ClearUndo(ctx);
  } else if (next == u's') {
    SaveUndo(ctx, At(token, 3) == u'=' ? token.substr(4) : std::u16string_view());
  } else {
    ctx.undoOnExit = true;
  }
}

// "/i" without "=" and a path names nothing and changes nothing; neither does a
// path that would not fit a path buffer.
void HostFileSwitch(RunContext& ctx, std::u16string_view token) {
  if (At(token, 2) != u'=' || token.size() <= 3) return;
  std::u16string path = ctx.platform.system.expandEnvironment(token.substr(3));
  if (!path.empty() && path.size() < kPathChars) ctx.hostMainFile = path;
}

// Only the leading characters count, in either case, so "/List" acts as "/l". "/d" without "="
// sets the delay to 0, "/e" without i or f after it chooses actions, and an unknown letter is
// ignored.
void ApplySwitch(RunContext& ctx, std::u16string_view token) {
  switch (Lower(At(token, 1))) {
    case u'd': ctx.checkDelay = At(token, 2) == u'=' ? SwitchNumber(token.substr(3)) : 0; break;
    case u'e': {
      char16_t letter = Lower(At(token, 2));
      ctx.mode = letter == u'i' ? ExecMode::Items : letter == u'f' ? ExecMode::Functions : ExecMode::Actions;
      break;
    }
    case u'i': HostFileSwitch(ctx, token); break;
    case u'u': UndoSwitch(ctx, token); break;
    case u'w': ctx.errorBoxes = At(token, 2) != u'-'; break;
    case u'l': ctx.logging = At(token, 2) != u'-'; break;
    default: break;
  }
}

// Reads the token at `pos` into `token`; returns the position after it and the
// spaces that follow.
std::size_t ReadToken(std::u16string_view line, std::size_t pos, std::u16string& token) {
  bool quoted = false;
  while (pos < line.size()) {
    char16_t c = line[pos];
    // Tested before double quotes and spaces, so those inside a backquoted string are kept and
    // leave the quoted state unchanged.
    if (c == u'`') {
      pos = CopyBackquoted(line, pos, token);
    } else if (c == u'"') {
      quoted = !quoted;
      ++pos;
    } else if (c == u' ' && !quoted) {
      break;
    } else {
      token += c;
      ++pos;
    }
  }
  while (pos < line.size() && line[pos] == u' ') ++pos;
  return pos;
}

}  // namespace

std::vector<std::u16string> TokenizeCommandLine(std::u16string_view line) {
  std::vector<std::u16string> tokens;
  std::size_t pos = 0;
  while (pos < line.size()) {
    std::u16string token;
    pos = ReadToken(line, pos, token);
    // A leading space gives an empty token too. Stopping here keeps empty tokens out of the list,
    // which DispatchToken needs because it reads token.front().
    if (token.empty()) break;
    tokens.push_back(std::move(token));
  }
  return tokens;
}

bool HasArguments(std::u16string_view commandLine) {
  std::u16string program;
  // ReadToken also skips the spaces after the token, so a program path followed only by spaces has
  // no arguments.
  return ReadToken(commandLine, 0, program) < commandLine.size();
}

std::u16string SettingsPath(std::u16string_view programPath, std::u16string_view suffix) {
  std::size_t dot = programPath.rfind(u'.');
  std::u16string path(programPath.substr(0, dot == std::u16string_view::npos ? programPath.size() : dot));
  return path + std::u16string(suffix);
}

std::u16string UsageText() {
  return u"Syntax:\n"
         u"RAVLIN[.exe] [<params>] [<actions>] [/ea <actions>] [/ei <commands>] [/ef <functions>]...\n"
         u"\n\n"
         u"Parameters:\n"
         u"\n"
         u"/d=<msec>\n\tSet delay between execution and checking\n"
         u"/ea, /ei, /ef\n\tChoose what to execute - actions, items or functions directly (up to next /e* parameter)\n"
         u"/i=\"<path>\"\n\tSet path to vxmain.ini\n"
         u"/u[-]\n\tEnable/disable saving Undo string on exit\n"
         u"/uc\n\tClear Undo string\n"
         u"/us[=\"<action>\"]\n\tSave current Undo string immediately\n"
         u"/w[-]\n\tEnable/disable error reporting\n"
         u"/l[-]\n\tEnable/disable logging results of function calls\n"
         u"\n\n"
         u"Undo feature requires write access for configuration file.";
}

// The order matters: the host main file must be set before the alternate user file is read from
// it, and the host window found before its version is asked for.
void StartUp(RunContext& ctx, std::u16string_view programPath) {
  System& system = ctx.platform.system;
  ctx.hostWindow = ctx.platform.windows.findTopLevel(host::kMainWindowClass);
  ctx.ownSettings = SettingsPath(programPath, u".ini");
  ctx.coreSettings = SettingsPath(programPath, u".Core.ini");
  ctx.hostMainFile = system.expandEnvironment(u"%VARNIX_INI%");
  // An overlong path becomes the unexpanded reference again, which UsableHostFile in the INI
  // functions rejects just as it does for an unset variable.
  if (ctx.hostMainFile.size() >= kPathChars) ctx.hostMainFile = u"%VARNIX_INI%";
  ctx.logFile = system.expandEnvironment(u"%TEMP%\\RAVLIN.log");
  std::u16string alternate = ctx.platform.profile.read(ctx.hostMainFile, ToU16(host::kConfigSection),
                                                       ToU16(host::kKeyAlternateUserIni), u"", kAlternateUserChars);
  ctx.alternateUserFile = alternate.empty() ? std::u16string() : ExpandPath(ctx, alternate).value_or(u"");
  ctx.hostVersion = ctx.hostWindow != 0 ? ctx.platform.windows.productVersion(ctx.hostWindow) : 0;
  ctx.runId = system.tickCount();
}

// The token must not be empty. A leading "/" or "-" makes it a switch in every mode, so text to
// run cannot begin with either.
void DispatchToken(RunContext& ctx, std::u16string_view token) {
  if (token.front() == u'/' || token.front() == u'-') {
    ApplySwitch(ctx, token);
    return;
  }
  LogLine(ctx, u"");
  std::u16string prepared = PrepareText(token, true);
  if (ctx.mode == ExecMode::Items) {
    ParsedCall call = ParseCall(prepared);
    RunItem(ctx, call.name, call.arguments);
  } else if (ctx.mode == ExecMode::Functions) {
    RunFunctionText(ctx, prepared);
  } else {
    RunAction(ctx, prepared);
  }
  ctx.recursionLevel = 0;
}

void EndOfRun(RunContext& ctx) {
  if (ctx.undoOnExit) SaveUndo(ctx, u"Undo");
  // The count is tested before each sleep, so a run with no pending sends ends without waiting.
  for (int step = 0; step < kWaitSteps && ctx.platform.windows.runningSends() > 0; ++step) {
    ctx.platform.system.sleep(kWaitStepMs);
  }
}

int RunCommandLine(Platform platform, std::u16string_view commandLine, std::u16string_view programPath) {
  // The usage box is for a command line with nothing after the program path; an
  // empty token there (a pair of double quotes) only ends the command line.
  if (!HasArguments(commandLine)) {
    platform.system.usageBox(UsageText());
    return 1;
  }
  std::vector<std::u16string> tokens = TokenizeCommandLine(commandLine);
  RunContext ctx(platform);
  StartUp(ctx, programPath);
  // Token 0 is the program path. Once runEnded is set the remaining tokens are dropped, but
  // EndOfRun still runs.
  for (std::size_t i = 1; i < tokens.size() && !ctx.runEnded; ++i) DispatchToken(ctx, tokens[i]);
  EndOfRun(ctx);
  return 0;
}

}  // namespace ravlin

#include "ravlin/engine/run_context.h"

#include <cstdio>

namespace ravlin {
namespace {

constexpr std::size_t kFormattedPart = 1023;  // characters of one 1024-character buffer
constexpr std::size_t kBoxPart = 256;

std::u16string_view Cut(std::u16string_view text, std::size_t count) { return text.substr(0, count); }

}  // namespace

std::u16string ToU16(std::string_view ascii) { return {ascii.begin(), ascii.end()}; }

std::u16string DecimalText(std::int64_t value) { return ToU16(std::to_string(value)); }

bool TakeStep(RunContext& ctx, std::u16string_view context, std::u16string_view text) {
  if (ctx.runEnded) {
    return false;
  }
  if (ctx.stepBudget <= 0) {
    EndRun(ctx, u"Too many steps", context, text);
    return false;
  }
  --ctx.stepBudget;
  return true;
}

void EndRun(RunContext& ctx, std::u16string_view message, std::u16string_view context, std::u16string_view text) {
  if (ctx.runEnded) {
    return;
  }
  // The report must come first: ReportError returns at once when runEnded is set, so the other
  // order would lose the message.
  ReportError(ctx, message, context, text);
  ctx.runEnded = true;
}

std::u16string_view SectionName(Section section) {
  switch (section) {
    case Section::Actions: return u"Actions";
    case Section::Items: return u"Items";
    default: return u"Macros";
  }
}

std::optional<std::u16string> LookupDefinition(RunContext& ctx, Section section, std::u16string_view name) {
  Profile& profile = ctx.platform.profile;
  std::u16string value = profile.read(ctx.ownSettings, SectionName(section), name, u"", kDefinitionChars);
  if (value.empty()) {
    // The line break is a fallback that no value from a one-line entry can start with, so it marks
    // a missing key. An empty own entry does not hide the core one, and an empty core entry yields
    // nothing.
    value = profile.read(ctx.coreSettings, SectionName(section), name, u"\n", kDefinitionChars);
  }
  if (value.empty() || value.front() == u'\n') {
    return std::nullopt;
  }
  return value;
}

std::u16string FormatLogLine(const LocalTime& time, std::uint32_t processId, std::u16string_view text) {
  char prefix[64];
  std::snprintf(prefix, sizeof prefix, "%02d:%02d:%02d %6u\t", time.hour, time.minute, time.second,
                static_cast<unsigned>(processId));
  std::u16string line = ToU16(prefix);
  line += Cut(text, kFormattedPart);
  line += u'\n';
  return line;
}

void LogLine(RunContext& ctx, std::u16string_view text) {
  if (!ctx.logging) {
    return;
  }
  System& system = ctx.platform.system;
  std::u16string line = FormatLogLine(system.localTime(), system.processId(), text);
  std::string bytes;
  // Low byte first, to agree with the FF FE mark: u'A' (0x0041) goes out as 41 00.
  for (char16_t c : line) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  system.appendLog(ctx.logFile, "\xFF\xFE", bytes);
}

void ReportError(RunContext& ctx, std::u16string_view message, std::u16string_view context, std::u16string_view text) {
  if (ctx.runEnded) {
    return;
  }
  std::u16string line = u"ERR\t'";
  line.append(message).append(u"', ").append(context).append(u": ").append(text);
  LogLine(ctx, line);
  if (!ctx.errorBoxes) {
    return;
  }
  std::u16string box = u"Error:\n";
  box.append(Cut(message, kBoxPart)).append(u"\n\n").append(Cut(context, kBoxPart)).append(u":\n");
  box.append(Cut(text, kBoxPart)).append(u"\n\nTerminate process?");
  if (ctx.platform.system.errorBox(Cut(box, kFormattedPart))) {
    ctx.platform.system.exitNow(1);
  }
}

void AppendUndo(RunContext& ctx, std::u16string_view text) {
  auto n = static_cast<std::int64_t>(text.size());
  // Each text costs its length plus one for the separator. With 2048 free, the longest text
  // accepted has 2046 characters and leaves 1.
  if (n == 0 || ctx.undoRoom <= n + 1) {
    return;  // a text that does not fit is dropped whole
  }
  if (!ctx.undo.empty()) {
    ctx.undo += u' ';
  }
  ctx.undo += text;
  ctx.undoRoom -= static_cast<std::int32_t>(n + 1);
}

void ClearUndo(RunContext& ctx) {
  ctx.undo.clear();
  ctx.undoRoom = kUndoCapacity;
}

bool SaveUndo(RunContext& ctx, std::u16string_view key) {
  std::u16string_view name = key.empty() ? std::u16string_view(u"Undo") : key;
  return ctx.platform.profile.write(ctx.ownSettings, u"Actions", name, &ctx.undo);
}

}  // namespace ravlin

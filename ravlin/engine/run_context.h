// The state of one run and the services every operation of the language uses:
// definition look-up in the settings files, error reports, log lines, the undo
// string.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ravlin/engine/evaluator.h"
#include "ravlin/engine/platform.h"

namespace ravlin {

enum class ExecMode { Actions, Items, Functions };

inline constexpr std::int32_t kUndoCapacity = 2048;
inline constexpr std::size_t kPathChars = 1024;        // path buffers, terminator included
inline constexpr std::size_t kDefinitionChars = 4095;  // longest definition
inline constexpr std::size_t kIniValueChars = 1023;
inline constexpr std::size_t kVariableCount = 4096;
// Item and macro calls plus loop rounds allowed in one run: a run that would
// take longer (an endless loop, or items that call themselves several times at
// every level) is reported once and ended there (see EndRun).
inline constexpr std::int64_t kDefaultStepBudget = 50'000'000;
// The longest text that parameter substitution may make (2 MB): arguments that
// repeat their parameters multiply the text at every level. Prepared texts are
// never longer than their definition or command-line token.
inline constexpr std::size_t kMaxTextChars = std::size_t{1} << 20;

struct RunContext {
  explicit RunContext(Platform p) : platform(p) {}

  Platform platform;
  WindowHandle hostWindow = 0;
  std::uint32_t hostVersion = 0;
  std::uint32_t runId = 0;
  std::u16string ownSettings;
  std::u16string coreSettings;
  std::u16string hostMainFile;
  std::u16string alternateUserFile;
  std::u16string logFile;
  std::int32_t checkDelay = 50;
  std::u16string undo;
  std::int32_t undoRoom = kUndoCapacity;
  std::int32_t recursionLevel = 0;
  std::int32_t recursionLimit = 128;
  bool undoOnExit = true;
  bool errorBoxes = true;
  bool logging = false;
  ExecMode mode = ExecMode::Actions;

  std::array<std::int32_t, kVariableCount> variables{};
  // Names bound by the innermost function that binds any; calls made inside its
  // evaluation see them too.
  const NamedValues* activeNames = nullptr;
  // Expression nesting of the current item or macro level (see kMaxEvalNesting).
  int evalDepth = 0;
  std::int64_t stepBudget = kDefaultStepBudget;
  // Set when a budget was spent: every later operation yields 0 at once and the
  // remaining command-line tokens are skipped; the end of run still happens.
  bool runEnded = false;
  // The deepest expression nesting and the longest substituted text so far.
  int peakEvalDepth = 0;
  std::size_t peakTextChars = 0;
};

// Takes one step of the run's budget; false once it is spent or the run has
// ended. Running out ends the run with "Too many steps" (context and text name
// what was about to run).
bool TakeStep(RunContext& ctx, std::u16string_view context, std::u16string_view text);

// Reports a spent budget (once per run) and ends the run: nothing after it
// runs, and the end of run (undo saved, sends awaited) follows the token.
void EndRun(RunContext& ctx, std::u16string_view message, std::u16string_view context, std::u16string_view text);

enum class Section { Actions, Items, Macros };
std::u16string_view SectionName(Section section);

// The definition from the own settings file, else from the core one; nothing
// when neither has it.
std::optional<std::u16string> LookupDefinition(RunContext& ctx, Section section, std::u16string_view name);

// Logs the error and shows the box; OK there ends the process with code 1.
// Nothing is reported once the run has ended.
void ReportError(RunContext& ctx, std::u16string_view message, std::u16string_view context, std::u16string_view text);

// One line of the log file when logging is on.
void LogLine(RunContext& ctx, std::u16string_view text);
// "HH:MM:SS pppppp\t" + text + "\n", the text cut to one formatted part.
std::u16string FormatLogLine(const LocalTime& time, std::uint32_t processId, std::u16string_view text);

void AppendUndo(RunContext& ctx, std::u16string_view text);
void ClearUndo(RunContext& ctx);
// Writes the undo string under `key` ("Undo" when empty); true on success.
bool SaveUndo(RunContext& ctx, std::u16string_view key);

std::u16string ToU16(std::string_view ascii);
std::u16string DecimalText(std::int64_t value);

}  // namespace ravlin

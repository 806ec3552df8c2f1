// The program's run: command-line tokens, switches, start-up and the end of run.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "ravlin/engine/run_context.h"

namespace ravlin {

// Splits a command line: backquoted strings (and "<`...`>") stay whole and
// unchanged, double quotes are dropped and group spaces; an empty token ends it.
std::vector<std::u16string> TokenizeCommandLine(std::u16string_view commandLine);
// Whether anything follows the program path (even a token that ends the line).
bool HasArguments(std::u16string_view commandLine);

// The program path with its extension replaced by `suffix` (appended when the
// path has no ".").
std::u16string SettingsPath(std::u16string_view programPath, std::u16string_view suffix);

std::u16string UsageText();

// Fills the run context from the environment, the host main file and the host window.
void StartUp(RunContext& ctx, std::u16string_view programPath);

// One token after the program path: a switch, or a name or text to run.
void DispatchToken(RunContext& ctx, std::u16string_view token);

// Saves the undo string when asked and waits (at most 100 s) for asynchronous sends.
void EndOfRun(RunContext& ctx);

// The whole run; returns the exit code (0, or 1 after the usage box).
int RunCommandLine(Platform platform, std::u16string_view commandLine, std::u16string_view programPath);

}  // namespace ravlin

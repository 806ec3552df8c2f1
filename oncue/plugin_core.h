// The plug-in's load and unload sequences over the engine, without the system:
// the Windows shell supplies the facts and runs the start-up thread.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "oncue/engine.h"

namespace oncue {

struct THostFacts {
  std::u16string modulePath;   // full path of the plug-in's own file
  std::u16string varnixPath;   // VARNIX_PATH, empty when unset
  std::u16string commandLine;  // of the host process
  std::uint32_t processId = 0;
  std::int32_t isAdmin = 0;
};

enum class TStartOutcome { NoScript, Subprocess, Started };

// Cuts `path` before the last '.' after its last '\' or ':' and appends `ext`.
std::u16string ReplaceExtension(const std::u16string& path, const std::u16string& ext);
TCommonPaths MakeCommonPaths(const std::u16string& modulePath, const std::u16string& varnixPath);
// Lines name=number;comment of the host's include file.
std::vector<TValueList> ParseCommandTable(const std::u16string& text);
// The host's interface language code from its main INI file (ONCUE_VXLANG).
std::u16string VxLanguage(TEngine& engine);

// Start-up steps up to the creation of the thread. The macros are plain functions
// (the extension interface fixes their form); the shell routes them to its engine.
// `findHostWindow` runs after the script is read.
TStartOutcome PrepareStart(TEngine& engine, const THostFacts& facts, std::uintptr_t (*findHostWindow)(),
                           TVarFunc errorMacro, TVarFunc langMacro);
// What the start-up thread runs. An exception out of a line (running out of
// memory, say) is reported with message 8 and ends the section; none leaves.
void RunStartSection(TEngine& engine);
// Unload: the finalisation section, then libraries, fonts and processes are
// released. An exception ends the section as above; the releases still happen.
void RunFinishSection(TEngine& engine);

// Copies `value` into a macro buffer; 0 as macros return on success.
std::int32_t FillMacroBuffer(const std::u16string& value, char16_t* buffer, std::int32_t capacity);

}  // namespace oncue

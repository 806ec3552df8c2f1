// Keyloom's command line: which file, section and key to query, and the switches.
#pragma once
#include <string>
#include <vector>

namespace keyloom {

// Sizes of the fixed text buffers; a text is cut so that it fits with its zero.
inline constexpr std::size_t kFileNameSize = 261;
inline constexpr std::size_t kNameSize = 65536;

struct Arguments {
  bool helpAsked = false;    // "/?" or "-?" met; examination stopped there
  bool diagnostics = false;  // "/QuqoLnnv" (case-sensitive prefix)
  std::string fileName;      // rest of the last "/f:" (case-insensitive prefix)
  std::string section;       // rest of the last "/s:"
  std::string key;           // rest of the last "/k:"
};

// Examines the arguments after the program name, one by one; unknown ones are ignored.
Arguments ParseArguments(const std::vector<std::string>& args);

// The program's name as typed: argument 0 after its last backslash.
std::string ProgramName(const std::string& argument0);

}  // namespace keyloom

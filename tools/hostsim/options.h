// hostsim's command line. Every option is "--name value" or "--name"; arguments that
// do not begin with "--" (for example "/S=1") are kept as host arguments: they stay
// on the command line for plug-ins that read it, and hostsim only records them.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace hostsim {

struct Options {
  std::wstring logPath;             // --log FILE: JSON lines appended here (none: no log)
  std::int64_t commandAnswer = 1;   // --answer-command N: reply to message 1075
  std::int64_t copyDataAnswer = 1;  // --answer-copydata N: reply to WM_COPYDATA
  int replyDelayMs = 0;             // --reply-delay-ms N: wait before those replies
  std::wstring varnixPath;          // --varnix-path DIR (default: hostsim's folder)
  std::wstring varnixIni;           // --varnix-ini FILE (default: <VARNIX_PATH>\vxmain.ini)
  bool noEnv = false;               // --no-env: remove both variables instead
  std::wstring runCommand;          // --run "COMMAND LINE": started once the window exists
  bool exitWithChild = false;       // --exit-with-child: close when that program ends
  std::wstring pluginPath;          // --plugin DLL: loaded once the window exists
  int unloadAfterMs = -1;           // --unload-after-ms N: free the plug-in after N ms
  int exitAfterMs = -1;             // --exit-after-ms N: close after N ms
  bool stdinControl = false;        // --stdin-control: lines "close"/"unload" on stdin, EOF closes
  std::wstring title = L"hostsim";  // --title TEXT: the main window's caption
  std::vector<std::wstring> hostArgs;
};

struct ParseResult {
  std::optional<Options> options;
  std::wstring error;  // set when options is empty
};

ParseResult ParseOptions(const std::vector<std::wstring>& args);

extern const wchar_t kUsage[];

}  // namespace hostsim

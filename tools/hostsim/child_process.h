// The program hostsim starts with --run: its command line as given, hostsim's
// environment (VARNIX_PATH, VARNIX_INI) and standard handles inherited. A thread
// waits for it and posts kMsgChildExited with its exit code. Event:
//   "child_start" "command", "ok", "pid" or "error"
#pragma once
#include <windows.h>

#include <string>

#include "tools/hostsim/event_log.h"

namespace hostsim {

bool StartChild(const std::wstring& commandLine, HWND notify, EventLog& log);

}  // namespace hostsim

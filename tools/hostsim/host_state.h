// What hostsim's windows share: the options, the record, the plug-in and the two
// window handles. Owned by main and passed to the windows through GWLP_USERDATA.
#pragma once
#include <windows.h>

#include "tools/hostsim/event_log.h"
#include "tools/hostsim/options.h"
#include "tools/hostsim/plugin_host.h"

namespace hostsim {

struct HostState {
  const Options& options;
  EventLog& log;
  PluginHost& plugin;
  HWND main = nullptr;
  HWND dialog = nullptr;
  bool closing = false;
  int exitCode = 0;
};

// Registers a window class of hostsim whose windows carry the HostState given as
// the creation parameter.
bool RegisterStateClass(HINSTANCE instance, const char16_t* name, WNDPROC proc, int backgroundColor);

// The HostState of a window of such a class; null until WM_NCCREATE has stored it.
HostState* AttachedState(HWND window, UINT msg, LPARAM lparam);

// Records a message when it matters (see message_record.h); `result` is added when given.
void RecordMessage(HostState& state, const char* window, UINT msg, WPARAM wparam, LPARAM lparam,
                   const LRESULT* result = nullptr);

}  // namespace hostsim

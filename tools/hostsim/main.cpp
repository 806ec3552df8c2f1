// hostsim: a stand-in for the host file manager in tests. See options.h for the
// command line and event_log.h, message_record.h, host_window.h, colors_dialog.h,
// plugin_host.h and child_process.h for the events it records. Standard output
// gets one JSON line "ready" ({"event":"ready","pid","hwnd","version"}) once the
// window exists, "child_exit" lines for --run, and "exit" at the end.
#include <windows.h>

#include <cstdio>
#include <vector>

#include "common/win32/wide.h"
#include "host/host.h"
#include "tools/hostsim/child_process.h"
#include "tools/hostsim/host_window.h"
#include "tools/hostsim/stdin_control.h"
#include "tools/hostsim/version_resource.h"

namespace hostsim {

namespace {

// Cuts at the last slash of either kind and drops it: "C:\sim\hostsim.exe" gives "C:\sim". A name
// without a slash gives empty text.
std::wstring FolderOf(const std::wstring& path) {
  const auto slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring{} : path.substr(0, slash);
}

// Sets (or with --no-env removes) VARNIX_PATH and VARNIX_INI; they pass to children.
void ExportHostVariables(Options& options) {
  const std::wstring pathName = win32::Widen(host::kEnvPath);
  const std::wstring iniName = win32::Widen(host::kEnvIni);
  // A null value removes a variable. The option fields keep what the command line gave, and
  // AnnounceStart still logs them.
  if (options.noEnv) {
    SetEnvironmentVariableW(pathName.c_str(), nullptr);
    SetEnvironmentVariableW(iniName.c_str(), nullptr);
    return;
  }
  // Defaults are written back into the options so that the "start" event shows the values in
  // effect. The folder must be settled first, because the default ini path is built from it.
  if (options.varnixPath.empty()) {
    options.varnixPath = FolderOf(win32::ModulePath());
  }
  if (options.varnixIni.empty()) {
    options.varnixIni = options.varnixPath + L"\\" + win32::Widen(host::kMainIni);
  }
  SetEnvironmentVariableW(pathName.c_str(), options.varnixPath.c_str());
  SetEnvironmentVariableW(iniName.c_str(), options.varnixIni.c_str());
}

std::string OwnVersion() {
  const auto version = ReadProductVersion(win32::ModulePath());
  return version ? VersionText(*version) : std::string{};
}

void AnnounceStart(HostState& state) {
  std::vector<std::string> hostArgs;
  for (const std::wstring& arg : state.options.hostArgs) {
    hostArgs.push_back(win32::Narrow(arg));
  }
  const auto ids = tooljson::Object()
                       .unsignedNumber("pid", GetCurrentProcessId())
                       .unsignedNumber("hwnd", reinterpret_cast<UINT_PTR>(state.main))
                       .text("version", OwnVersion());
  // Works on a copy, so that the "ready" line keeps just the three identifying fields while the
  // log gets the rest.
  auto start = ids;
  start.text("exe", win32::Narrow(win32::ModulePath()))
      .text("varnix_path", win32::Narrow(state.options.varnixPath))
      .text("varnix_ini", win32::Narrow(state.options.varnixIni))
      .texts("host_args", hostArgs);
  // Logged before "ready" is printed, so a test that waits for "ready" can already find "start" in
  // an open log.
  state.log.write("start", start);
  PrintEvent("ready", ids);
}

// Needs state.main, which receives the timers and the notifications. The plug-in is loaded before
// the child is started, and the timers begin to count only after both calls have returned.
void StartRequestedWork(HostState& state) {
  const Options& options = state.options;
  if (!options.pluginPath.empty()) {
    state.plugin.load(options.pluginPath, win32::ModulePath());
  }
  // StartChild runs for any non-empty command; exitWithChild only decides whether a failed start
  // closes hostsim. In that case the posted WM_CLOSE waits for the message loop and then unloads
  // the plug-in as usual, and the exit code is -1.
  if (!options.runCommand.empty() && !StartChild(options.runCommand, state.main, state.log) && options.exitWithChild) {
    state.exitCode = -1;
    PostMessageW(state.main, WM_CLOSE, 0, 0);
  }
  // -1 means the option was not given, while 0 is a valid delay.
  if (options.unloadAfterMs >= 0) {
    SetTimer(state.main, kTimerUnload, static_cast<UINT>(options.unloadAfterMs), nullptr);
  }
  if (options.exitAfterMs >= 0) {
    SetTimer(state.main, kTimerExit, static_cast<UINT>(options.exitAfterMs), nullptr);
  }
  if (options.stdinControl) {
    StartStdinControl(state.main);
  }
}

int RunMessageLoop() {
  MSG msg = {};
  int result = 0;
  // GetMessageW returns 0 for WM_QUIT and -1 on failure, so both end the loop. After WM_QUIT,
  // wParam holds the code given to PostQuitMessage.
  while ((result = GetMessageW(&msg, nullptr, 0, 0)) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return result < 0 ? -1 : static_cast<int>(msg.wParam);
}

// The environment is set first so that the plug-in and the child see it. HostState holds
// references to the local options, log and plugin, which therefore have to live until the loop has
// ended.
int Run(Options options) {
  ExportHostVariables(options);
  EventLog log;
  if (!log.open(options.logPath)) {
    std::fprintf(stderr, "hostsim: cannot open the log %s: %s\n", win32::Narrow(options.logPath).c_str(),
                 win32::ErrorText(GetLastError()).c_str());
    return 2;
  }
  PluginHost plugin(log);
  HostState state{options, log, plugin};
  if (!RegisterHostWindowClass(GetModuleHandleW(nullptr)) || CreateHostWindow(state) == nullptr) {
    std::fprintf(stderr, "hostsim: cannot create the window: %s\n", win32::ErrorText(GetLastError()).c_str());
    return 2;
  }
  ShowWindow(state.main, SW_SHOWNORMAL);
  UpdateWindow(state.main);
  AnnounceStart(state);
  StartRequestedWork(state);
  const int code = RunMessageLoop();
  // Also reached when the loop ended without BeginClose, for example after WM_DESTROY. It comes
  // before "exit" so that anything logged by unloading precedes that event.
  plugin.unload("exit");
  const auto end = tooljson::Object().number("code", code);
  log.write("exit", end);
  PrintEvent("exit", end);
  return code;
}

}  // namespace

}  // namespace hostsim

// Returns 2 for a bad command line, the same code Run gives when the log or the window cannot be
// set up.
int wmain(int argc, wchar_t** argv) {
  const std::vector<std::wstring> args(argv + 1, argv + argc);
  auto parsed = hostsim::ParseOptions(args);
  if (!parsed.options) {
    std::fprintf(stderr, "hostsim: %s\n%s", win32::Narrow(parsed.error).c_str(),
                 win32::Narrow(hostsim::kUsage).c_str());
    return 2;
  }
  return hostsim::Run(std::move(*parsed.options));
}

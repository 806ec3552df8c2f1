#include "qvpm/sysinfo/processes.h"

#include <cstdlib>

#include "common/text/case.h"
#include "qvpm/u/quit.h"

namespace sysinfo {

bool ConfirmTerminate = true;

u::Error Process::exeWithContext(std::string& path, ProcessApi& api) const { return api.exePath(Pid, path); }

u::Error Process::Terminate(ProcessApi& api) const { return api.terminate(Pid); }

std::pair<std::vector<Process>, u::Error> getProcesses(ProcessApi& api) {
  std::vector<std::int32_t> pids;
  if (u::Error e = api.listPids(pids)) {
    return {{}, u::Error("could not get Processes " + e.text())};
  }
  std::vector<Process> processes;
  processes.reserve(pids.size());
  for (std::int32_t pid : pids) {
    processes.push_back(Process{pid});
  }
  return {processes, {}};
}

std::vector<Process> FindProcessByExePath(const std::string& path, ProcessApi& api) {
  auto [processes, error] = getProcesses(api);
  u::Check(error, "getProcesses failed");
  const std::string wanted = text::LowerCaseUtf8(path);
  std::vector<Process> found;
  for (const Process& p : processes) {
    std::string exe;
    if (p.exeWithContext(exe, api)) {
      continue;  // another user's, protected or vanished process
    }
    // Both paths are lower-cased, so a difference in case alone does not hide a process.
    if (text::LowerCaseUtf8(exe) == wanted) {
      found.push_back(p);
    }
  }
  return found;
}

bool FindAndTerminateByExe(const std::string& path, const std::string& appName, ProcessApi& api) {
  u::Debug("kill path:", path);
  const std::vector<Process> found = FindProcessByExePath(path, api);
  if (!found.empty() && ConfirmTerminate) {
    const std::string text = "В связи с обновлением, приложение (" + appName + ") будет закрыто. Продолжить?";
    if (!api.confirm("Varnix - Quenvale", text)) {
      u::Quit(1);
    }
  }
  bool terminated = false;
  for (const Process& p : found) {
    if (u::Error e = p.Terminate(api)) {
      u::Warn(e, "can't kill process " + path + " :");
      continue;
    }
    terminated = true;
    api.delay(500);
  }
  api.delay(500);
  if (!FindProcessByExePath(path, api).empty()) {
    u::Fatal("can't kill process: " + path);
  }
  u::Debug("kill ok");
  return terminated;
}

}  // namespace sysinfo

// Running processes found by the full path of their executable, and their termination.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "qvpm/u/errors.h"

namespace sysinfo {

// The system calls behind the process functions; tests pass a fake.
class ProcessApi {
 public:
  virtual ~ProcessApi() = default;
  // Identifiers of all running processes; error "EnumProcesses fail".
  virtual u::Error listPids(std::vector<std::int32_t>& pids) = 0;
  // Full path of a process's executable.
  virtual u::Error exePath(std::int32_t pid, std::string& path) = 0;
  virtual u::Error terminate(std::int32_t pid) = 0;
  // The OK/Cancel warning box; true for OK.
  virtual bool confirm(const std::string& caption, const std::string& text) = 0;
  virtual void delay(int milliseconds) = 0;
};

// The real system.
ProcessApi& SystemProcessApi();

// Closing programs asks the user first while this is true.
extern bool ConfirmTerminate;

struct Process {
  std::int32_t Pid = 0;

  u::Error exeWithContext(std::string& path, ProcessApi& api = SystemProcessApi()) const;
  u::Error Terminate(ProcessApi& api = SystemProcessApi()) const;
};

// One Process per running identifier; error "could not get Processes <reason>".
std::pair<std::vector<Process>, u::Error> getProcesses(ProcessApi& api = SystemProcessApi());

// Processes whose executable path equals `path` ignoring letter case (no other
// normalisation). Unreadable paths do not match. Ends the program through Check
// ("getProcesses failed") when the process list cannot be had.
std::vector<Process> FindProcessByExePath(const std::string& path, ProcessApi& api = SystemProcessApi());

// Closes every process running `path`, asking first while ConfirmTerminate is on
// (Cancel ends the program with exit code 1). Ends through Fatal
// "can't kill process: <path>" when one survives. True when this call ended one.
bool FindAndTerminateByExe(const std::string& path, const std::string& appName, ProcessApi& api = SystemProcessApi());

// Full path of the running program's own executable.
u::Error OwnExecutablePath(std::string& path);

}  // namespace sysinfo

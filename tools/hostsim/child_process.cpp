/*
 * Starts a command line as a child process, logs success or failure, and has a background thread
 * wait for its end and post kMsgChildExited with the exit code to a window, so StartChild itself
 * returns without waiting.
 */
#include "tools/hostsim/child_process.h"

#include <thread>

#include "tools/hostsim/message_record.h"

namespace hostsim {

namespace {

void WaitAndNotify(win32::UniqueHandle process, HWND notify) {
  WaitForSingleObject(process.get(), INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.get(), &code);
  PostMessageW(notify, kMsgChildExited, code, 0);
}

}  // namespace

bool StartChild(const std::wstring& commandLine, HWND notify, EventLog& log) {
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info = {};
  std::wstring mutableLine = commandLine;  // CreateProcessW may write into it
  auto record = tooljson::Object().text("command", win32::Narrow(commandLine));
  if (!CreateProcessW(nullptr, mutableLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info)) {
    const DWORD code = GetLastError();
    log.write("child_start", record.boolean("ok", false).text("error", win32::ErrorText(code)));
    return false;
  }
  CloseHandle(info.hThread);
  log.write("child_start", record.boolean("ok", true).unsignedNumber("pid", info.dwProcessId));
  // The thread takes over the process handle, which keeps the exit code readable after the child
  // ends. It is detached because destroying a thread object that is still joinable ends the
  // program.
  std::thread(WaitAndNotify, win32::UniqueHandle(info.hProcess), notify).detach();
  return true;
}

}  // namespace hostsim

#include "tools/hostsim/child_process.h"

#include <memory>

#include "common/win32/thread_start.h"
#include "tools/hostsim/message_record.h"

namespace hostsim {

namespace {

void WaitAndNotify(HANDLE process, HWND notify) {
  WaitForSingleObject(process, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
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
  // Without a thread the wait is not done in turn: this is the window's thread,
  // which must go on answering (the child may well send to it). The child's end
  // is then not told, and the log says so.
  auto process = std::make_shared<win32::UniqueHandle>(info.hProcess);
  win32::StartThread(
      {}, [process, notify] { WaitAndNotify(process->get(), notify); },
      [&log] { log.write("child_wait", tooljson::Object().boolean("ok", false)); });
  return true;
}

}  // namespace hostsim

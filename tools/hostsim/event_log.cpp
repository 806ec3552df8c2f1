/*
 * Turns events into single JSON lines for the log file and for standard output. Both writers build
 * a head object, join the event's own fields to it through Merge and flush at once.
 * EventLog::write does this under its mutex, so sequence numbers follow the order of the lines.
 */
#include "tools/hostsim/event_log.h"

#include <cstdio>

namespace hostsim {

namespace {

// Joins the fields of `body` after `head` (both are complete objects).
std::string Merge(const tooljson::Object& head, const tooljson::Object& body) {
  std::string line = head.str();
  const std::string rest = body.str();
  // An empty object is "{}", two characters, and adds nothing. Otherwise {"a":1} and {"b":2}
  // become {"a":1,"b":2}.
  if (rest.size() > 2) {
    line.pop_back();
    line += "," + rest.substr(1);
  }
  return line;
}

}  // namespace

bool EventLog::open(const std::wstring& path) {
  if (path.empty()) {
    return true;
  }
  // Append access alone makes each write land at the current end of the file.
  file_.reset(CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                          nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  return static_cast<bool>(file_);
}

void EventLog::write(std::string_view event, const tooljson::Object& body) {
  std::lock_guard lock(mutex_);
  if (!file_) {
    return;
  }
  tooljson::Object head;
  head.unsignedNumber("seq", ++seq_).unsignedNumber("t", GetTickCount64() - startTick_).text("event", event);
  const std::string line = Merge(head, body) + "\n";
  DWORD written = 0;
  WriteFile(file_.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  FlushFileBuffers(file_.get());
}

void PrintEvent(std::string_view event, const tooljson::Object& body) {
  tooljson::Object head;
  head.text("event", event);
  const std::string line = Merge(head, body) + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

}  // namespace hostsim

// hostsim's record: one JSON object per line, appended and flushed line by line so
// that a test can read the file while hostsim runs. Every line begins with
//   "seq": running number from 1, "t": milliseconds since hostsim started,
//   "event": what happened (see message_record.h and main.cpp for the events).
#pragma once
#include <windows.h>

#include <mutex>
#include <string>

#include "common/win32/wide.h"
#include "tools/hostsim/json_line.h"

namespace hostsim {

class EventLog {
 public:
  // An empty path gives a log that writes nothing. False when the file cannot be opened.
  bool open(const std::wstring& path);

  // Writes {"seq":..,"t":..,"event":event, ...fields of body} as one line.
  void write(std::string_view event, const tooljson::Object& body = {});

 private:
  std::mutex mutex_;
  win32::UniqueHandle file_;
  unsigned long long seq_ = 0;
  ULONGLONG startTick_ = GetTickCount64();
};

// The same prefix for lines on standard output ("event" first), flushed at once.
void PrintEvent(std::string_view event, const tooljson::Object& body = {});

}  // namespace hostsim

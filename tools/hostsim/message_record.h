// Which window messages hostsim records and what each record holds. A record is the
// event "message" with these fields:
//   "window": "main" | "dialog", "msg": number, "name": short name (below),
//   "wparam": unsigned number, "lparam": signed number,
//   "sent": true when another thread sent it and waits for the reply (false: posted
//           or sent by hostsim's own thread),
// and, by message:
//   copydata   "tag": dwData, "tag_text": dwData as two letters ("EM") or "",
//              "size": cbData, "hex": the cbData bytes in lower-case hex
//   windowposchanged "x","y","cx","cy","flags"
//   stylechanged "which": "style" | "exstyle", "old", "new"
//   move "x","y"   size "cx","cy"
//   keydown/keyup/syskeydown/syskeyup "vk"   char/syschar "char": the character (UTF-8)
//   registered "registered": the registered name
// Replies that hostsim gives are added by the window as "result".
#pragma once
#include <windows.h>

#include <optional>

#include "tools/hostsim/json_line.h"

namespace hostsim {

// Private messages of hostsim itself, never recorded.
inline constexpr UINT kMsgChildExited = WM_APP + 0x3F01;  // wparam: exit code
inline constexpr UINT kMsgStdinLine = WM_APP + 0x3F02;    // wparam: StdinCommand
inline constexpr UINT kMsgDestroy = WM_APP + 0x3F03;

// The record fields of a message that matters, or nothing for one that does not.
std::optional<tooljson::Object> DescribeMessage(const char* window, UINT msg, WPARAM wparam, LPARAM lparam);

}  // namespace hostsim

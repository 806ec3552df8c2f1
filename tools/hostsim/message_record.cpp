/*
 * Decides by message number whether a window message is recorded and builds its JSON fields.
 * DescribeMessage takes a name from NameOf, returns nothing if there is none, and otherwise writes
 * the common fields and lets AddDetails append those particular to the message. It has to be
 * called while the window procedure is handling the message, because InSendMessageEx reports on
 * the current one and the structures behind lparam need not outlive it.
 */
#include "tools/hostsim/message_record.h"

#include "common/win32/wide.h"
#include "host/host.h"

namespace hostsim {

namespace {

struct NamedMessage {
  UINT msg;
  const char* name;
};

constexpr NamedMessage kNamedMessages[] = {
    {WM_NULL, "null"},
    {WM_COPYDATA, "copydata"},
    {WM_KEYDOWN, "keydown"},
    {WM_KEYUP, "keyup"},
    {WM_CHAR, "char"},
    {WM_SYSKEYDOWN, "syskeydown"},
    {WM_SYSKEYUP, "syskeyup"},
    {WM_SYSCHAR, "syschar"},
    {WM_MOVE, "move"},
    {WM_SIZE, "size"},
    {WM_WINDOWPOSCHANGED, "windowposchanged"},
    {WM_STYLECHANGED, "stylechanged"},
    {WM_SHOWWINDOW, "showwindow"},
    {WM_CLOSE, "close"},
    {WM_SYSCOMMAND, "syscommand"},
    {WM_SETTEXT, "settext"},
    {host::kCommandMessage, "command"},
};

bool IsPrivate(UINT msg) { return msg == kMsgChildExited || msg == kMsgStdinLine || msg == kMsgDestroy; }

// Short name of a recorded message; null when the message is not recorded.
const char* NameOf(UINT msg) {
  // The table is searched before the ranges, so a message listed in it keeps its own name even if
  // its number lies in the WM_USER range.
  for (const NamedMessage& named : kNamedMessages) {
    if (named.msg == msg) {
      return named.name;
    }
  }
  // Must precede the range test: kMsgChildExited is 0x8000 + 0x3F01 = 0xBF01 and would otherwise
  // be recorded as "app".
  if (IsPrivate(msg)) {
    return nullptr;
  }
  if (msg >= WM_USER && msg < 0xC000) {
    return msg >= WM_APP ? "app" : "user";
  }
  // The range from which RegisterWindowMessage hands out numbers.
  if (msg >= 0xC000 && msg <= 0xFFFF) {
    return "registered";
  }
  return nullptr;
}

// Reads the low byte first: 0x4D45 gives 0x45 'E' and 0x4D 'M', so "EM". A value above 0xFFFF or a
// byte outside printable ASCII gives empty text.
std::string TagText(ULONG_PTR tag) {
  const char first = static_cast<char>(tag & 0xFF);
  const char second = static_cast<char>((tag >> 8) & 0xFF);
  const bool printable = tag <= 0xFFFF && first >= 0x20 && first < 0x7F && second >= 0x20 && second < 0x7F;
  return printable ? std::string{first, second} : std::string{};
}

void AddDetails(tooljson::Object& record, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_COPYDATA && lparam != 0) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
    record.unsignedNumber("tag", data->dwData)
        .text("tag_text", TagText(data->dwData))
        .unsignedNumber("size", data->cbData)
        .text("hex", data->lpData ? tooljson::Hex(data->lpData, data->cbData) : "");
  } else if (msg == WM_WINDOWPOSCHANGED && lparam != 0) {
    const auto* pos = reinterpret_cast<const WINDOWPOS*>(lparam);
    record.number("x", pos->x)
        .number("y", pos->y)
        .number("cx", pos->cx)
        .number("cy", pos->cy)
        .unsignedNumber("flags", pos->flags);
  } else if (msg == WM_STYLECHANGED && lparam != 0) {
    const auto* style = reinterpret_cast<const STYLESTRUCT*>(lparam);
    // GWL_EXSTYLE is negative (-20), so wparam is compared as a signed int.
    record.text("which", static_cast<int>(wparam) == GWL_EXSTYLE ? "exstyle" : "style")
        .unsignedNumber("old", style->styleOld)
        .unsignedNumber("new", style->styleNew);
  } else if (msg == WM_MOVE) {
    // Positions can be negative, for instance on a monitor left of the primary one, hence the
    // signed cast: 0xFFF6 becomes -10. The sizes below stay unsigned.
    record.number("x", static_cast<short>(LOWORD(lparam))).number("y", static_cast<short>(HIWORD(lparam)));
  } else if (msg == WM_SIZE) {
    record.number("cx", LOWORD(lparam)).number("cy", HIWORD(lparam));
  } else if (msg == WM_KEYDOWN || msg == WM_KEYUP || msg == WM_SYSKEYDOWN || msg == WM_SYSKEYUP) {
    record.unsignedNumber("vk", wparam);
  } else if (msg == WM_CHAR || msg == WM_SYSCHAR) {
    const wchar_t unit = static_cast<wchar_t>(wparam);
    record.text("char", win32::Narrow(std::wstring_view(&unit, 1)));
  } else if (msg >= 0xC000 && msg <= 0xFFFF) {
    wchar_t name[256] = {};
    // Registered messages and clipboard formats share one name table, so this call also finds a
    // message's name. On failure it returns 0 and the field is empty.
    const int n = GetClipboardFormatNameW(msg, name, 256);
    record.text("registered", win32::Narrow(std::wstring_view(name, n > 0 ? n : 0)));
  }
}

}  // namespace

std::optional<tooljson::Object> DescribeMessage(const char* window, UINT msg, WPARAM wparam, LPARAM lparam) {
  const char* name = NameOf(msg);
  if (name == nullptr) {
    return std::nullopt;
  }
  // The two flags tested below stand for SendMessage and SendMessageCallback from another thread;
  // SendNotifyMessage sets a different flag and counts as not sent.
  const DWORD how = InSendMessageEx(nullptr);
  tooljson::Object record;
  record.text("window", window)
      .unsignedNumber("msg", msg)
      .text("name", name)
      .unsignedNumber("wparam", wparam)
      .number("lparam", lparam)
      .boolean("sent", (how & ISMEX_SEND) != 0 || (how & ISMEX_CALLBACK) != 0);
  AddDetails(record, msg, wparam, lparam);
  return record;
}

}  // namespace hostsim

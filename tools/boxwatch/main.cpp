// boxwatch: waits for a message box or dialog of a process, prints what a person
// would see as one JSON object on standard output, and presses the button it is
// told to. See kUsage for the command line and PrintBox for the JSON fields.
//
// Exit codes: 0 the window was found (and the asked control pressed); 1 nothing
// appeared within the timeout; 2 bad command line; 3 the window was found but the
// control to press or set does not exist.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/win32/wide.h"
#include "tools/boxwatch/box_scan.h"
#include "tools/hostsim/json_line.h"

namespace boxwatch {

namespace {

constexpr wchar_t kUsage[] =
    L"usage: boxwatch (--pid N | --exe NAME) [--class CLASS|*] [--title TEXT] [--timeout MS]\n"
    L"                [--set ID=TEXT]... [--press LABEL | --press-id ID | --read]\n";

// The two press fields are optional so that an id of 0 differs from no request. With neither set,
// no control is pressed.
struct Options {
  ProcessFilter process;
  WindowFilter window;
  int timeoutMs = 10000;
  std::optional<std::wstring> pressLabel;
  std::optional<int> pressId;
  std::vector<std::pair<int, std::wstring>> texts;  // --set
};

// The pause between two looks, both while waiting for the window and while waiting for it to
// close.
constexpr int kPollMs = 50;

// Base 0 lets the prefix choose the number system: 0x10 is 16 and 010 is 8. The whole text must be
// a number, so an empty one or 12a gives nullopt.
std::optional<long long> Integer(const std::wstring& text) {
  wchar_t* end = nullptr;
  const long long value = std::wcstoll(text.c_str(), &end, 0);
  return (!text.empty() && *end == L'\0') ? std::optional(value) : std::nullopt;
}

// The value is parsed as a number up front. A numeric option with a bad value matches no branch
// and so ends in the final else, like an unknown option.
bool ApplyOption(Options& o, const std::wstring& name, const std::wstring& value) {
  const auto number = Integer(value);
  if (name == L"--pid" && number) {
    o.process.pid = static_cast<DWORD>(*number);
  } else if (name == L"--exe") {
    o.process.exeName = value;
  } else if (name == L"--class") {
    o.window.className = value;
  } else if (name == L"--title") {
    o.window.title = value;
  } else if (name == L"--timeout" && number && *number >= 0) {
    // Limited before the cast, because a value such as 3000000000 does not fit an int; it becomes
    // 2147483647.
    o.timeoutMs = static_cast<int>(std::min<long long>(*number, 0x7FFFFFFF));
  } else if (name == L"--press") {
    o.pressLabel = value;
  } else if (name == L"--press-id" && number) {
    o.pressId = static_cast<int>(*number);
  } else if (name == L"--set" && value.find(L'=') != std::wstring::npos) {
    const auto id = Integer(value.substr(0, value.find(L'=')));
    if (!id) {
      return false;
    }
    // The split is at the first equals sign, so 5=a=b puts a=b into control 5.
    o.texts.emplace_back(static_cast<int>(*id), value.substr(value.find(L'=') + 1));
  } else {
    return false;
  }
  return true;
}

std::optional<Options> ParseOptions(const std::vector<std::wstring>& args) {
  Options options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // The one option without a value. It changes nothing, since reading is what happens when no
    // press is asked for.
    if (args[i] == L"--read") {
      continue;
    }
    if (i + 1 >= args.size() || !ApplyOption(options, args[i], args[i + 1])) {
      return std::nullopt;
    }
    // Steps over the value just used, so a value that looks like an option, as in --title --read,
    // is not read as one.
    ++i;
  }
  // True when exactly one of the two is given: both sides are yes/no values, and they differ only
  // then. A pid of 0 counts as not given.
  const bool oneProcess = (options.process.pid != 0) != !options.process.exeName.empty();
  if (!oneProcess || (options.pressLabel && options.pressId)) {
    return std::nullopt;
  }
  return options;
}

// Looks before it checks the clock, so a timeout of 0 still gets one full look. The process list
// is built anew in each pass, which lets a program that starts during the wait be found. A null
// hwnd in the result means the time ran out.
Box WaitForBox(const Options& options) {
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(options.timeoutMs);
  for (;;) {
    Box box = FindBox(MatchingProcesses(options.process), options.window);
    if (box.hwnd != nullptr || GetTickCount64() >= deadline) {
      return box;
    }
    Sleep(kPollMs);
  }
}

// Builds the JSON from the snapshot. Hidden labels and buttons are left out of texts and buttons,
// since a person would not see them, but they do appear in controls with visible set to false.
tooljson::Object Describe(const Box& box) {
  std::vector<std::string> texts;
  std::vector<std::string> buttons;
  std::vector<tooljson::Object> controls;
  for (const Control& c : box.controls) {
    if (c.visible && c.isTextLabel()) {
      texts.push_back(win32::Narrow(c.text));
    }
    if (c.visible && c.isPushButton()) {
      buttons.push_back(win32::Narrow(c.text));
    }
    controls.push_back(tooljson::Object()
                           .number("id", c.id)
                           .text("class", win32::Narrow(c.className))
                           .text("text", win32::Narrow(c.text))
                           .boolean("visible", c.visible)
                           .boolean("enabled", c.enabled));
  }
  std::string text;
  for (const std::string& line : texts) {
    // isTextLabel admits no empty text, so an empty string here means the first line, which gets
    // no line break before it.
    text += (text.empty() ? "" : "\n") + line;
  }
  tooljson::Object object;
  object.boolean("found", true)
      .unsignedNumber("pid", box.pid)
      .unsignedNumber("hwnd", reinterpret_cast<UINT_PTR>(box.hwnd))
      .unsignedNumber("owner", reinterpret_cast<UINT_PTR>(GetWindow(box.hwnd, GW_OWNER)))
      .text("class", win32::Narrow(box.className))
      .text("caption", win32::Narrow(box.caption))
      .text("text", text)
      .texts("texts", texts)
      .texts("buttons", buttons)
      .array("controls", controls);
  return object;
}

// Gives the first match in window order. An id matches any control, even a hidden one, while a
// label must belong to a visible button. The pointer leads into box.controls and is valid only
// while that list is unchanged.
const Control* FindControl(const Box& box, const Options& options) {
  for (const Control& c : box.controls) {
    const bool byId = options.pressId && c.id == *options.pressId;
    const bool byLabel = options.pressLabel && c.visible && c.isButton() &&
                         NormalizeLabel(c.text) == NormalizeLabel(*options.pressLabel);
    if (byId || byLabel) {
      return &c;
    }
  }
  return nullptr;
}

// Push buttons answer through the dialog's WM_COMMAND (as a click would send it);
// other buttons (check boxes, radio buttons) get a click.
void Press(const Box& box, const Control& control) {
  if (control.isButton() && !control.isPushButton()) {
    PostMessageW(control.hwnd, BM_CLICK, 0, 0);
    return;
  }
  // The low word carries the control id and the high word the notification code. The message is
  // posted, not sent, so this program does not wait for a handler that may itself open another
  // box.
  PostMessageW(box.hwnd, WM_COMMAND, MAKEWPARAM(control.id, BN_CLICKED), reinterpret_cast<LPARAM>(control.hwnd));
}

// A window that is merely hidden counts as closed too. False means it was still showing when the
// time ran out.
bool WaitClosed(HWND window, int timeoutMs) {
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs);
  while (IsWindow(window) && IsWindowVisible(window)) {
    if (GetTickCount64() >= deadline) {
      return false;
    }
    Sleep(kPollMs);
  }
  return true;
}

// Fills edit fields, then presses; returns false when a control is missing.
bool Act(const Box& box, const Options& options, tooljson::Object& result) {
  // Fields are filled before the press because the press may close the dialog. A missing id stops
  // here: nothing is pressed, though earlier fields keep their new text.
  for (const auto& [id, text] : options.texts) {
    const HWND control = GetDlgItem(box.hwnd, id);
    if (control == nullptr) {
      result.text("error", "no control with id " + std::to_string(id));
      return false;
    }
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG, 2000,
                        &ignored);
  }
  if (!options.pressLabel && !options.pressId) {
    return true;
  }
  const Control* control = FindControl(box, options);
  if (control == nullptr) {
    result.text("error", "no such button");
    return false;
  }
  Press(box, *control);
  // The text and id come from the snapshot, so they can still be used when the window is gone.
  // WaitClosed gets the full timeout again, and a window that stays open shows only as closed
  // false; the return value is still true.
  result.text("pressed", win32::Narrow(control->text))
      .number("pressed_id", control->id)
      .boolean("closed", WaitClosed(box.hwnd, options.timeoutMs));
  return true;
}

int Run(const Options& options) {
  const Box box = WaitForBox(options);
  if (box.hwnd == nullptr) {
    std::printf("%s\n", tooljson::Object().boolean("found", false).text("error", "timeout").str().c_str());
    return 1;
  }
  // Described before Act changes anything, so the JSON shows the window as it was found. It is
  // printed even when Act fails, then with an error field added.
  tooljson::Object result = Describe(box);
  const bool ok = Act(box, options, result);
  std::printf("%s\n", result.str().c_str());
  return ok ? 0 : 3;
}

}  // namespace

}  // namespace boxwatch

int wmain(int argc, wchar_t** argv) {
  // Starts at argv + 1 to leave out the program name.
  const auto options = boxwatch::ParseOptions(std::vector<std::wstring>(argv + 1, argv + argc));
  if (!options) {
    std::fputs(win32::Narrow(boxwatch::kUsage).c_str(), stderr);
    return 2;
  }
  return boxwatch::Run(*options);
}

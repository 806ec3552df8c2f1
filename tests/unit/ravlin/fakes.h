// Fakes of the engine's platform seams: an in-memory profile, a window system
// that records what is sent, and a system with a clock that never sleeps.
#pragma once
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "ravlin/engine/platform.h"
#include "ravlin/engine/run_context.h"

namespace ravlin::testing {

// Keeps settings in a map, so that tests can both seed files and look at what the engine wrote.
class FakeProfile : public Profile {
 public:
  std::u16string read(std::u16string_view file, std::u16string_view section, std::u16string_view key,
                      std::u16string_view fallback, std::size_t maxChars) override;
  // The value is passed by pointer so that a call can carry no value at all, which an empty string
  // could not express.
  bool write(std::u16string_view file, std::u16string_view section, std::u16string_view key,
             const std::u16string* value) override;
  void set(std::u16string_view file, std::u16string_view section, std::u16string_view key, std::u16string_view value);
  // An empty optional means that the key is absent, which tests rely on to tell it from a key
  // saved with empty text.
  std::optional<std::u16string> get(std::u16string_view file, std::u16string_view section,
                                    std::u16string_view key) const;

  std::map<std::u16string, std::u16string> entries;  // "file|section|key" in lower case
  // Set to make writes fail; set_ini then returns 0.
  bool failWrites = false;
};

// One recorded message, with the delivery mode the engine chose. Tests read mode 0 as sent and
// waited for, and mode 1 as posted.
struct SentMessage {
  WindowHandle window;
  std::uint32_t message;
  MessageParam wparam, lparam;
  int mode;
};
struct SentCopyData {
  WindowHandle window;
  std::uintptr_t tag;
  // Raw bytes including zeros, so compare it with a string built with an explicit length.
  std::string block;
  int mode;
};
// Tests fill this by position, so the order of the fields is part of its use. Parent 0 marks a
// top-level window.
struct FakeWindow {
  WindowHandle handle;
  WindowHandle parent;
  std::u16string className, title;
  std::uint32_t process = 1;
  bool visible = true;
};

class FakeWindows : public WindowSystem {
 public:
  WindowHandle findTopLevel(std::u16string_view className) override;
  std::uint32_t productVersion(WindowHandle) override { return version; }
  std::int64_t sendMessage(WindowHandle window, std::uint32_t message, const MessageParam& wparam,
                           const MessageParam& lparam, int mode) override;
  std::int64_t sendCopyData(WindowHandle window, std::uintptr_t tag, const std::string& block, int mode) override;
  // Returns a fixed number that sleeping does not lower, so a nonzero value makes the wait at the
  // end of a run last until it gives up.
  int runningSends() override { return running; }
  // Every non-empty name gets the same number, so tests cannot tell two registered messages apart
  // by it.
  std::uint32_t registerMessage(std::u16string_view name) override { return name.empty() ? 0 : 0xC000; }
  std::vector<WindowHandle> children(WindowHandle parent) override;
  std::u16string className(WindowHandle window) override { return find(window).className; }
  std::u16string title(WindowHandle window) override { return find(window).title; }
  std::uint32_t processOf(WindowHandle window) override { return find(window).process; }
  bool isVisible(WindowHandle window) override { return find(window).visible; }
  bool show(WindowHandle window, int command) override;
  std::optional<WindowRect> rect(WindowHandle window) override;
  WindowRect screen() override { return {0, 0, 1280, 1024}; }
  bool place(WindowHandle window, const WindowRect& r, std::optional<bool> topmost) override;
  // Counts a redraw only for a nonzero handle, since && skips the increment for 0.
  bool redraw(WindowHandle window) override { return window != 0 && ++redraws > 0; }
  // One pair of style values serves all windows; the handle is ignored.
  std::int32_t style(WindowHandle, bool extended) override { return extended ? exStyle : mainStyle; }
  void setStyle(WindowHandle, bool extended, std::int32_t value) override { (extended ? exStyle : mainStyle) = value; }
  WindowHandle lastActivePopup(WindowHandle window) override { return window; }
  WindowHandle foreground() override;
  void setForeground(WindowHandle window) override { foregroundWindow = window; }
  std::int16_t keyScan(char16_t c) override;
  void key(const KeyEvent& event) override { keys.push_back(event); }

  const FakeWindow& find(WindowHandle handle) const;
  // Keys as text: "v65" down, "^v65" up, "u0061" / "^u0061" for Unicode.
  std::string keyText() const;

  std::vector<FakeWindow> windows;
  std::vector<SentMessage> messages;
  std::vector<SentCopyData> copies;
  std::vector<KeyEvent> keys;
  std::uint32_t version = 0;
  // The answer that tests expect back from a send that waits, such as vcm(519) giving 7. It
  // differs from 1, the result of a posted message.
  std::int64_t reply = 7;
  int running = 0;
  WindowRect hostRect{100, 50, 800, 600};
  // Empty until a caller asks for a topmost state, which separates "left alone" from "turned off".
  std::optional<bool> topmost;
  int redraws = 0;
  int shown = -1;
  std::int32_t mainStyle = 0x14CF0000, exStyle = 0;
  WindowHandle foregroundWindow = 0;
  int foregroundLostAfterKeys = -1;  // the target loses the foreground after this many events
};

// Stands in for the end of the process. The engine relies on exitNow not returning, so the fake
// has to leave by an exception, and the test reads the code from it.
struct ExitCalled : std::runtime_error {
  explicit ExitCalled(int c) : std::runtime_error("exit"), code(c) {}
  int code;
};

class FakeSystem : public System {
 public:
  // Time, clock and process number are constants, which lets tests compare whole log lines.
  std::uint32_t tickCount() override { return 123456; }
  // Records the request and returns at once, so tests can check both the number and the length of
  // the waits.
  void sleep(std::uint32_t ms) override { sleeps.push_back(ms); }
  LocalTime localTime() override { return {9, 5, 7}; }
  std::uint32_t processId() override { return 4242; }
  std::u16string expandEnvironment(std::u16string_view text) override;
  std::optional<std::u16string> specialFolder(int csidl) override;
  void appendLog(std::u16string_view path, std::string_view bom, std::string_view bytes) override;
  bool errorBox(std::u16string_view text) override;
  void usageBox(std::u16string_view text) override { usage = std::u16string(text); }
  [[noreturn]] void exitNow(int code) override { throw ExitCalled(code); }
  std::string toAnsi(std::u16string_view text) override;

  std::map<std::u16string, std::u16string> environment;
  std::map<int, std::u16string> folders;
  std::map<std::u16string, std::string> files;
  std::vector<std::u16string> boxes;
  std::vector<std::uint32_t> sleeps;
  std::u16string usage;
  // False answers an error box with Cancel and the run goes on; true answers OK, which ends it
  // through exitNow.
  bool answerOk = false;
};

// A run context over the three fakes, settings files "own.ini" and "core.ini",
// error boxes answered with Cancel.
struct Harness {
  Harness();
  FakeProfile profile;
  FakeWindows windows;
  FakeSystem system;
  // Declared after the fakes, so it is built after them and destroyed before them.
  RunContext ctx;

  // Puts a definition in the core file by default; core = false chooses the program's own file,
  // which wins when both have the name.
  void define(std::u16string_view section, std::u16string_view name, std::u16string_view text, bool core = true);
  // Runs a function text typed as on the command line (prepared first).
  std::int32_t runText(std::u16string_view text);
  std::int32_t eval(std::u16string_view expression);
  // The error reports so far as "message|context|text".
  std::vector<std::u16string> errors() const;
  std::string logText() const;  // the log file decoded to UTF-8, without its mark
};

std::string U8(std::u16string_view text);

}  // namespace ravlin::testing

#include "tools/hostsim/stdin_control.h"

#include <string>

#include "common/win32/thread_start.h"
#include "common/win32/wide.h"
#include "tools/hostsim/message_record.h"

namespace hostsim {

namespace {

void Post(HWND window, StdinCommand command) { PostMessageW(window, kMsgStdinLine, static_cast<WPARAM>(command), 0); }

void ReadCommands(HWND window) {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  std::string line;
  char ch = 0;
  DWORD got = 0;
  while (ReadFile(input, &ch, 1, &got, nullptr) && got == 1) {
    if (ch != '\n') {
      // Bytes past 64 are dropped, which leaves at most 58 for a font family after "fonts ".
      if (ch != '\r' && line.size() < 64) {
        line += ch;
      }
      continue;
    }
    if (line == "unload") {
      Post(window, StdinCommand::Unload);
    } else if (line.rfind("fonts ", 0) == 0) {
      auto* family = new std::wstring(win32::Widen(line.substr(6)));
      PostMessageW(window, kMsgStdinLine, static_cast<WPARAM>(StdinCommand::Fonts), reinterpret_cast<LPARAM>(family));
    } else if (line == "close") {
      Post(window, StdinCommand::Close);
      return;
    }
    line.clear();
  }
  // End of input or a failed read lands here; a last line without "\n" is not carried out.
  Post(window, StdinCommand::Close);
}

}  // namespace

// Without a thread the commands are not read in turn: the window's thread would
// wait on the input until it ends, never showing the window nor answering it.
// The host closes instead, as when the input ends.
void StartStdinControl(HWND window) {
  win32::StartThread(
      {}, [window] { ReadCommands(window); }, [window] { Post(window, StdinCommand::Close); });
}

}  // namespace hostsim

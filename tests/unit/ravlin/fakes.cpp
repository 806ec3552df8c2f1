/*
 * Implements settings files, windows and system calls in memory, so the engine can run without
 * touching the machine. Answers come from fields that a test fills in, while sends, sleeps and
 * boxes are recorded for it to inspect. Harness hands the three objects to a RunContext; its
 * methods prepare a text and run it, or turn the recorded boxes and log bytes into strings that
 * are easy to compare.
 */
#include "fakes.h"

#include <algorithm>
#include <cstdio>

#include "common/text/case.h"
#include "common/text/utf.h"
#include "ravlin/engine/language.h"
#include "ravlin/engine/text_prep.h"

namespace ravlin::testing {
namespace {

// Lower-casing the joined key makes file, section and key names match without regard to case, as
// in Windows INI files.
std::u16string EntryKey(std::u16string_view file, std::u16string_view section, std::u16string_view key) {
  std::u16string k(file);
  k.append(u"|").append(section).append(u"|").append(key);
  return text::LowerCase(k);
}

}  // namespace

std::string U8(std::u16string_view text) { return text::Utf16ToUtf8(text); }

std::u16string FakeProfile::read(std::u16string_view file, std::u16string_view section, std::u16string_view key,
                                 std::u16string_view fallback, std::size_t maxChars) {
  auto it = entries.find(EntryKey(file, section, key));
  // An entry that is present but empty yields the empty string, not the fallback. The length limit
  // cuts the fallback too.
  std::u16string value = it == entries.end() ? std::u16string(fallback) : it->second;
  return value.substr(0, maxChars);
}

bool FakeProfile::write(std::u16string_view file, std::u16string_view section, std::u16string_view key,
                        const std::u16string* value) {
  if (failWrites) return false;
  // A null value deletes the key; a pointer to an empty string stores an empty entry.
  if (value) {
    entries[EntryKey(file, section, key)] = *value;
  } else {
    entries.erase(EntryKey(file, section, key));
  }
  return true;
}

void FakeProfile::set(std::u16string_view file, std::u16string_view section, std::u16string_view key,
                      std::u16string_view value) {
  entries[EntryKey(file, section, key)] = std::u16string(value);
}

std::optional<std::u16string> FakeProfile::get(std::u16string_view file, std::u16string_view section,
                                               std::u16string_view key) const {
  auto it = entries.find(EntryKey(file, section, key));
  if (it == entries.end()) return std::nullopt;
  return it->second;
}

WindowHandle FakeWindows::findTopLevel(std::u16string_view className) {
  for (const FakeWindow& w : windows) {
    // The first match in list order wins; a child window of the same class is passed over.
    if (w.parent == 0 && w.className == className) return w.handle;
  }
  return 0;
}

std::int64_t FakeWindows::sendMessage(WindowHandle window, std::uint32_t message, const MessageParam& wparam,
                                      const MessageParam& lparam, int mode) {
  // Recorded before the window test, so a send to window 0 shows up as well.
  messages.push_back({window, message, wparam, lparam, mode});
  if (window == 0) return 0;
  return mode == 0 ? reply : 1;
}

std::int64_t FakeWindows::sendCopyData(WindowHandle window, std::uintptr_t tag, const std::string& block, int mode) {
  copies.push_back({window, tag, block, mode});
  if (window == 0) return 0;
  return mode == 0 ? reply : 1;
}

std::vector<WindowHandle> FakeWindows::children(WindowHandle parent) {
  std::vector<WindowHandle> out;
  for (const FakeWindow& w : windows) {
    if (w.parent == parent) out.push_back(w.handle);
  }
  return out;
}

bool FakeWindows::show(WindowHandle window, int command) {
  shown = command;
  return window != 0;
}

std::optional<WindowRect> FakeWindows::rect(WindowHandle window) {
  if (window == 0) return std::nullopt;
  // One rectangle serves whatever window is asked for; place replaces it, so a later call sees the
  // move.
  return hostRect;
}

bool FakeWindows::place(WindowHandle window, const WindowRect& r, std::optional<bool> top) {
  if (window == 0) return false;
  hostRect = r;
  if (top) topmost = top;
  return true;
}

WindowHandle FakeWindows::foreground() {
  // With the limit at 3, two recorded events still give foregroundWindow and the third makes the
  // result 0. A negative limit turns this off, and the cast keeps the comparison signed.
  if (foregroundLostAfterKeys >= 0 && static_cast<int>(keys.size()) >= foregroundLostAfterKeys) return 0;
  return foregroundWindow;
}

std::int16_t FakeWindows::keyScan(char16_t c) {
  // The result has the shape of VkKeyScan: key code in the low byte, Shift as 0x100. So b gives
  // 0x42 and B gives 0x142; -1 means that no key types the character.
  if (c >= u'a' && c <= u'z') return static_cast<std::int16_t>(c - u'a' + 'A');
  if (c >= u'A' && c <= u'Z') return static_cast<std::int16_t>(0x100 | c);
  if (c >= u'0' && c <= u'9') return static_cast<std::int16_t>(c);
  if (c == u' ') return 32;
  if (c == u'+') return 0x1BB;  // Shift and the "=" key
  return -1;
}

const FakeWindow& FakeWindows::find(WindowHandle handle) const {
  // Static, because a reference to it is returned. An unknown handle thus has empty texts, but
  // process 1 and visible true from the defaults of FakeWindow.
  static const FakeWindow kNone{};
  auto it = std::find_if(windows.begin(), windows.end(), [&](const FakeWindow& w) { return w.handle == handle; });
  return it == windows.end() ? kNone : *it;
}

std::string FakeWindows::keyText() const {
  std::string out;
  for (const KeyEvent& e : keys) {
    char item[32];
    if (e.isUnicode) {
      std::snprintf(item, sizeof item, "%su%04x ", e.up ? "^" : "", static_cast<unsigned>(e.unicode));
    } else {
      std::snprintf(item, sizeof item, "%sv%d%s ", e.up ? "^" : "", e.virtualKey, e.extended ? "x" : "");
    }
    out += item;
  }
  if (!out.empty()) out.pop_back();
  return out;
}

std::u16string FakeSystem::expandEnvironment(std::u16string_view text) {
  std::u16string out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t open = text.find(u'%', pos);
    std::size_t close = open == std::u16string_view::npos ? open : text.find(u'%', open + 1);
    // Without a complete pair of % signs the rest is copied unchanged.
    if (close == std::u16string_view::npos) break;
    auto it = environment.find(std::u16string(text.substr(open + 1, close - open - 1)));
    out.append(text.substr(pos, open - pos));
    if (it != environment.end()) {
      out += it->second;
      pos = close + 1;
    } else {
      // An unknown name keeps its text, but its closing % is not consumed and may open the next
      // name: with just B set, %A%B% gives %A followed by the value of B.
      out.append(text.substr(open, close - open));
      pos = close;
    }
  }
  out.append(text.substr(std::min(pos, text.size())));
  return out;
}

std::optional<std::u16string> FakeSystem::specialFolder(int csidl) {
  auto it = folders.find(csidl);
  if (it == folders.end()) return std::nullopt;
  return it->second;
}

void FakeSystem::appendLog(std::u16string_view path, std::string_view bom, std::string_view bytes) {
  std::string& file = files[std::u16string(path)];
  // The mark is written when the file is new or still empty, so later appends do not repeat it.
  if (file.empty()) file = bom;
  file += bytes;
}

bool FakeSystem::errorBox(std::u16string_view text) {
  boxes.emplace_back(text);
  return answerOk;
}

std::string FakeSystem::toAnsi(std::u16string_view text) {
  std::string out;
  // Code units below 256 become one byte and the others '?', so results do not depend on a system
  // code page.
  for (char16_t c : text) out += c < 256 ? static_cast<char>(c) : '?';
  return out;
}

Harness::Harness() : ctx(Platform{profile, windows, system}) {
  ctx.ownSettings = u"own.ini";
  ctx.coreSettings = u"core.ini";
  ctx.hostMainFile = u"C:\\vx\\vxmain.ini";
  ctx.logFile = u"log";
}

void Harness::define(std::u16string_view section, std::u16string_view name, std::u16string_view text, bool core) {
  profile.set(core ? u"core.ini" : u"own.ini", section, name, text);
}

std::int32_t Harness::runText(std::u16string_view text) { return RunFunctionText(ctx, PrepareText(text, true)); }

std::int32_t Harness::eval(std::u16string_view expression) {
  return EvaluateExpression(ctx, PrepareText(expression, true));
}

std::vector<std::u16string> Harness::errors() const {
  std::vector<std::u16string> out;
  for (const std::u16string& box : system.boxes) {
    // A box holds a seven-character prefix, the message, a blank line, the context, a colon with a
    // newline, the text and the closing question. Searching for the question from the end keeps a
    // text with blank lines whole. The report for 1/0 becomes Wrong expression|Expression|1/0.
    std::size_t a = box.find(u"\n\n");
    std::size_t b = box.find(u":\n", a);
    std::size_t c = box.rfind(u"\n\nTerminate process?");
    out.push_back(box.substr(7, a - 7) + u"|" + box.substr(a + 2, b - a - 2) + u"|" + box.substr(b + 2, c - b - 2));
  }
  return out;
}

std::string Harness::logText() const {
  auto it = system.files.find(u"log");
  if (it == system.files.end()) return {};
  return U8(text::DecodeUtf16Bytes(it->second));
}

}  // namespace ravlin::testing

// send: keystrokes with modifiers, groups, braced keys and Unicode characters.
#include <algorithm>
#include <array>
#include <string>

#include "ravlin/engine/arguments.h"
#include "ravlin/engine/function_table.h"
#include "ravlin/engine/language.h"
#include "ravlin/engine/text_prep.h"

namespace ravlin {
namespace {

// Lies above the modifier bits 1, 2 and 4, so one integer can hold the pressed modifiers and the
// Unicode mode together.
constexpr int kUnicodeBit = 256;
// A braced key repeats at most this often; a larger count is cut to it.
constexpr std::int64_t kMaxRepeat = 10000;

struct Modifier {
  char16_t character;
  int bit;
  std::uint16_t virtualKey;
};
// In release order.
constexpr std::array<Modifier, 3> kModifiers{{{u'+', 4, 16}, {u'^', 2, 17}, {u'%', 1, 18}}};

struct NamedKey {
  std::u16string_view name;
  std::uint16_t virtualKey;
};
constexpr std::array<NamedKey, 39> kKeyTable{{
    {u"BACKSPACE", 8},  {u"BKSP", 8},       {u"BS", 8},           {u"BREAK", 19},    {u"CAPSLOCK", 20}, {u"DEL", 46},
    {u"DELETE", 46},    {u"DOWN", 40},      {u"END", 35},         {u"ENTER", 13},    {u"ESC", 27},      {u"HOME", 36},
    {u"INS", 45},       {u"INSERT", 45},    {u"LEFT", 37},        {u"NUMLOCK", 144}, {u"PGDN", 34},     {u"PGUP", 33},
    {u"PRTSC", 42},     {u"RIGHT", 39},     {u"SCROLLLOCK", 145}, {u"TAB", 9},       {u"UP", 38},       {u"F1", 112},
    {u"F2", 113},       {u"F3", 114},       {u"F4", 115},         {u"F5", 116},      {u"F6", 117},      {u"F7", 118},
    {u"F8", 119},       {u"F9", 120},       {u"F10", 121},        {u"F11", 122},     {u"F12", 123},     {u"ADD", 107},
    {u"SUBTRACT", 109}, {u"MULTIPLY", 106}, {u"DIVIDE", 111},
}};

// Page, End, Home, arrow, Insert and Delete keys share their codes with the numeric keypad; the
// extended flag tells them apart.
bool IsExtended(std::uint16_t vk) { return (vk >= 33 && vk <= 40) || vk == 45 || vk == 46; }

// Digits after an optional minus sign; no digits give 0.
std::int64_t LeadingNumber(std::u16string_view text) {
  std::size_t pos = 0;
  bool negative = !text.empty() && text[0] == u'-';
  if (negative) ++pos;
  std::int64_t value = 0;
  for (; pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9'; ++pos) {
    // The cap keeps a long run of digits from overflowing: the next step is at most about ten
    // times the cap, well within 64 bits.
    value = std::min<std::int64_t>(value * 10 + (text[pos] - u'0'), 1'000'000'000'000);
  }
  return negative ? -value : value;
}

// Works through the key text for one send. `held_` records which modifiers are down, and
// `stack_[top_]` which of them the current group keeps down between keys; release() brings the
// first back to the second.
class KeySender {
 public:
  KeySender(WindowSystem& windows, WindowHandle target, bool watch, bool literal)
      : windows_(windows), target_(target), watch_(watch), literal_(literal) {}

  std::int32_t run(std::u16string_view keys);

 private:
  // When watching, a target of 0 counts as lost focus, so run() stops before the first key.
  bool targetHasFocus() { return !watch_ || (target_ != 0 && windows_.foreground() == target_); }
  void event(std::uint16_t vk, bool up) { windows_.key({vk, 0, false, IsExtended(vk), up}); }
  void press(std::uint16_t vk) {
    event(vk, false);
    event(vk, true);
  }
  void pressUnicode(char16_t c) {
    windows_.key({0, c, true, false, false});
    windows_.key({0, c, true, false, true});
  }
  void modifierDown(const Modifier& m) {
    // A modifier already down gets no second press, which keeps each press paired with the single
    // key-up from release().
    if ((held_ & m.bit) == 0) {
      event(m.virtualKey, false);
      held_ |= m.bit;
    }
  }
  void release();
  void ordinary(char16_t c);
  std::size_t braced(std::u16string_view keys, std::size_t open);

  WindowSystem& windows_;
  WindowHandle target_;
  bool watch_;
  bool literal_;
  int held_ = 0;
  // Slot 0 stays 0, as the outermost level keeps nothing held; groups use slots 1 to 15.
  std::array<int, 16> stack_{};
  std::size_t top_ = 0;
};

// Lifts what is held but not kept by the group. In "+(ab)c", "(" saves Shift in slot 1, so it
// stays down through a and b; ")" returns to slot 0 and lifts it before c.
void KeySender::release() {
  int keep = stack_[top_];
  for (const Modifier& m : kModifiers) {
    if ((held_ & m.bit) != 0 && (keep & m.bit) == 0) {
      event(m.virtualKey, true);
      held_ &= ~m.bit;
    }
  }
  // The Unicode mode has no key of its own, so it ends without an event.
  if ((keep & kUnicodeBit) == 0) held_ &= ~kUnicodeBit;
}

void KeySender::ordinary(char16_t c) {
  std::int16_t scan = windows_.keyScan(c);
  // Characters with no key on the layout, and those under "~", go out as Unicode events. A space
  // under "~" is still a real key press if the layout has one.
  if (scan == -1 || ((held_ & kUnicodeBit) != 0 && c != u' ')) {
    pressUnicode(c);
    return;
  }
  // Bit 0x100 means the character needs Shift. Pressing it through modifierDown lets the release()
  // after the key lift it, unless the group holds it.
  if ((scan & 0x100) != 0) modifierDown(kModifiers[0]);
  press(static_cast<std::uint16_t>(scan & 0xFF));
}

// Returns the index of the last character the braced key used.
std::size_t KeySender::braced(std::u16string_view keys, std::size_t open) {
  std::size_t start = open + 1;
  std::size_t end = start;
  if (end < keys.size() && keys[end] == u'}') ++end;
  while (end < keys.size() && keys[end] != u' ' && keys[end] != u'}') ++end;
  if (end == start) return open;  // "{" with no name sends nothing
  std::u16string name(keys.substr(start, std::min<std::size_t>(end - start, 63)));
  std::u16string upper = name;
  for (char16_t& c : upper) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  }
  std::int64_t count = 1;
  std::size_t last = end < keys.size() ? end : keys.size() - 1;
  if (end < keys.size() && keys[end] == u' ') {
    count = std::min(LeadingNumber(keys.substr(end + 1)), kMaxRepeat);
    std::size_t close = keys.find(u'}', end);
    last = close == std::u16string_view::npos ? keys.size() - 1 : close;
  }
  for (std::int64_t i = 0; i < count; ++i) {
    if (upper == u"DQ") {
      pressUnicode(u'"');
    } else if (upper.starts_with(u"VK_")) {
      press(static_cast<std::uint16_t>(LeadingNumber(std::u16string_view(upper).substr(3))));
    } else if (auto it =
                   std::find_if(kKeyTable.begin(), kKeyTable.end(), [&](const NamedKey& k) { return k.name == upper; });
               it != kKeyTable.end()) {
      press(it->virtualKey);
    } else {
      ordinary(name[0]);
    }
  }
  return last;
}

std::int32_t KeySender::run(std::u16string_view keys) {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (!targetHasFocus()) {
      stack_[top_] = 0;
      release();
      return -1;
    }
    char16_t c = keys[i];
    if (literal_) {
      pressUnicode(c);
      continue;
    }
    auto modifier =
        std::find_if(kModifiers.begin(), kModifiers.end(), [c](const Modifier& m) { return m.character == c; });
    if (modifier != kModifiers.end()) {
      modifierDown(*modifier);
    } else if (c == u'~') {
      held_ |= kUnicodeBit;
    } else if (c == u'(') {
      if (top_ < 15) stack_[++top_] = held_;
    } else if (c == u')') {
      if (top_ > 0) --top_;
      release();
    } else {
      if (c == u'{') {
        i = braced(keys, i);
      } else {
        ordinary(c);
      }
      release();
    }
  }
  stack_[top_] = 0;
  release();
  return 0;
}

// Compares the raw text, so an expression that merely evaluates to 0 is not caught here and
// remains a watched target.
bool IsNoTarget(std::u16string_view rest) { return rest == u"0" || rest.starts_with(u"0,"); }

}  // namespace

std::int32_t FnSend(RunContext& ctx, std::u16string_view raw) {
  bool literal = !raw.empty() && raw.front() == u'@';
  if (literal) raw.remove_prefix(1);
  FirstAndRest parts = SplitFirst(raw);
  std::u16string keys = StringArgument(ctx, parts.first).text.value_or(u"");
  WindowSystem& windows = ctx.platform.windows;
  WindowHandle target = 0;
  bool watch = true;
  if (!parts.rest) {
    target = ctx.hostWindow != 0 ? windows.lastActivePopup(ctx.hostWindow) : 0;
  } else if (IsNoTarget(*parts.rest)) {
    watch = false;
  } else {
    target = HandleFromNumber(NumberArgument(ctx, SplitFirst(*parts.rest).first));
  }
  if (target != 0) windows.setForeground(target);
  return KeySender(windows, target, watch, literal).run(keys);
}

}  // namespace ravlin

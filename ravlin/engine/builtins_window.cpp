// Window functions: host commands, copy-data requests, messages, window search,
// showing, moving, redrawing and window styles.
#include <string>

#include "common/text/utf.h"
#include "host/host.h"
#include "ravlin/engine/arguments.h"
#include "ravlin/engine/function_table.h"
#include "ravlin/engine/language.h"
#include "ravlin/engine/text_prep.h"
#include "ravlin/engine/window_search.h"

namespace ravlin {
namespace {

// Hosts at or above this version get the name in FnVem as UTF-8 behind a byte-order mark, others
// as ANSI. Without a host window StartUp stores version 0, which means ANSI.
constexpr std::uint32_t kUtf8HostVersion = 0x08050002;
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

WindowSystem& Windows(RunContext& ctx) { return ctx.platform.windows; }

// Pads the block with zero bytes up to the declared size; a longer block is not cut. Mode 0 passes
// 0 to the send, any other mode passes -1.
std::int32_t SendCopy(RunContext& ctx, std::uintptr_t tag, std::string block, std::size_t declared, int mode) {
  if (block.size() < declared) block.resize(declared, '\0');  // the spare rest of the declared size
  return static_cast<std::int32_t>(Windows(ctx).sendCopyData(ctx.hostWindow, tag, block, mode == 0 ? 0 : -1));
}

int ModeOfRest(RunContext& ctx, const std::optional<std::u16string_view>& rest) {
  return rest ? NumberArgument(ctx, SplitFirst(*rest).first) : 0;
}

std::u16string UpperAscii(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  }
  return out;
}

// Reads four slots from index first on, without a range check: message, wParam, lParam and mode.
// The caller must ask ParseSlots for first + 4 slots.
std::int32_t SendBySlots(RunContext& ctx, WindowHandle window, const std::vector<ArgSlot>& slots, std::size_t first) {
  auto message = static_cast<std::uint32_t>(SlotNumber(ctx, slots[first]));
  MessageParam wparam = SlotStringOrNumber(ctx, slots[first + 1]);
  MessageParam lparam = SlotStringOrNumber(ctx, slots[first + 2]);
  int mode = SlotNumber(ctx, slots[first + 3]);
  return static_cast<std::int32_t>(Windows(ctx).sendMessage(window, message, wparam, lparam, mode));
}

}  // namespace

std::int32_t FnVcm(RunContext& ctx, std::u16string_view raw) {
  if (raw.empty()) return 0;
  std::vector<ArgSlot> slots = ParseSlots(ctx, raw, 2);
  MessageParam command = SlotStringOrNumber(ctx, slots[0]);
  int mode = SlotNumber(ctx, slots[1]);
  return static_cast<std::int32_t>(
      Windows(ctx).sendMessage(ctx.hostWindow, host::kCommandMessage, command, MessageParam{}, mode));
}

std::int32_t FnVem(RunContext& ctx, std::u16string_view raw) {
  FirstAndRest parts = SplitFirst(raw);
  std::u16string name = StringArgument(ctx, parts.first).text.value_or(u"");
  int mode = ModeOfRest(ctx, parts.rest);
  std::string utf8 = text::Utf16ToUtf8(name);
  // The 4 extra bytes leave room for the 3-byte mark. A 4-letter ASCII name declares 4 + 1 + 4 =
  // 9; with the mark the block takes 3 + 4 + 1 = 8 and gets one zero byte of padding.
  std::size_t declared = utf8.size() + 1 + 4;
  std::string block;
  if (ctx.hostVersion >= kUtf8HostVersion) {
    block = std::string(kUtf8Bom) + utf8;
  } else {
    block = ctx.platform.system.toAnsi(name);
  }
  block += '\0';
  return SendCopy(ctx, host::kCopyDataCommand, std::move(block), declared, mode);
}

// Packs path 1, a carriage return, path 2, a zero byte, the flags and a zero byte into one block.
// An empty path loses its mark but keeps its separator, so path 2 still follows the carriage
// return.
std::int32_t FnVcd(RunContext& ctx, std::u16string_view raw) {
  FirstAndRest first = SplitFirst(raw);
  FirstAndRest second = SplitFirst(first.rest.value_or(u""));
  FirstAndRest third = SplitFirst(second.rest.value_or(u""));
  std::string path1 = text::Utf16ToUtf8(StringArgument(ctx, first.first).text.value_or(u""));
  std::string path2 = text::Utf16ToUtf8(StringArgument(ctx, second.first).text.value_or(u""));
  std::u16string flags = UpperAscii(UnquoteField(third.first).substr(0, 8));
  int mode = ModeOfRest(ctx, third.rest);
  // The 16 bytes cover what the block holds beyond the paths and their two separators: two 3-byte
  // marks, up to 8 flag bytes and the last zero, 15 in all.
  std::size_t declared = path1.size() + 1 + path2.size() + 1 + 16;
  std::string block;
  if (!path1.empty()) block.append(kUtf8Bom).append(path1);
  block += '\r';
  if (!path2.empty()) block.append(kUtf8Bom).append(path2);
  block += '\0';
  // Cut again after conversion, because 8 UTF-16 units can become more than 8 bytes in a
  // multi-byte ANSI code page.
  block += ctx.platform.system.toAnsi(flags).substr(0, 8);
  block += '\0';
  return SendCopy(ctx, host::kCopyDataChangeDir, std::move(block), declared, mode);
}

std::int32_t FnMsg(RunContext& ctx, std::u16string_view raw) {
  if (raw.empty()) return 0;
  return SendBySlots(ctx, ctx.hostWindow, ParseSlots(ctx, raw, 4), 0);
}

std::int32_t FnSendmsg(RunContext& ctx, std::u16string_view raw) {
  if (raw.empty()) return 0;
  std::vector<ArgSlot> slots = ParseSlots(ctx, raw, 5);
  return SendBySlots(ctx, HandleFromNumber(SlotNumber(ctx, slots[0])), slots, 1);
}

// The raw text is passed on as the message name; it is not split at commas, unquoted or evaluated
// here.
std::int32_t FnRegmsg(RunContext& ctx, std::u16string_view raw) {
  return static_cast<std::int32_t>(Windows(ctx).registerMessage(raw));
}

std::int32_t FnFindwnd(RunContext& ctx, std::u16string_view raw) {
  if (raw.empty()) return 0;
  std::vector<ArgSlot> slots = ParseSlots(ctx, raw, 5);
  WindowQuery query;
  // Class and title stay optional, so an omitted argument remains distinct from an empty string.
  query.className = slots[0].text;
  query.title = slots[1].text;
  query.parent = HandleFromNumber(SlotNumber(ctx, slots[2]));
  query.index = SlotNumber(ctx, slots[3]);
  query.flags = SlotNumber(ctx, slots[4]);
  return NumberFromHandle(FindWindowIn(Windows(ctx), ctx.hostWindow, query));
}

std::int32_t FnShow(RunContext& ctx, std::u16string_view raw) {
  int command = NumberArgument(ctx, SplitFirst(raw).first);
  return Windows(ctx).show(ctx.hostWindow, command) ? 1 : 0;
}

// Each of the first four arguments is an expression where "#" is the current value and "@" the
// screen size on that axis. With x at 100 on a 1920-wide screen, "#+10" gives 110 and "@/2" gives
// 960. Empty or missing arguments keep the current value. A failing expression returns 0 before
// the window is touched.
std::int32_t FnMove(RunContext& ctx, std::u16string_view raw) {
  WindowSystem& windows = Windows(ctx);
  WindowRect current = windows.rect(ctx.hostWindow).value_or(WindowRect{});
  WindowRect screen = windows.screen();
  std::vector<std::u16string_view> args = SplitArguments(raw);
  // These point into current, which the loop leaves alone, so "#" reads the value from before the
  // call.
  std::int32_t* fields[4] = {&current.x, &current.y, &current.width, &current.height};
  const std::int32_t screenSizes[4] = {screen.width, screen.height, screen.width, screen.height};
  WindowRect target = current;
  std::int32_t* targetFields[4] = {&target.x, &target.y, &target.width, &target.height};
  for (std::size_t i = 0; i < 4; ++i) {
    if (i >= args.size() || args[i].empty()) continue;
    NamedValues names{{u'#', fields[i]}, {u'@', &screenSizes[i]}};
    std::optional<std::int32_t> value = TryEvaluate(ctx, args[i], &names);
    if (!value) return 0;
    *targetFields[i] = *value;
  }
  std::optional<bool> topmost;
  if (args.size() > 4 && !args[4].empty()) {
    std::optional<std::int32_t> value = TryEvaluate(ctx, args[4]);
    if (!value) return 0;
    topmost = *value != 0;
  }
  return windows.place(ctx.hostWindow, target, topmost) ? 1 : 0;
}

std::int32_t FnRedraw(RunContext& ctx, std::u16string_view) { return Windows(ctx).redraw(ctx.hostWindow) ? 1 : 0; }

namespace {

struct StyleSlots {
  std::vector<ArgSlot> slots;
  std::int32_t current[2];
};

// Both styles are read before FnSetStyle writes either, so "#" in the second slot is not affected
// by the first write.
StyleSlots ReadStyles(RunContext& ctx, std::u16string_view raw) {
  return {ParseSlots(ctx, raw, 2),
          {Windows(ctx).style(ctx.hostWindow, false), Windows(ctx).style(ctx.hostWindow, true)}};
}

}  // namespace

std::int32_t FnStyle(RunContext& ctx, std::u16string_view raw) {
  if (raw.empty()) return 0;
  StyleSlots styles = ReadStyles(ctx, raw);
  std::int32_t result = 1;
  for (int i = 0; i < 2; ++i) {
    const ArgSlot& slot = styles.slots[i];
    if (!slot.text) continue;
    NamedValues names{{u'#', &styles.current[i]}};
    std::int32_t value = SlotNumber(ctx, slot, &names);
    // With "#" the slot is a test, without it a value to match. For a current style of 12, "#&4"
    // gives 4 and holds, while plain "4" fails because 4 is not 12.
    bool holds = HasHashBeforeComma(*slot.text) ? value != 0 : value == styles.current[i];
    if (!holds) result = 0;
  }
  return result;
}

std::int32_t FnSetStyle(RunContext& ctx, std::u16string_view raw) {
  if (raw.empty()) return 0;
  StyleSlots styles = ReadStyles(ctx, raw);
  for (int i = 0; i < 2; ++i) {
    const ArgSlot& slot = styles.slots[i];
    if (!slot.text) continue;
    NamedValues names{{u'#', &styles.current[i]}};
    Windows(ctx).setStyle(ctx.hostWindow, i == 1, SlotNumber(ctx, slot, &names));
  }
  return 1;
}

}  // namespace ravlin

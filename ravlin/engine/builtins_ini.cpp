// ini, set_ini, vxini, set_vxini: test and write keys of INI files, as text or
// as numbers with the current value bound to "#".
#include "common/text/case.h"
#include "ravlin/engine/arguments.h"
#include "ravlin/engine/function_table.h"
#include "ravlin/engine/ini_paths.h"
#include "ravlin/engine/language.h"

namespace ravlin {
namespace {

constexpr std::int32_t kResolveSection = 1;
constexpr std::int32_t kCaseSensitive = 0x8000;

struct IniArgs {
  std::optional<std::u16string> file;
  std::u16string section, key;
  ArgSlot value, fallback;
  std::int32_t options = kResolveSection;
};

// The host functions lack the file argument; the rest sit one slot earlier.
// vxini without bit 0 of the options uses the host main file itself.
IniArgs ParseIniArgs(RunContext& ctx, std::u16string_view raw, bool hostFile) {
  std::size_t first = hostFile ? 0 : 1;
  std::vector<ArgSlot> slots = ParseSlots(ctx, raw, first + 5);
  IniArgs args;
  args.section = slots[first].text.value_or(u"");
  args.key = slots[first + 1].text.value_or(u"");
  args.value = slots[first + 2];
  args.fallback = slots[first + 3];
  if (slots[first + 4].text) args.options = SlotNumber(ctx, slots[first + 4]) & 0xFFFFFF;
  if (!hostFile) {
    args.file = ExpandPath(ctx, slots[0].text.value_or(u""));
  } else if ((args.options & kResolveSection) != 0) {
    args.file = ResolveHostSectionFile(ctx, args.section);
  } else {
    args.file = ctx.hostMainFile;
  }
  return args;
}

bool SameValue(std::u16string_view a, std::u16string_view b, bool caseSensitive) {
  return caseSensitive ? a == b : text::LowerCase(a) == text::LowerCase(b);
}

// A host INI name that is empty or still holds a "%...%" reference (VARNIX_INI
// unset leaves "%VARNIX_INI%") names no file: the profile calls would take it
// as a file in the Windows folder. Reading it gives the defaults, as a missing
// file does; nothing is written to it.
bool UsableHostFile(std::u16string_view file) {
  std::size_t percent = file.find(u'%');
  bool reference = percent != std::u16string_view::npos && file.find(u'%', percent + 1) != std::u16string_view::npos;
  return !file.empty() && !reference;
}

std::int32_t RunIni(RunContext& ctx, std::u16string_view raw, bool hostFile, bool write) {
  if (raw.empty()) return 0;
  IniArgs args = ParseIniArgs(ctx, raw, hostFile);
  // An empty or oversized file name would send the profile calls elsewhere.
  if (!args.file || (!hostFile && args.file->empty())) return 0;
  const bool usable = !hostFile || UsableHostFile(*args.file);
  Profile& profile = ctx.platform.profile;
  bool stringMode = !args.value.text || args.value.quoted;
  std::u16string fallback = args.fallback.text.value_or(stringMode ? u"" : u"0");
  if (write && !usable) return 0;
  if (stringMode && write) {
    const std::u16string* value = args.value.text ? &*args.value.text : nullptr;
    return profile.write(*args.file, args.section, args.key, value) ? 1 : 0;
  }
  std::u16string current =
      usable ? profile.read(*args.file, args.section, args.key, fallback, kIniValueChars) : fallback;
  if (current.empty()) current = fallback;
  if (stringMode) {
    return SameValue(current, args.value.text.value_or(u""), (args.options & kCaseSensitive) != 0) ? 1 : 0;
  }
  std::int32_t old = EvaluateExpression(ctx, SplitFirst(current).first);
  NamedValues names{{u'#', &old}};
  std::int32_t value = SlotNumber(ctx, args.value, &names);
  if (write) {
    std::u16string text = DecimalText(value);
    return profile.write(*args.file, args.section, args.key, &text) ? 1 : 0;
  }
  return HasHashBeforeComma(*args.value.text) ? value : (value == old ? 1 : 0);
}

}  // namespace

std::int32_t FnIni(RunContext& ctx, std::u16string_view raw) { return RunIni(ctx, raw, false, false); }
std::int32_t FnSetIni(RunContext& ctx, std::u16string_view raw) { return RunIni(ctx, raw, false, true); }
std::int32_t FnVxini(RunContext& ctx, std::u16string_view raw) { return RunIni(ctx, raw, true, false); }
std::int32_t FnSetVxini(RunContext& ctx, std::u16string_view raw) { return RunIni(ctx, raw, true, true); }

}  // namespace ravlin

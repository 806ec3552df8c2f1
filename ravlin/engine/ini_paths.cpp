#include "ravlin/engine/ini_paths.h"

#include <array>

#include "common/text/case.h"
#include "host/host.h"

namespace ravlin {
namespace {

struct SpecialFolder {
  std::u16string_view name;
  int csidl;
};
// Matched case-sensitively, and without the "%$" and "%" around them.
constexpr std::array<SpecialFolder, 3> kFolders{{{u"PERSONAL", 5}, {u"APPDATA", 26}, {u"LOCAL_APPDATA", 28}}};

// Sections that stay in the host main file unless redirected.
constexpr std::array<std::u16string_view, 12> kMainFileSections{
    {u"configuration", u"layout", u"packer", u"confirmation", u"extensions", u"associations", u"shortcuts",
     u"shortcutswin", u"packerplugins", u"filesystemplugins", u"listerplugins", u"contentplugins"}};

// One character of the buffer is left for the terminating null.
constexpr std::size_t kMaxPath = kPathChars - 1;

std::optional<std::u16string> Fit(std::u16string path) {
  if (path.size() > kMaxPath) return std::nullopt;
  return path;
}

std::u16string_view UserFileOrMain(const RunContext& ctx) {
  return ctx.alternateUserFile.empty() ? ctx.hostMainFile : ctx.alternateUserFile;
}

bool IsMainFileSection(std::u16string_view section) {
  // Only the section is lowered, so entries in the list must be written in lower case.
  std::u16string lower = text::LowerCase(section);
  for (std::u16string_view name : kMainFileSections) {
    if (lower == name) return true;
  }
  return false;
}

// `value` must not be empty, as its first character is read unchecked. With the main file
// "C:\dir\main.ini", "\x.ini" gets "C:" and "x.ini" gets "C:\dir\". The test sees the value before
// expansion, so one that starts with a percent sign gets no prefix.
std::u16string PrefixFor(const RunContext& ctx, std::u16string_view value) {
  const std::u16string& main = ctx.hostMainFile;
  if (value[0] == u'%' || (value.size() > 1 && value[1] == u':') || value.starts_with(u"\\\\")) {
    return {};
  }
  if (value[0] == u'\\') {
    return main.substr(0, 2);
  }
  std::size_t slash = main.rfind(u'\\');
  return slash == std::u16string::npos ? std::u16string() : main.substr(0, slash + 1);
}

}  // namespace

std::optional<std::u16string> ExpandPath(RunContext& ctx, std::u16string_view text) {
  System& system = ctx.platform.system;
  std::u16string prefix;
  std::u16string_view rest = text;
  if (text.starts_with(u"%$")) {
    std::size_t close = text.find(u'%', 2);
    std::u16string_view name =
        text.substr(2, close == std::u16string_view::npos ? std::u16string_view::npos : close - 2);
    for (const SpecialFolder& folder : kFolders) {
      if (folder.name != name) continue;
      if (std::optional<std::u16string> path = system.specialFolder(folder.csidl)) {
        prefix = *path;
        rest = close == std::u16string_view::npos ? std::u16string_view() : text.substr(close + 1);
      }
      break;
    }
  }
  if (prefix.size() > kMaxPath || rest.size() > 32767) return std::nullopt;
  return Fit(prefix + system.expandEnvironment(rest));
}

std::optional<std::u16string> ResolveHostSectionFile(RunContext& ctx, std::u16string_view section) {
  std::u16string value =
      ctx.platform.profile.read(ctx.hostMainFile, section, ToU16(host::kKeyRedirectSection), u"", kIniValueChars);
  if (value == u"0") return ctx.hostMainFile;
  if (value == u"1") return std::u16string(UserFileOrMain(ctx));
  if (value.empty()) {
    return IsMainFileSection(section) ? ctx.hostMainFile : std::u16string(UserFileOrMain(ctx));
  }
  std::optional<std::u16string> expanded = ExpandPath(ctx, value);
  if (!expanded) return std::nullopt;
  // Measured again, because the prefix can push a path that ExpandPath accepted over the limit.
  return Fit(PrefixFor(ctx, value) + *expanded);
}

}  // namespace ravlin

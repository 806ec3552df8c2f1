#include "pickora/registration.h"

#include <algorithm>

#include "common/text/case.h"
#include "pickora/config_file.h"

namespace pickora {

std::optional<std::vector<std::u16string>> SplitKeys(std::u16string_view keys) {
  if (keys.starts_with(u',')) {
    return std::nullopt;
  }
  std::vector<std::u16string> result;
  std::size_t start = 0;
  for (;;) {
    std::size_t comma = keys.find(u',', start);
    // `txt,,md` gives three keys, the middle one empty; an empty list gives one empty key.
    result.emplace_back(keys.substr(start, comma == std::u16string_view::npos ? comma : comma - start));
    if (comma == std::u16string_view::npos) {
      return result;
    }
    start = comma + 1;
  }
}

void RegisterProgram(ChooserConfig& config, const std::vector<std::u16string>& keys, const std::u16string& path,
                     const DescribeFile& describe) {
  // The description is read only for a program that is not known yet; as its name it
  // is cut to what the configuration file can store.
  int found = FindProgram(config, path);
  std::size_t program = found >= 0 ? static_cast<std::size_t>(found)
                                   : FindOrAddProgram(config, path, CutToStoredText(describe(path).value_or(u"")));
  const auto p = static_cast<std::uint16_t>(program);
  for (const std::u16string& rawKey : keys) {
    std::u16string key = text::LowerCase(rawKey);
    if (SameText(key, u"text")) {
      key = kTextFileKey;
    }
    TypeEntry& type = config.types[FindOrAddType(config, key)];
    if (std::find(type.programs.begin(), type.programs.end(), p) != type.programs.end()) {
      continue;
    }
    bool wasEmpty = type.programs.empty();
    type.programs.push_back(p);
    if (!wasEmpty) {
      type.defaultProgram = kNoDefault;
    } else {
      type.defaultProgram = type.defaultProgram == p ? kNoDefault : p;
    }
  }
}

bool UnregisterProgram(ChooserConfig& config, const std::u16string& path) {
  int program = FindProgram(config, path);
  if (program < 0) {
    return false;
  }
  std::erase_if(config.types,
                [program](const TypeEntry& type) { return type.programs.size() == 1 && type.programs[0] == program; });
  RemoveProgram(config, static_cast<std::size_t>(program));
  return true;
}

}  // namespace pickora

/*
 * Edits the lists of programs and file types in place; the functions keep no state of their own.
 * Types refer to programs by position, so adding appends at the end, which leaves existing
 * references valid, and RemoveProgram has to renumber them. The default is a program index too,
 * not a row, so reordering a type's list does not affect it.
 */
#include "pickora/config.h"

#include <algorithm>

#include "common/text/case.h"

namespace pickora {

bool SameText(std::u16string_view a, std::u16string_view b) { return text::EqualNoCase(a, b); }

// In the Windows program lstrcmpiW, the system's order.
bool TextLess(std::u16string_view a, std::u16string_view b) { return text::CompareNoCase(a, b) < 0; }

int FindType(const ChooserConfig& config, std::u16string_view key) {
  for (std::size_t i = 0; i < config.types.size(); ++i) {
    if (SameText(config.types[i].key, key)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

std::size_t FindOrAddType(ChooserConfig& config, std::u16string_view key) {
  int found = FindType(config, key);
  if (found >= 0) {
    return static_cast<std::size_t>(found);
  }
  // The key is stored as given; lower-casing it is up to the caller.
  config.types.push_back(TypeEntry{std::u16string(key), kNoDefault, {}});
  return config.types.size() - 1;
}

int FindProgram(const ChooserConfig& config, std::u16string_view path) {
  for (std::size_t i = 0; i < config.programs.size(); ++i) {
    if (SameText(config.programs[i].path, path)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// `name` is used only for a new entry; a program already known keeps its label.
std::size_t FindOrAddProgram(ChooserConfig& config, std::u16string_view path, std::u16string_view name) {
  int found = FindProgram(config, path);
  if (found >= 0) {
    return static_cast<std::size_t>(found);
  }
  config.programs.push_back(ProgramEntry{std::u16string(path), std::u16string(name)});
  return config.programs.size() - 1;
}

// Takes a signed index so that kNoDefault can be passed straight in and is refused.
bool IsProgram(const ChooserConfig& config, std::int64_t index) {
  return index >= 0 && static_cast<std::uint64_t>(index) < config.programs.size();
}

// Removing program 1 turns a list of 0, 1, 3 with default 3 into 0, 2 with default 2. An index
// past the end changes nothing.
void RemoveProgram(ChooserConfig& config, std::size_t index) {
  if (index >= config.programs.size()) {
    return;
  }
  config.programs.erase(config.programs.begin() + static_cast<std::ptrdiff_t>(index));
  const auto removed = static_cast<std::int64_t>(index);
  for (TypeEntry& type : config.types) {
    // Must come before the renumbering: otherwise index 2, lowered to 1, would be erased as the
    // removed program.
    std::erase(type.programs, static_cast<std::uint16_t>(index));
    for (std::uint16_t& program : type.programs) {
      if (program > removed) {
        --program;
      }
    }
    if (type.defaultProgram == removed) {
      type.defaultProgram = kNoDefault;
    } else if (type.defaultProgram > removed) {
      --type.defaultProgram;
    }
  }
}

// Later types move down one place, so a type index held elsewhere may need adjusting.
void RemoveType(ChooserConfig& config, std::size_t index) {
  if (index < config.types.size()) {
    config.types.erase(config.types.begin() + static_cast<std::ptrdiff_t>(index));
  }
}

// The search keeps each program at most once in a list. The row returned is the existing one or
// the new last one.
std::size_t Link(TypeEntry& type, std::uint16_t program) {
  auto found = std::find(type.programs.begin(), type.programs.end(), program);
  if (found != type.programs.end()) {
    return static_cast<std::size_t>(found - type.programs.begin());
  }
  type.programs.push_back(program);
  return type.programs.size() - 1;
}

void Unlink(TypeEntry& type, std::size_t row) {
  if (row < type.programs.size()) {
    type.programs.erase(type.programs.begin() + static_cast<std::ptrdiff_t>(row));
  }
}

bool MoveUp(TypeEntry& type, std::size_t row) {
  // Testing for row 0 first also keeps `row - 1` from wrapping around.
  if (row == 0 || row >= type.programs.size()) {
    return false;
  }
  std::swap(type.programs[row], type.programs[row - 1]);
  return true;
}

bool MoveDown(TypeEntry& type, std::size_t row) {
  // Covers the last row, rows past it and an empty list, where `size() - 1` would wrap around.
  if (row + 1 >= type.programs.size()) {
    return false;
  }
  std::swap(type.programs[row], type.programs[row + 1]);
  return true;
}

void ToggleDefault(TypeEntry& type, std::size_t row) {
  if (row >= type.programs.size()) {
    return;
  }
  // Translates the row into a program index: in a list of 4, 2, row 1 makes program 2 the default,
  // and a second call sets kNoDefault. The signed type leaves room for that -1.
  std::int32_t program = type.programs[row];
  type.defaultProgram = type.defaultProgram == program ? kNoDefault : program;
}

// Types with equal keys keep their order. Positions change, so a caller that remembers a type must
// find it again by key.
void SortTypes(ChooserConfig& config) {
  std::stable_sort(config.types.begin(), config.types.end(),
                   [](const TypeEntry& a, const TypeEntry& b) { return TextLess(a.key, b.key); });
}

}  // namespace pickora

// The chooser's configuration: known programs and file types, linked by 16-bit indexes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace pickora {

inline constexpr std::int32_t kNoDefault = -1;
inline constexpr char16_t kTextFileKey[] = u"(text file)";
inline constexpr char16_t kNoExtensionKey[] = u"(no ext)";

struct ProgramEntry {
  std::u16string path;  // absolute, or relative to the chooser's own folder
  std::u16string name;  // the label; empty when the program has none
};

struct TypeEntry {
  std::u16string key;  // lower-case extension or a special key
  std::int32_t defaultProgram = kNoDefault;
  std::vector<std::uint16_t> programs;  // menu order; each index once
};

struct ChooserConfig {
  std::vector<ProgramEntry> programs;
  std::vector<TypeEntry> types;
};

// Case-insensitive equality and order of keys and paths.
bool SameText(std::u16string_view a, std::u16string_view b);
bool TextLess(std::u16string_view a, std::u16string_view b);

// Index of the first type whose key equals `key` case-insensitively, or -1.
int FindType(const ChooserConfig& config, std::u16string_view key);
// FindType, else a new type (no default, empty list) appended.
std::size_t FindOrAddType(ChooserConfig& config, std::u16string_view key);

// Index of the first program whose path equals `path` case-insensitively, or -1.
int FindProgram(const ChooserConfig& config, std::u16string_view path);
// FindProgram, else a new program appended with that path and name.
std::size_t FindOrAddProgram(ChooserConfig& config, std::u16string_view path, std::u16string_view name);

// True when `index` names an existing program.
bool IsProgram(const ChooserConfig& config, std::int64_t index);

// Removes the program and renumbers every list and default that refers past it;
// defaults that named it become kNoDefault.
void RemoveProgram(ChooserConfig& config, std::size_t index);
// Removes the type; the programs stay.
void RemoveType(ChooserConfig& config, std::size_t index);

// Row of the program in the type's list, appending it when absent.
std::size_t Link(TypeEntry& type, std::uint16_t program);
// Takes the row out of the list; the default stays as it is.
void Unlink(TypeEntry& type, std::size_t row);
// Swaps the row with its neighbour; false (nothing done) at the edge or out of range.
bool MoveUp(TypeEntry& type, std::size_t row);
bool MoveDown(TypeEntry& type, std::size_t row);
// The program at the row becomes the default, or, when it already is, the type has none.
void ToggleDefault(TypeEntry& type, std::size_t row);

// Orders the types by key, case-insensitively.
void SortTypes(ChooserConfig& config);

}  // namespace pickora

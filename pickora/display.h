// Texts the chooser shows for programs, and the command numbers of its menu.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "pickora/config.h"
#include "pickora/registration.h"

namespace pickora {

// Display buffers: a formatted menu or list line, and a plain name in the dialog's lists.
inline constexpr std::size_t kMaxLineChars = 511;
inline constexpr std::size_t kMaxPlainNameChars = 255;

// The text cut to at most `maxChars` units, never in the middle of a surrogate pair.
std::u16string CutText(std::u16string_view text, std::size_t maxChars);

// The label of a program without a name: its description, else its file title; cut to
// what the configuration file can store, since it becomes the program's name.
std::u16string ComputedLabel(const std::u16string& path, const DescribeFile& describe);
// The program's name; without one the computed label, which is stored as its name.
std::u16string DisplayLabel(ProgramEntry& program, const DescribeFile& describe);

// The Error box's text for a name, path or key that the configuration file cannot store.
std::u16string TooLongMessage(std::u16string_view text);

// A row of the associated programs list: the plain name, or "name      (Default)".
std::u16string AssociationRow(const ProgramEntry& program, bool isDefault);
// A row of the all programs list: "name    |    path".
std::u16string ProgramRow(const ProgramEntry& program);

// Menu: entry i has command i + 10 and "..." command 110. Entries from the 101st on skip
// 110 (command i + 11) so that no program entry is ever hidden behind "...".
inline constexpr unsigned kFirstProgramCommand = 10;
inline constexpr unsigned kConfigureCommand = 110;

struct MenuChoice {
  enum class Kind { None, Program, Configure } kind = Kind::None;
  std::size_t row = 0;  // the row of the type's list, for Kind::Program
};

unsigned MenuCommandOfRow(std::size_t row);
// The choice a command number stands for; 0 (dismissed) and unknown numbers are None.
MenuChoice MenuChoiceOfCommand(unsigned command, std::size_t rowCount);

}  // namespace pickora

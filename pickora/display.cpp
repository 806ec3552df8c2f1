/*
 * Builds the texts of the menu and of the dialog's lists, and translates between menu rows and
 * command numbers. List rows pass through CutText to fit the display limits, while a label that
 * becomes a program's name is cut by CutToStoredText to fit the file. MenuCommandOfRow and
 * MenuChoiceOfCommand are inverses and must change together.
 */
#include "pickora/display.h"

#include "pickora/config_file.h"
#include "pickora/file_type.h"

namespace pickora {

std::u16string CutText(std::u16string_view text, std::size_t maxChars) {
  if (text.size() <= maxChars) {
    return std::u16string(text);
  }
  std::size_t end = maxChars;
  if (end > 0 && text[end - 1] >= 0xD800 && text[end - 1] <= 0xDBFF) {
    --end;  // keep a surrogate pair whole
  }
  return std::u16string(text.substr(0, end));
}

std::u16string ComputedLabel(const std::u16string& path, const DescribeFile& describe) {
  auto description = describe(path);
  return CutToStoredText(description && !description->empty() ? *description : FileTitle(path));
}

std::u16string DisplayLabel(ProgramEntry& program, const DescribeFile& describe) {
  // The label is written back into the entry, so a later call finds the name and need not describe
  // the file again.
  if (program.name.empty()) {
    program.name = ComputedLabel(program.path, describe);
  }
  return program.name;
}

std::u16string TooLongMessage(std::u16string_view text) {
  return u"A name or path is longer than 511 bytes and cannot be saved:\n" + CutText(text, 200);
}

std::u16string AssociationRow(const ProgramEntry& program, bool isDefault) {
  if (!isDefault) {
    return CutText(program.name, kMaxPlainNameChars);
  }
  return CutText(program.name + u"      (Default)", kMaxLineChars);
}

std::u16string ProgramRow(const ProgramEntry& program) {
  return CutText(program.name + u"    |    " + program.path, kMaxLineChars);
}

unsigned MenuCommandOfRow(std::size_t row) {
  unsigned command = kFirstProgramCommand + static_cast<unsigned>(row);
  // Row 99 gets 109; row 100 would get 110, so it moves up to 111, as do all later rows by one.
  return command >= kConfigureCommand ? command + 1 : command;
}

MenuChoice MenuChoiceOfCommand(unsigned command, std::size_t rowCount) {
  if (command == kConfigureCommand) {
    return {MenuChoice::Kind::Configure, 0};
  }
  if (command < kFirstProgramCommand) {
    return {};
  }
  // Undoes that shift: 111 - 10 - 1 is row 100 again.
  std::size_t row = command - kFirstProgramCommand - (command > kConfigureCommand ? 1 : 0);
  if (row >= rowCount) {
    return {};
  }
  return {MenuChoice::Kind::Program, row};
}

}  // namespace pickora

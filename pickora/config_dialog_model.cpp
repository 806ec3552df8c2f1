#include "pickora/config_dialog_model.h"

#include "common/text/case.h"
#include "pickora/display.h"

namespace pickora {

bool ConfigDialogModel::validType() const {
  return selection_.type >= 0 && static_cast<std::size_t>(selection_.type) < config_.types.size();
}

bool ConfigDialogModel::validAssociation() const {
  return validType() && selection_.association >= 0 &&
         static_cast<std::size_t>(selection_.association) < type().programs.size();
}

bool ConfigDialogModel::validProgram() const { return IsProgram(config_, selection_.program); }

void ConfigDialogModel::open() {
  std::u16string selectedKey = validType() ? type().key : u"";
  bool hadType = validType();
  SortTypes(config_);
  if (hadType) {
    // Equal keys keep their order in the sort, so the first match is the same type.
    selection_.type = FindType(config_, selectedKey);
  }
}

std::vector<std::u16string> ConfigDialogModel::typeRows() const {
  std::vector<std::u16string> rows;
  for (const TypeEntry& t : config_.types) {
    rows.push_back(CutText(t.key, kMaxLineChars));
  }
  return rows;
}

std::vector<std::u16string> ConfigDialogModel::associationRows() const {
  std::vector<std::u16string> rows;
  if (!validType()) {
    return rows;
  }
  for (std::uint16_t program : type().programs) {
    rows.push_back(AssociationRow(config_.programs[program], type().defaultProgram == program));
  }
  return rows;
}

std::vector<std::u16string> ConfigDialogModel::programRows() const {
  std::vector<std::u16string> rows;
  for (const ProgramEntry& program : config_.programs) {
    rows.push_back(ProgramRow(program));
  }
  return rows;
}

unsigned ConfigDialogModel::selectType(int row) {
  selection_.type = row;
  selection_.association = -1;
  return kRefillAssociations;
}

unsigned ConfigDialogModel::selectAssociation(int row) {
  selection_.association = row;
  if (!validAssociation()) {
    return kRefillNone;
  }
  selection_.program = type().programs[static_cast<std::size_t>(row)];
  return kRefillPrograms;
}

unsigned ConfigDialogModel::selectProgram(int row) {
  selection_.program = row;
  return kRefillNone;
}

// After its removal the row of the removed type shows the next type (or the last one),
// so that a second "-" goes on removing what the user sees selected.
unsigned ConfigDialogModel::removeType() {
  if (!validType()) {
    return kRefillNone;
  }
  RemoveType(config_, static_cast<std::size_t>(selection_.type));
  if (static_cast<std::size_t>(selection_.type) >= config_.types.size()) {
    selection_.type = static_cast<int>(config_.types.size()) - 1;
  }
  selection_.association = -1;
  return kRefillTypes | kRefillAssociations;
}

// The rows below move up: nothing stays selected, so that no press acts unseen.
unsigned ConfigDialogModel::unlinkAssociation() {
  if (!validAssociation()) {
    return kRefillNone;
  }
  Unlink(type(), static_cast<std::size_t>(selection_.association));
  selection_.association = -1;
  return kRefillAssociations;
}

unsigned ConfigDialogModel::moveAssociationUp() {
  if (!validAssociation() || !MoveUp(type(), static_cast<std::size_t>(selection_.association))) {
    return kRefillNone;
  }
  --selection_.association;
  return kRefillAssociations;
}

unsigned ConfigDialogModel::moveAssociationDown() {
  if (!validAssociation() || !MoveDown(type(), static_cast<std::size_t>(selection_.association))) {
    return kRefillNone;
  }
  ++selection_.association;
  return kRefillAssociations;
}

unsigned ConfigDialogModel::removeProgram() {
  if (!validProgram()) {
    return kRefillNone;
  }
  RemoveProgram(config_, static_cast<std::size_t>(selection_.program));
  selection_.program = -1;
  selection_.association = -1;
  return kRefillAssociations | kRefillPrograms;
}

unsigned ConfigDialogModel::linkProgram() {
  // Lists hold 16-bit indexes: a program past them cannot be linked.
  if (!validType() || !validProgram() || selection_.program > 0xFFFF) {
    return kRefillNone;
  }
  selection_.association = static_cast<int>(Link(type(), static_cast<std::uint16_t>(selection_.program)));
  return kRefillAssociations;
}

unsigned ConfigDialogModel::toggleDefault() {
  if (!validAssociation()) {
    return kRefillNone;
  }
  ToggleDefault(type(), static_cast<std::size_t>(selection_.association));
  return kRefillAssociations;
}

unsigned ConfigDialogModel::typesAdded() {
  open();
  return kRefillTypes;
}

unsigned ConfigDialogModel::programsChanged() { return kRefillPrograms | kRefillAssociations; }

bool CommitAddItem(ChooserConfig& config, AddItemMode mode, std::size_t program, const std::u16string& name,
                   const std::u16string& path) {
  switch (mode) {
    case AddItemMode::NewType:
      if (name.empty()) {
        return false;
      }
      FindOrAddType(config, text::LowerCase(name));
      return true;
    case AddItemMode::NewProgram:
      if (name.empty() || path.empty()) {
        return false;
      }
      config.programs.push_back(ProgramEntry{path, name});
      return true;
    case AddItemMode::EditProgram:
      if (name.empty() || program >= config.programs.size()) {
        return false;
      }
      config.programs[program].name = name;
      if (path.empty()) {
        return false;
      }
      config.programs[program].path = path;
      return true;
  }
  return false;
}

}  // namespace pickora

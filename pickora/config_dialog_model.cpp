#include "pickora/config_dialog_model.h"

#include "common/text/case.h"
#include "pickora/config_file.h"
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

// The commands of the Configuration dialog. Three steps also clear a selection that no
// longer names what the user sees: choosing another type clears the selected
// association (its row belonged to the old type's list), unlinking clears it (the rows
// below move up into its place), and removing a program clears the selected program and
// association (the indexes after it are renumbered). Buttons that need the selection
// then do nothing until the user picks again, so no press acts on a row it did not mean.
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

namespace {

AddItemOutcome StayOpen() { return {}; }

// The texts that would be stored, each checked against the file format.
AddItemOutcome Refuse(std::initializer_list<const std::u16string*> texts) {
  for (const std::u16string* t : texts) {
    if (!FitsStoredText(*t)) {
      return {false, TooLongMessage(*t)};
    }
  }
  return {true, u""};
}

}  // namespace

AddItemOutcome CommitAddItem(ChooserConfig& config, AddItemMode mode, std::size_t program, const std::u16string& name,
                             const std::u16string& path) {
  switch (mode) {
    case AddItemMode::NewType: {
      if (name.empty()) {
        return StayOpen();
      }
      // Lower-casing may change the length of the UTF-8 form: the key itself is checked.
      const std::u16string key = text::LowerCase(name);
      AddItemOutcome outcome = Refuse({&key});
      if (outcome.close) {
        FindOrAddType(config, key);
      }
      return outcome;
    }
    case AddItemMode::NewProgram: {
      if (name.empty() || path.empty()) {
        return StayOpen();
      }
      AddItemOutcome outcome = Refuse({&name, &path});
      if (outcome.close) {
        config.programs.push_back(ProgramEntry{path, name});
      }
      return outcome;
    }
    case AddItemMode::EditProgram: {
      if (name.empty() || program >= config.programs.size()) {
        return StayOpen();
      }
      AddItemOutcome outcome = path.empty() ? Refuse({&name}) : Refuse({&name, &path});
      if (!outcome.error.empty()) {
        return outcome;
      }
      config.programs[program].name = name;
      if (path.empty()) {
        return StayOpen();
      }
      config.programs[program].path = path;
      return outcome;
    }
  }
  return StayOpen();
}

}  // namespace pickora

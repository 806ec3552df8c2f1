// What the Configuration and Add Item dialogs do to the configuration: every command
// acts at once on the configuration and the run's selection; the Win32 dialogs only
// forward control events here and show the rows and selections it reports.
#pragma once
#include <string>
#include <vector>

#include "pickora/chooser.h"
#include "pickora/config.h"

namespace pickora {

// Which lists a command changed and must be filled again.
enum Refill : unsigned { kRefillNone = 0, kRefillTypes = 1, kRefillAssociations = 2, kRefillPrograms = 4 };

class ConfigDialogModel {
 public:
  ConfigDialogModel(ChooserConfig& config, Selection& selection) : config_(config), selection_(selection) {}

  // On opening: sorts the types (the selected type stays selected).
  void open();

  std::vector<std::u16string> typeRows() const;
  std::vector<std::u16string> associationRows() const;
  std::vector<std::u16string> programRows() const;
  // The row to show selected in each list, or -1.
  int typeRow() const { return validType() ? selection_.type : -1; }
  int associationRow() const { return validAssociation() ? selection_.association : -1; }
  int programRow() const { return validProgram() ? selection_.program : -1; }

  unsigned selectType(int row);
  unsigned selectAssociation(int row);
  unsigned selectProgram(int row);
  unsigned removeType();
  unsigned unlinkAssociation();
  unsigned moveAssociationUp();
  unsigned moveAssociationDown();
  unsigned removeProgram();
  unsigned linkProgram();
  unsigned toggleDefault();
  // After the Add Item dialog: new type / new or edited program.
  unsigned typesAdded();
  unsigned programsChanged();

  bool validType() const;
  bool validAssociation() const;
  bool validProgram() const;

 private:
  TypeEntry& type() const { return config_.types[static_cast<std::size_t>(selection_.type)]; }

  ChooserConfig& config_;
  Selection& selection_;
};

// The Add Item dialog's three modes.
enum class AddItemMode { NewType, NewProgram, EditProgram };

// What OK of Add Item leads to.
struct AddItemOutcome {
  bool close = false;    // the dialog closes
  std::u16string error;  // else, when not empty, the text of an Error box to show
};

// Applies OK of Add Item with the boxes' texts. The dialog stays open, and nothing
// changes, when a required box is empty (silently) or when a text to be stored is
// longer than the configuration file can hold (with an error): a refusal here keeps the
// user's text in the box, where the save after the Configuration dialog would lose
// every change of the dialog.
AddItemOutcome CommitAddItem(ChooserConfig& config, AddItemMode mode, std::size_t program, const std::u16string& name,
                             const std::u16string& path);

}  // namespace pickora

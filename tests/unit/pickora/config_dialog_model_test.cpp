#include "pickora/config_dialog_model.h"

#include <gtest/gtest.h>

namespace pickora {
namespace {

using Rows = std::vector<std::u16string>;
using List = std::vector<std::uint16_t>;

// The model is built from config and selection, so both must be declared before it. SetUp fills
// the configuration only after the model exists, which works because the model goes on referring
// to these two members.
struct DialogTest : ::testing::Test {
  ChooserConfig config;
  Selection selection;
  ConfigDialogModel model{config, selection};

  void SetUp() override {
    config.programs = {{u"a.exe", u"A"}, {u"b.exe", u"B"}, {u"c.exe", u"C"}};
    // Stored out of order on purpose: open() turns zip, Bmp, avi into avi, Bmp, zip, so zip is
    // type 2 in the tests below. The numbers are indexes into programs, so zip lists A, B and C
    // with B as its default.
    config.types = {{u"zip", 1, {0, 1, 2}}, {u"Bmp", kNoDefault, {2}}, {u"avi", 0, {0}}};
  }
};

TEST_F(DialogTest, OpeningSortsAndKeepsTheSelectedType) {
  // Sorting moves the selected type: index 0 (zip) must become 2, 1 (Bmp) stays 1, and 2 (avi)
  // becomes 0.
  for (int selected : {0, 1, 2}) {
    ChooserConfig before = config;
    // The key is copied before open(), since afterwards the old index may name a different type.
    std::u16string key = config.types[static_cast<std::size_t>(selected)].key;
    selection.type = selected;
    model.open();
    EXPECT_EQ(model.typeRows(), (Rows{u"avi", u"Bmp", u"zip"}));
    EXPECT_EQ(config.types[static_cast<std::size_t>(selection.type)].key, key);
    // open() sorts the configuration itself, so the unsorted one is put back; otherwise the next
    // pass would start from sorted types.
    config = before;
  }
}

TEST_F(DialogTest, RowsShowDefaultAndPaths) {
  model.open();
  model.selectType(2);
  EXPECT_EQ(model.associationRows(), (Rows{u"A", u"B      (Default)", u"C"}));
  EXPECT_EQ(model.programRows()[2], u"C    |    c.exe");
}

TEST_F(DialogTest, AssociationCommands) {
  model.open();
  model.selectType(2);  // zip: A, B (default), C
  // Choosing an association also chooses its program: row 1 of zip's list holds program 1, and the
  // program list has to be refilled to show it.
  EXPECT_EQ(model.selectAssociation(1), unsigned{kRefillPrograms});
  EXPECT_EQ(selection.program, 1);
  // Row 1 already holds the default, so toggling clears it; toggling row 2 below makes program 2
  // the default instead.
  model.toggleDefault();
  EXPECT_EQ(config.types[2].defaultProgram, kNoDefault);
  model.selectAssociation(2);
  model.toggleDefault();
  EXPECT_EQ(config.types[2].defaultProgram, 2);
  EXPECT_EQ(model.moveAssociationDown(), unsigned{kRefillNone});  // last row
  // The selection travels with the moved row, so repeated calls carry the same program: {0, 1, 2}
  // becomes {0, 2, 1}, then {2, 0, 1}.
  model.moveAssociationUp();
  model.moveAssociationUp();
  EXPECT_EQ(model.moveAssociationUp(), unsigned{kRefillNone});  // first row
  EXPECT_EQ(config.types[2].programs, (List{2, 0, 1}));
  EXPECT_EQ(model.associationRow(), 0);
  // Unlinking clears the selected row, which is why the second unlink further down has nothing to
  // act on.
  model.unlinkAssociation();
  EXPECT_EQ(config.types[2].programs, (List{0, 1}));
  EXPECT_EQ(config.types[2].defaultProgram, 2);  // unlinking keeps the default
  EXPECT_EQ(model.associationRow(), -1);
  EXPECT_EQ(model.unlinkAssociation(), unsigned{kRefillNone});
  model.selectProgram(2);
  // The program is appended to the list, and the selection moves to its new row, here row 2.
  model.linkProgram();
  EXPECT_EQ(config.types[2].programs, (List{0, 1, 2}));
  EXPECT_EQ(model.associationRow(), 2);
}

TEST_F(DialogTest, RemovingProgramsAndTypes) {
  model.open();  // avi(0: A default), Bmp(2), zip(0,1 default,2)
  model.selectProgram(0);
  // Lists and defaults hold indexes, so removing program 0 shifts the others down: zip's {0, 1, 2}
  // loses A and becomes {0, 1}, its default B goes from 1 to 0, and avi, whose default was A, is
  // left with none.
  model.removeProgram();
  EXPECT_EQ(config.types[0].defaultProgram, kNoDefault);
  EXPECT_EQ(config.types[2].programs, (List{0, 1}));
  EXPECT_EQ(config.types[2].defaultProgram, 0);
  EXPECT_EQ(model.programRow(), -1);
  model.selectType(2);
  model.removeType();
  EXPECT_EQ(model.typeRows(), (Rows{u"avi", u"Bmp"}));
  EXPECT_EQ(model.typeRow(), 1);  // the last type moves into the selection
  // No new selection is needed between these calls, because the selection stays on a remaining row
  // until the types run out.
  model.removeType();
  model.removeType();
  EXPECT_TRUE(config.types.empty());
  EXPECT_EQ(model.removeType(), unsigned{kRefillNone});
  EXPECT_EQ(config.programs.size(), 2u);
}

TEST(AddItem, CommitsByMode) {
  ChooserConfig config;
  config.types = {{u"txt", kNoDefault, {}}};
  EXPECT_EQ(CommitAddItem(config, AddItemMode::NewType, 0, u"", u"").close, false);
  // "TXT" matches the stored "txt", so the dialog closes without adding anything; only "Log" is
  // new, and it is stored lower-cased as the second type.
  EXPECT_TRUE(CommitAddItem(config, AddItemMode::NewType, 0, u"TXT", u"").close);
  EXPECT_TRUE(CommitAddItem(config, AddItemMode::NewType, 0, u"Log", u"").close);
  ASSERT_EQ(config.types.size(), 2u);
  EXPECT_EQ(config.types[1].key, u"log");

  // A new program needs both a name and a path; either one alone keeps the dialog open.
  EXPECT_EQ(CommitAddItem(config, AddItemMode::NewProgram, 0, u"Ed", u"").close, false);
  EXPECT_EQ(CommitAddItem(config, AddItemMode::NewProgram, 0, u"", u"ed.exe").close, false);
  EXPECT_TRUE(CommitAddItem(config, AddItemMode::NewProgram, 0, u"Ed", u"ed.exe").close);
  EXPECT_TRUE(CommitAddItem(config, AddItemMode::NewProgram, 0, u"Ed2", u"ED.exe").close);
  EXPECT_EQ(config.programs.size(), 2u);  // a known path is added again

  // An empty name stops the edit before anything is written, so the given path is not taken
  // either.
  EXPECT_EQ(CommitAddItem(config, AddItemMode::EditProgram, 0, u"", u"x.exe").close, false);
  EXPECT_EQ(config.programs[0].path, u"ed.exe");
  // The name is stored even though the empty path keeps the dialog open, and the old path stays.
  EXPECT_EQ(CommitAddItem(config, AddItemMode::EditProgram, 0, u"Renamed", u"").close, false);
  EXPECT_EQ(config.programs[0].name, u"Renamed");
  EXPECT_EQ(config.programs[0].path, u"ed.exe");
  EXPECT_TRUE(CommitAddItem(config, AddItemMode::EditProgram, 0, u"Renamed", u"new.exe").close);
  EXPECT_EQ(config.programs[0].path, u"new.exe");
}

// A text whose UTF-8 form the configuration file cannot hold keeps the dialog open with
// an error, and nothing changes; 511 bytes are still taken.
TEST(AddItem, RefusesTextsLongerThanTheFileHolds) {
  const std::u16string fits = std::u16string(255, u'ж') + u"n";  // 511 bytes
  const std::u16string cyrillic(300, u'Ж');                      // 600 bytes
  // 400 bytes as typed; lower-cased each letter grows from two bytes to three.
  const std::u16string growing(200, u'\u023A');
  struct Row {
    AddItemMode mode;
    std::u16string name, path;
    bool refused;
  };
  const Row rows[] = {
      {AddItemMode::NewType, cyrillic, u"", true},
      {AddItemMode::NewType, growing, u"", true},
      {AddItemMode::NewType, fits, u"", false},
      {AddItemMode::NewProgram, cyrillic, u"ed.exe", true},
      {AddItemMode::NewProgram, u"Ed", cyrillic, true},
      {AddItemMode::NewProgram, fits, fits, false},
      {AddItemMode::EditProgram, cyrillic, u"ed.exe", true},
      {AddItemMode::EditProgram, cyrillic, u"", true},
      {AddItemMode::EditProgram, u"Renamed", cyrillic, true},
      {AddItemMode::EditProgram, fits, fits, false},
  };
  for (const Row& row : rows) {
    ChooserConfig config;
    config.programs = {{u"old.exe", u"Old"}};
    const ChooserConfig before = config;
    AddItemOutcome outcome = CommitAddItem(config, row.mode, 0, row.name, row.path);
    EXPECT_EQ(outcome.close, !row.refused) << int(row.mode) << " " << row.name.size() << " " << row.path.size();
    if (!row.refused) {
      continue;
    }
    EXPECT_NE(outcome.error.find(u"511 bytes"), std::u16string::npos);
    EXPECT_EQ(config.programs.size(), 1u);
    EXPECT_EQ(config.programs[0].name, u"Old");
    EXPECT_EQ(config.programs[0].path, u"old.exe");
    EXPECT_TRUE(config.types.empty());
  }
}

}  // namespace
}  // namespace pickora

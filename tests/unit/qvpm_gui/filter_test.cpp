#include <gtest/gtest.h>

#include "qvpm-gui/filter.h"

using namespace qvgui;

namespace {

Model sample() {
  Listing catalogue;
  catalogue.packages = {{"ed", "Ed Pro", "1.3", "1", "Текстовый РЕДАКТОР", ""},
                        {"wget", "Wget", "2", "1", "Загрузчик файлов", ""},
                        {"pdfv", "PDF Viewer", "1", "1", "Просмотр PDF", ""}};
  Listing installed;
  installed.packages = {{"ed", "Ed Pro", "1.2", "1", "", ""}, {"wget", "Wget", "2", "1", "", ""}};
  Dump dump;
  dump.categories = {{"net", "Сеть"}, {"edit", "Правка"}};
  dump.packages = {{"ed", {{"category", "edit"}, {"__updateable", "true"}}},
                   {"wget", {{"category", "net"}}},
                   {"pdfv", {{"category", "edit"}}}};
  Model model;
  model.Build(catalogue, installed, &dump);
  return model;
}

std::vector<std::string> ids(const Model& model, const View& view, std::string_view query) {
  std::vector<std::string> found;
  for (int i : FilterRows(model, view, query)) {
    found.push_back(model.Rows()[static_cast<std::size_t>(i)].id);
  }
  return found;
}

}  // namespace

TEST(Filter, EveryWordMatchesIdNameOrDescriptionWithoutCase) {
  const Model model = sample();
  const struct {
    const char* query;
    std::vector<std::string> expected;
  } cases[] = {
      {"", {"ed", "pdfv", "wget"}},  // ordered by name
      {"  ", {"ed", "pdfv", "wget"}}, {"редактор", {"ed"}},     {"ED", {"ed"}},
      {"pdf просмотр", {"pdfv"}},     {"pdf загрузчик", {}},    {"WGET файлов", {"wget"}},
      {"e", {"ed", "pdfv", "wget"}},  {"d\ne", {"ed", "pdfv"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ids(model, {}, c.query), c.expected) << c.query;
  }
}

TEST(Filter, GroupsAndCategories) {
  const Model model = sample();
  EXPECT_EQ(ids(model, {Group::installed, ""}, ""), (std::vector<std::string>{"ed", "wget"}));
  EXPECT_EQ(ids(model, {Group::updates, ""}, ""), (std::vector<std::string>{"ed"}));
  EXPECT_EQ(ids(model, {Group::category, "edit"}, "view"), (std::vector<std::string>{"pdfv"}));
  ASSERT_EQ(model.Categories().size(), 2u);
  EXPECT_EQ(model.Categories()[1].name, "Правка");
  EXPECT_EQ(model.Categories()[1].count, 2);
}

TEST(PackageStateTest, FromTheListingsAloneAndFromTheDump) {
  EXPECT_EQ(GuessState(true, false, "1", ""), PackageState::notInstalled);
  EXPECT_EQ(GuessState(true, true, "1", "1"), PackageState::installed);
  EXPECT_EQ(GuessState(true, true, "2", "1"), PackageState::updateAvailable);
  EXPECT_EQ(GuessState(false, true, "", "1"), PackageState::installed);  // gone from the catalogue
  const Model model = sample();
  EXPECT_EQ(model.Find("ed")->state, PackageState::updateAvailable);
  EXPECT_EQ(model.Find("wget")->state, PackageState::installed);
  EXPECT_EQ(model.Find("pdfv")->state, PackageState::notInstalled);
  EXPECT_EQ(model.Find("ed")->installedVersion, "1.2");
}

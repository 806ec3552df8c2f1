/*
 * Checks how a package derives its name, paths, size and listing text from its map of keys, and
 * what a part takes over from its parent. Packages are made directly with NewPackage, whose last
 * argument is the parent for a part and null otherwise, so most tests need neither a catalogue nor
 * a disk. The type key chooses the folder layout, and the id fills in when no file name is given.
 * Only the fixture test at the end looks at real files.
 */
#include "qvpm/pkgman/package.h"

#include <gtest/gtest.h>

#include "temp_folder.h"

namespace {

using pkgman::KV;
using pkgman::NewPackage;

// The three keys follow two rules. Category is taken from the parent even when the part has its
// own, so "Other" becomes "Viewers"; an empty name or a missing type is filled in. The results are
// stored in extra, so they also appear wherever the map itself is used.
TEST(Package, SubPackageInheritsFromItsParent) {
  const auto parent = NewPackage("tool", {{"name", "Tool"}, {"type", "wlx"}, {"category", "Viewers"}}, nullptr);
  const auto sub = NewPackage("help", {{"name", ""}, {"category", "Other"}}, parent);
  EXPECT_EQ(sub->name(), "Tool");
  EXPECT_EQ(sub->ptype(), "wlx");
  EXPECT_EQ(sub->category(), "Viewers");
  EXPECT_EQ(sub->extra, (KV{{"name", "Tool"}, {"type", "wlx"}, {"category", "Viewers"}}));
  EXPECT_EQ(sub->parent(), parent.get());
  // The first entry of subs is the package itself, so real parts begin at index 1. Making a part
  // does not enter it in the parent's list; that is left to the caller.
  ASSERT_EQ(parent->subs.size(), 1u);
  EXPECT_EQ(parent->subs[0].get(), parent.get());
  EXPECT_TRUE(sub->subs.empty());
}

// A plug-in lives in plugins\type\id, a root package in the root itself and anything else in
// soft\category\id. A part with a path gets that folder below its parent's, while a part without
// one shares the parent's folder. The default file is the id with ".exe", or for a wlx plug-in
// with ".wlx64".
TEST(Package, PathRules) {
  const auto lister = NewPackage("viewx", {{"type", "wlx"}}, nullptr);
  const auto root = NewPackage("base", {{"type", "root"}}, nullptr);
  const auto rootSub = NewPackage("docs", {{"path", "doc/x"}}, root);
  const auto program = NewPackage("notepadx", {{"category", "Editors"}, {"icon", "n.ico"}}, nullptr);
  const auto programSub = NewPackage("part", {{"exe", "tool.exe,1"}}, program);
  const auto pluginSub = NewPackage("extra", {{"path", "sub"}}, lister);
  const struct {
    const char* what;
    std::string actual;
    std::string expected;
  } rows[] = {
      {"plug-in exe", lister->GetExe(), "viewx.wlx64"},
      {"plug-in dir", lister->GetRelPath(), "plugins\\wlx\\viewx"},
      {"plug-in VX exe", lister->GetVXPathExe(), "%VARNIX_PATH%\\plugins\\wlx\\viewx\\viewx.wlx64"},
      {"plug-in VX dir", lister->GetVXPath(), "%VARNIX_PATH%\\plugins\\wlx\\viewx"},
      {"plug-in sub dir", pluginSub->GetRelPath(), "plugins\\wlx\\viewx\\sub"},
      {"root dir is the root", root->GetAbsPath("C:\\Varnix\\"), "C:\\Varnix"},
      {"root bar", root->GetBar(), "_"},
      {"root sub", rootSub->GetRelPath(), "doc\\x"},
      {"program dir", program->GetRelPath(), "soft\\Editors\\notepadx"},
      {"program abs exe", program->GetAbsExePath("C:\\Varnix\\"), "C:\\Varnix\\soft\\Editors\\notepadx\\notepadx.exe"},
      {"program icon", program->GetIconVXPath(), "%VARNIX_PATH%\\soft\\Editors\\notepadx\\n.ico"},
      {"program bar", program->GetBar(), "Editors"},
      {"program sub shares the dir", programSub->GetRelPath(), "soft\\Editors\\notepadx"},
      {"rel to abs", program->GetRelToAbPath("C:\\V\\", "a/../b.txt"), "C:\\V\\soft\\Editors\\notepadx\\b.txt"},
      {"tooltip", NewPackage("x", {{"description", "d"}}, nullptr)->GetTooltip(), "x - d"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(row.actual, row.expected) << row.what;
  }
}

// The second half of GetInt tells whether the whole text was a number, so "1x" fails like a
// missing key. An absent flag has a default that depends on the key: autoupdate counts as true,
// disable_update as false.
TEST(Package, KeysAsNumbersAndFlags) {
  const auto p = NewPackage("p", {{"force_update_version", "12"}, {"bad", "1x"}, {"on", "true"}}, nullptr);
  EXPECT_EQ(p->GetInt("force_update_version"), (std::pair<std::int64_t, bool>{12, true}));
  EXPECT_FALSE(p->GetInt("bad").second);
  EXPECT_FALSE(p->GetInt("missing").second);
  EXPECT_TRUE(p->GetBool("on"));
  EXPECT_TRUE(p->GetBool("autoupdate"));
  EXPECT_FALSE(p->GetBool("disable_update"));
  EXPECT_TRUE(p->IsPlugin() == false);
}

// Sums below ten show one decimal and larger ones none: 3.2 + 7.1 = 10.3 gives "10", while 4.5 + 5
// gives "9.5". A size that is no finite number counts as zero without spoiling the rest, so "x"
// and 25.4 give "25".
TEST(Package, SizeSumsThePackageAndItsParts) {
  const struct {
    const char* own;
    const char* sub;
    std::string expected;
  } rows[] = {{"3.2", "7.1", "10"},
              {"4.5", "5", "9.5"},
              {nullptr, nullptr, "0.0"},
              {"x", "25.4", "25"},
              // forms that only strtof reads, ties rounded to even, floats just below a tie
              {"+1.5", "1e1", "12"},
              {"0x1p3", "-0.25", "7.8"},
              {"9.95", nullptr, "9.9"},
              {"0.05", "", "0.1"},
              {"1.2.3", "-", "0.0"},
              {"inf", "1e99", "0.0"},
              {"10.5", nullptr, "10"}};
  for (const auto& row : rows) {
    // A null own leaves the key out altogether, which is a different case from a key with an empty
    // value.
    const auto p = NewPackage("p", row.own ? KV{{"size", row.own}} : KV{}, nullptr);
    if (row.sub) {
      // The part has to be entered by hand to count in the sum, and it lands at index 1 behind the
      // package itself.
      p->subs.push_back(NewPackage("s", {{"size", row.sub}}, p));
    }
    EXPECT_EQ(p->GetSize(), row.expected);
    if (row.sub) {
      // The list of a part is empty, so it reports "0.0" for itself even when its size is 7.1;
      // that size shows only in the parent's sum.
      EXPECT_EQ(p->subs[1]->GetSize(), "0.0");
    }
  }
}

// An exe key that is present but empty ends the process, whereas a missing one falls back to the
// id. The empty pattern matches any output, so only the exit code is checked.
TEST(Package, EmptyIdAndEmptyExeEndTheProcess) {
  EXPECT_EXIT(NewPackage("", {}, nullptr), ::testing::ExitedWithCode(1), "");
  const auto p = NewPackage("p", {{"exe", ""}}, nullptr);
  EXPECT_EXIT(p->GetExe(), ::testing::ExitedWithCode(1), "");
}

// Missing values leave their separators in place: without a version there are two blanks after the
// name, and without a build date the brackets stay empty.
TEST(Package, ListingLines) {
  const auto p = NewPackage("tool", {{"name", "Tool"}, {"description", "does"}}, nullptr);
  EXPECT_EQ(p->PrintLong(), "tool | Tool  [0.0 МБ] does ()\n");
  EXPECT_EQ(p->PrintShort(), "tool - Tool \n");
  const auto full = NewPackage("t",
                               {{"name", "N"},
                                {"version", "1.2"},
                                {"size", "2"},
                                {"description", "D"},
                                {"build_date", "B"},
                                {"description_lic", "L"},
                                {"description_long", "LONG"},
                                {"description_source", "S"},
                                {"assoc_enter", "txt"}},
                               nullptr);
  // The line for F4 is printed although the package has no such key, so the layout of the
  // technical part stays the same.
  EXPECT_EQ(full->PrintExtraLong(),
            "\n\tN 1.2 [2.0 МБ] D (B) L\n\n LONG\n\n\tТехническая информация\nИсточник пакета: S\n"
            "Ассоциации F4: \nАссоциации Enter: txt\n");
}

using PackageFiles = qvtest::TempFolder;

TEST_F(PackageFiles, RelExePathLooksOnlyAtTheFilePart) {
  const auto p = NewPackage("tool", {{"category", "C"}}, nullptr);
  put(path("soft/C/tool/tool.exe"), "x");
  std::filesystem::create_directories(path("soft/C/tool/dir"));
  const std::string root = path("");
  // The text from the comma on is cut off before the file is looked for, so "tool.exe,1" finds
  // tool.exe and the result carries no ",1".
  auto [rel, error] = p->GetRelExePath(root, "tool.exe,1");
  EXPECT_EQ(rel, "soft\\C\\tool\\tool.exe");
  EXPECT_FALSE(error);
  auto [dirRel, dirError] = p->GetRelExePath(root, "dir");
  ASSERT_TRUE(dirError);
  EXPECT_EQ(dirError.text(), "папка вместо файла");
  // An empty name falls back to the default file of the package, tool.exe.
  auto [missing, missingError] = p->GetRelExePath(root, "");
  EXPECT_FALSE(missingError);  // only the warning line
  EXPECT_EQ(missing, "soft\\C\\tool\\tool.exe");
}

}  // namespace

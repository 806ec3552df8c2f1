/*
 * Checks how Merge works the local repository into the catalogue, changing the catalogue in place
 * and returning the packages to update. GetUpdateablePkg is then asked about single ids on the
 * merged result.
 */
#include "qvpm/pkgman/update.h"

#include <gtest/gtest.h>

namespace {

pkgman::Repository load(const std::string& text) { return pkgman::RepoFromBytes(text, "x").repo; }

TEST(Merge, MarksCarriesUserKeysAndListsUpdatablePackages) {
  pkgman::Repository main = load(
      "[same]\nsha1 = a\n[newer]\nsha1 = b2\nforce_update_version = 2\n[frozen]\nsha1 = c2\ndisable_update = true\n"
      "[fresh]\nsha1 = f\n");
  const pkgman::Repository local = load(
      "[same]\nsha1 = a\n_assoc_enter_on = false\n__updateable = true\n"
      "[newer]\nsha1 = b1\nforce_update_version = 1\n_assoc_enter_on = false\n"
      "[frozen]\nsha1 = c1\n_assoc_enter_on = false\n[gone]\nsha1 = g\n");
  // Only `newer` qualifies: its digest went from b1 to b2, while `same` is unchanged, `frozen`
  // disables updates and `gone` has no catalogue entry.
  const std::vector<pkgman::PackagePtr> list = pkgman::Merge(main, local);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]->id, "newer");
  const auto& p = main.packages;
  EXPECT_EQ(p.at("newer")->Value("__force_update"), "true");
  EXPECT_EQ(p.at("newer")->Value("_assoc_enter_on"), "false");
  EXPECT_EQ(p.at("same")->Value("_assoc_enter_on"), "false");
  // Keys with one leading underscore are carried over, but a stored `__` mark is not, or an old
  // mark would outlive its reason.
  EXPECT_EQ(p.at("same")->Value("__updateable"), "");
  EXPECT_EQ(p.at("frozen")->Value("__installed"), "true");
  EXPECT_EQ(p.at("frozen")->Value("_assoc_enter_on"), "");
  EXPECT_EQ(p.at("fresh")->Value("__installed"), "");
  EXPECT_EQ(p.at("gone")->Value("__installed"), "true");
  // A package not yet installed is returned here although Merge does not list it.
  EXPECT_EQ(pkgman::GetUpdateablePkg(main, local, "fresh")->id, "fresh");
  EXPECT_EQ(pkgman::GetUpdateablePkg(main, local, "same"), nullptr);
  EXPECT_EQ(pkgman::GetUpdateablePkg(main, local, "nothing"), nullptr);
}

}  // namespace

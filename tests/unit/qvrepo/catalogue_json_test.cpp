/*
 * Checks the JSON made from a loaded catalogue, and the install command shown with each package.
 * The output is compared as one exact string, so order, line breaks and escapes are part of the
 * contract.
 */
#include "tools/qvrepo/catalogue_json.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The parser's complaint is collected in `malformed` and printed if the text does not load whole.
pkgman::Repository load(std::string_view text) {
  std::string malformed;
  pkgman::RepoParse parsed = pkgman::RepoFromBytes(text, "main.repo", u::Error(), &malformed);
  EXPECT_TRUE(parsed.complete && !parsed.nameless) << malformed;
  // A member of a local object is not moved implicitly on return, so without std::move the
  // repository would be copied.
  return std::move(parsed.repo);
}

TEST(CatalogueJson, CategoriesPackagesAndParts) {
  // Sections are out of order on purpose, and the output sorts packages and parts by id. The part
  // lang has no name and becomes "Zed". The sizes 3.2 and 7.1 add up to 10.3, shown as "10", while
  // a package without a size shows "0.0".
  const pkgman::Repository repo = load(
      "[_cat:Tools]\nname = Tools\n"
      "[_cat:Ed]\nname = Editors\nicon = e.ico\n"
      "[_cat:Empty]\nname = Empty\n"
      "[zed]\nname = Zed\nversion = 1.0\ncategory = Ed\ndescription = editor <b>\nsize = 3.2\n"
      "[zed.lang]\nsize = 7.1\ndescription = languages\ncategory = Tools\n"
      "[zed.help]\nname = Help\nversion = 0.9\n"
      "[find]\ncategory = Search\n"
      "[loose]\nname = Loose\n"
      "[_meta]\nsources = http://127.0.0.1:1\n"
      "[_icons]\nsha1 = 00\ncategory = Hidden\n");
  // Categories by display name (undeclared "Search" named by its id), the one
  // without a category last; hidden packages and their categories left out;
  // parts inherit name and category; the size sums the parts as -l shows it.
  const std::string expected =
      "{\"format\":1,\"categories\":[\n"
      "{\"id\":\"Ed\",\"name\":\"Editors\"},\n"
      "{\"id\":\"Empty\",\"name\":\"Empty\"},\n"
      "{\"id\":\"Search\",\"name\":\"Search\"},\n"
      "{\"id\":\"Tools\",\"name\":\"Tools\"},\n"
      "{\"id\":\"\",\"name\":\"\"}],\"packages\":[\n"
      "{\"id\":\"find\",\"name\":\"\",\"version\":\"\",\"size\":\"0.0\",\"description\":\"\","
      "\"category\":\"Search\",\"install\":\"qvpm -i find\",\"parts\":[]},\n"
      "{\"id\":\"loose\",\"name\":\"Loose\",\"version\":\"\",\"size\":\"0.0\",\"description\":\"\","
      "\"category\":\"\",\"install\":\"qvpm -i loose\",\"parts\":[]},\n"
      "{\"id\":\"zed\",\"name\":\"Zed\",\"version\":\"1.0\",\"size\":\"10\",\"description\":\"editor \\u003cb\\u003e\","
      "\"category\":\"Ed\",\"install\":\"qvpm -i zed\",\"parts\":["
      "{\"id\":\"help\",\"name\":\"Help\",\"version\":\"0.9\",\"description\":\"\"},"
      "{\"id\":\"lang\",\"name\":\"Zed\",\"version\":\"\",\"description\":\"languages\"}]}]}\n";
  EXPECT_EQ(qvrepo::CatalogueJson(repo), expected);
}

TEST(CatalogueJson, EmptyCatalogue) {
  // Empty lists close on the same line. Line breaks appear only between entries.
  EXPECT_EQ(qvrepo::CatalogueJson(pkgman::Repository{}), "{\"format\":1,\"categories\":[],\"packages\":[]}\n");
}

TEST(CatalogueJson, InstallCommand) {
  // Quotes are added only for an id with white space, a tab included, so that a command line takes
  // it as one argument.
  const std::pair<std::string, std::string> cases[] = {
      {"edit", "qvpm -i edit"},
      {"7zip-x64", "qvpm -i 7zip-x64"},
      {"my tool", "qvpm -i \"my tool\""},
      {"tab\tid", "qvpm -i \"tab\tid\""},
  };
  for (const auto& [id, command] : cases) {
    EXPECT_EQ(qvrepo::InstallCommand(id), command);
  }
}

}  // namespace

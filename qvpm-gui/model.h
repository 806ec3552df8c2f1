// The packages the window shows: the catalogue ("-l") joined with what is installed
// ("-li"), and, once a refresh has run, the categories and qvpm's own verdict of which
// installed packages have an update (the dump's "__updateable").
#pragma once
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "qvpm-gui/dump_parse.h"
#include "qvpm-gui/listing_parse.h"

namespace qvgui {

enum class PackageState { notInstalled, installed, updateAvailable };

struct PackageRow {
  std::string id;
  std::string name;
  std::string version;           // the catalogue's; empty for a package only installed
  std::string installedVersion;  // empty when not installed
  std::string size;
  std::string description;
  std::string buildDate;
  std::string category;  // category id; known after a refresh only
  PackageState state = PackageState::notInstalled;
  bool inCatalogue = false;
  bool installed = false;
  std::string haystack;  // id, name and description in small letters, for the filter
  std::string sortKey;   // the name in small letters
};

struct CategoryRow {
  std::string id;
  std::string name;
  int count = 0;
};

class Model {
 public:
  // Rebuilds the rows. `dump` may be null (no refresh yet in this session).
  void Build(const Listing& catalogue, const Listing& installed, const Dump* dump);

  const std::vector<PackageRow>& Rows() const { return rows_; }
  const std::vector<CategoryRow>& Categories() const { return categories_; }
  const PackageRow* Find(std::string_view id) const;
  // The package's index into Rows(), or -1 when the model has no such package.
  int IndexOf(std::string_view id) const;
  int InstalledCount() const;
  int UpdatableCount() const;

 private:
  void applyDump(const Dump& dump);
  void countCategories(const Dump* dump);
  std::vector<PackageRow> rows_;               // ordered by name, then id
  std::unordered_map<std::string, int> byId_;  // index into rows_ of each id
  std::vector<CategoryRow> categories_;
};

// What an installed package's state is when qvpm gave no verdict: a catalogue version
// that differs from the installed one. The dump's verdict (a comparison of the parts'
// digests) replaces this guess after a refresh.
PackageState GuessState(bool inCatalogue, bool installed, const std::string& version,
                        const std::string& installedVersion);

}  // namespace qvgui

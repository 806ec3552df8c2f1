#include "tools/qvrepo/catalogue_advice.h"

#include <map>
#include <vector>

#include "qvpm/pkgman/repo.h"
#include "tools/qvrepo/catalogue_keys.h"

namespace qvrepo {
namespace {

struct Section {
  std::string name;
  std::size_t line = 0;  // of its first header
  std::map<std::string, std::string, std::less<>> keys;
};

// The sections in the order of their first header, with their single-line keys.
std::vector<Section> sectionsOf(std::string_view catalogue) {
  std::vector<Section> sections;
  std::map<std::string, std::size_t, std::less<>> index;
  std::size_t number = 0;
  ForEachCatalogueLine(catalogue, [&](std::string_view, const CatalogueLine& line) {
    ++number;
    if (line.kind == CatalogueLine::Kind::Header && !index.contains(line.section)) {
      index.emplace(std::string(line.section), sections.size());
      sections.push_back(Section{std::string(line.section), number, {}});
    } else if (line.kind == CatalogueLine::Kind::Key && index.contains(line.section)) {
      sections[index.find(line.section)->second].keys.insert_or_assign(std::string(line.key), std::string(line.value));
    }
  });
  return sections;
}

std::string valueOf(const Section& section, std::string_view key) {
  const auto found = section.keys.find(key);
  return found == section.keys.end() ? std::string() : found->second;
}

bool isPackage(const Section& s) {
  return !s.name.empty() && s.name.find('.') == std::string::npos && !s.name.starts_with("_") && s.name != "DEFAULT";
}

// The bar that receives the package's button, as the package manager picks
// it: "bar", else none ("_") for a "root" package, else the category.
std::string barOf(const Section& s) {
  const std::string bar = valueOf(s, "bar");
  return !bar.empty() ? bar : valueOf(s, "type") == "root" ? "_" : valueOf(s, "category");
}

void packageWarnings(const Section& s, const std::string& where, const std::map<std::string, bool, std::less<>>& cats,
                     u::StringList& out) {
  const std::string bar = barOf(s);
  for (const char* key : {"name", "version", "category"}) {
    if (!valueOf(s, key).empty()) {
      continue;
    }
    const bool nowhere = std::string_view(key) == "category" && bar.empty();
    out.push_back(
        where + "package [" + s.name + "] has no " + key +
        (nowhere ? ": its button would go to a bar file named \".bar\" (give it a category or bar = _)" : ""));
  }
  if (!bar.empty() && bar != "_" && !cats.contains(bar)) {
    out.push_back(where + "package [" + s.name + "] has its button on bar " + bar + ", which has no section [_cat:" +
                  bar + "]: the default bar's button that opens it gets no name and no icon");
  }
}

}  // namespace

u::StringList CatalogueWarnings(std::string_view catalogue, const std::string& name) {
  const std::vector<Section> sections = sectionsOf(catalogue);
  std::map<std::string, bool, std::less<>> categories, packages;
  for (const Section& s : sections) {
    if (s.name.starts_with("_cat:")) {
      categories.emplace(s.name.substr(5), true);
    } else if (s.name.find('.') == std::string::npos) {
      packages.emplace(s.name, true);
    }
  }
  u::StringList out;
  for (const Section& s : sections) {
    const std::string where = name + ":" + std::to_string(s.line) + ": ";
    const std::size_t dot = s.name.find('.');
    if (isPackage(s)) {
      packageWarnings(s, where, categories, out);
    } else if (dot != std::string::npos && !s.name.starts_with("_cat:") && !packages.contains(s.name.substr(0, dot))) {
      out.push_back(where + "part [" + s.name + "] has no package [" + s.name.substr(0, dot) + "]: clients skip it");
    }
  }
  return out;
}

u::Error CheckCatalogueSources(std::string_view catalogue, const std::string& name) {
  std::string malformed;  // a catalogue that does not load is CheckCatalogueLoads' to report
  const pkgman::RepoParse parsed = pkgman::RepoFromBytes(catalogue, name, u::Error(), &malformed);
  if (!parsed.repo.GetSources().empty()) {
    return {};
  }
  return u::Error("catalogue " + name +
                  " names no package server: add [_meta] with sources = <URL of the published folder> (a fresh "
                  "qvpm takes its sources from there), or give --no-sources to publish it as it is");
}

std::size_t LineBeforeFirstSection(std::string_view catalogue, std::string& text) {
  if (catalogue.empty()) {
    text.clear();
    return 1;
  }
  std::size_t number = 0, found = 0;
  bool headerSeen = false;
  ForEachCatalogueLine(catalogue, [&](std::string_view raw, const CatalogueLine& line) {
    ++number;
    const bool header = line.kind == CatalogueLine::Kind::Header;
    // "[]" names the nameless section itself.
    if (found == 0 && ((!headerSeen && !header) || (header && line.section.empty()))) {
      found = number;
      text = raw;
    }
    headerSeen = headerSeen || header;
  });
  return found;
}

}  // namespace qvrepo

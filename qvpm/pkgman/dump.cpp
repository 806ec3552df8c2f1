// The catalogue as the graphical front end reads it between "START" and "STOP".
#include <algorithm>

#include "qvpm/pkgman/repo.h"

namespace pkgman {

namespace {

void appendKV(std::string& out, std::string_view key, std::string_view value) {
  out.append(key).push_back('=');
  // Whole runs between newlines: a catalogue's dump is megabytes.
  for (std::size_t newline = value.find('\n'); newline != std::string_view::npos; newline = value.find('\n')) {
    out.append(value.substr(0, newline)).append("\\n");
    value.remove_prefix(newline + 1);
  }
  out.append(value).push_back('\n');
}

}  // namespace

void writeKV(uini::SW& writer, std::string_view key, std::string_view value) {
  std::string line;
  appendKV(line, key, value);
  (void)writer.WriteString(line);  // dumps go to memory or the console, which take everything
}

void Repository::Dump(uini::SW& writer) const {
  // As in writeKV, the writer takes everything it is given.
  (void)writer.WriteString("\nSTART\n[_categories]\n");
  std::vector<const Category*> byName;
  for (const auto& entry : categories) {
    byName.push_back(&entry.second);
  }
  std::stable_sort(byName.begin(), byName.end(),
                   [](const Category* a, const Category* b) { return a->name < b->name; });
  for (const Category* category : byName) {
    writeKV(writer, category->id, category->name);
  }
  std::string block;  // one package's lines, written at once
  for (const PackagePtr& package : GetPackagesSorted()) {
    block.assign("[").append(package->id).append("]\n");
    for (const auto& [key, value] : package->extra) {
      if (key == "size") {
        appendKV(block, key, package->GetSize());
      } else {
        appendKV(block, key, value);
      }
    }
    (void)writer.WriteString(block);
  }
  (void)writer.WriteString("\nSTOP\n");
}

}  // namespace pkgman

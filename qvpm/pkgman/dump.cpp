// The catalogue as the graphical front end reads it between "START" and "STOP".
#include <algorithm>

#include "qvpm/pkgman/repo.h"

namespace pkgman {

void writeKV(uini::SW& writer, const std::string& key, const std::string& value) {
  std::string line = key + "=";
  for (char c : value) {
    if (c == '\n') {
      line += "\\n";
    } else {
      line += c;
    }
  }
  line += '\n';
  writer.WriteString(line);
}

void Repository::Dump(uini::SW& writer) const {
  writer.WriteString("\nSTART\n[_categories]\n");
  std::vector<const Category*> byName;
  for (const auto& entry : categories) {
    byName.push_back(&entry.second);
  }
  std::stable_sort(byName.begin(), byName.end(),
                   [](const Category* a, const Category* b) { return a->name < b->name; });
  for (const Category* category : byName) {
    writeKV(writer, category->id, category->name);
  }
  for (const PackagePtr& package : GetPackagesSorted()) {
    writer.WriteString("[" + package->id + "]\n");
    for (const auto& [key, value] : package->extra) {
      writeKV(writer, key, key == "size" ? package->GetSize() : value);
    }
  }
  writer.WriteString("\nSTOP\n");
}

}  // namespace pkgman

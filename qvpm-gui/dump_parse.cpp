/*
 * Turns the text between the start and stop markers into categories and packages. Each section
 * header decides where the "key=value" lines below it go. The result is built apart and handed
 * over only at the end, so a missing marker leaves `out` untouched.
 */
#include "qvpm-gui/dump_parse.h"

#include "qvpm-gui/listing_parse.h"

namespace qvgui {
namespace {

constexpr std::string_view kStart = "\nSTART\n";
constexpr std::string_view kStop = "\nSTOP\n";
constexpr std::string_view kCategories = "_categories";

}  // namespace

// An absent key looks the same as an empty value. The view points into this package's map, so it
// must not outlive the entry.
std::string_view DumpPackage::Get(std::string_view key) const {
  const auto found = keys.find(key);
  return found == keys.end() ? std::string_view{} : std::string_view(found->second);
}

std::string UnescapeDumpValue(std::string_view value) {
  std::string text;
  text.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == 'n') {
      text += '\n';
      ++i;
    } else {
      text += value[i];
    }
  }
  return text;
}

DumpResult ParseDump(std::string_view output, Dump& out) {
  const std::size_t start = output.find(kStart);
  if (start == std::string_view::npos) {
    return DumpResult::noStart;
  }
  const std::size_t bodyBegin = start + kStart.size();
  // The search starts on the newline that ends the start marker, since it may also begin the stop
  // marker: "\nSTART\nSTOP\n" is a complete dump with a body of length 0.
  const std::size_t stop = output.find(kStop, bodyBegin - 1);
  if (stop == std::string_view::npos) {
    return DumpResult::noStop;
  }
  Dump dump;
  bool inCategories = false;
  DumpPackage* current = nullptr;
  for (std::string_view line : SplitLines(output.substr(bodyBegin, stop + 1 - bodyBegin))) {
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      const std::string_view name = line.substr(1, line.size() - 2);
      inCategories = name == kCategories;
      current = nullptr;
      if (!inCategories) {
        // Points into the vector, which may move its elements as it grows; the pointer is renewed
        // with each addition.
        current = &dump.packages.emplace_back();
        current->id = name;
      }
      continue;
    }
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      continue;
    }
    if (inCategories) {
      dump.categories.push_back({std::string(line.substr(0, eq)), UnescapeDumpValue(line.substr(eq + 1))});
    } else if (current != nullptr) {
      // The split is at the first "=", so a value may contain more of them. A repeated key keeps
      // its last value.
      current->keys.insert_or_assign(std::string(line.substr(0, eq)), UnescapeDumpValue(line.substr(eq + 1)));
    }
  }
  out = std::move(dump);
  return DumpResult::ok;
}

}  // namespace qvgui

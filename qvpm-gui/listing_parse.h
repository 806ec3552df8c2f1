// Readers of qvpm's listing lines ("-l", "-li"): one package per line,
// "<id> | <name> <version> [<size> МБ] <description> (<build date>)".
// The format joins name and version with one blank, so the version is taken as the
// last word before " [" (versions carry no blanks; names may).
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace qvgui {

struct ListedPackage {
  std::string id;
  std::string name;
  std::string version;
  std::string size;  // megabytes as qvpm formats them ("0.0", "12")
  std::string description;
  std::string buildDate;
};

struct Listing {
  std::vector<ListedPackage> packages;
  // Lines that are not listing lines (diagnostics, an error of qvpm): shown in the log.
  std::vector<std::string> otherLines;
};

// Never fails: a line that does not have the listing's shape goes to otherLines.
[[nodiscard]] Listing ParseListing(std::string_view output);

// One line; false when it does not have the listing's shape.
[[nodiscard]] bool ParseListingLine(std::string_view line, ListedPackage& out);

// Splits text at "\n" (a "\r" before it is dropped); the last piece only when not empty.
std::vector<std::string_view> SplitLines(std::string_view text);

}  // namespace qvgui

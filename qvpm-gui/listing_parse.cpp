/*
 * Cuts qvpm's output into lines and tries each one as a package; non-empty lines that do not fit
 * are kept as text. SplitLines returns views into the caller's text, so that text must outlive
 * them, while ParseListing copies what it keeps into strings.
 */
#include "qvpm-gui/listing_parse.h"

namespace qvgui {
namespace {

constexpr std::string_view kIdEnd = " | ";
constexpr std::string_view kSizeOpen = " [";
constexpr std::string_view kSizeClose = " МБ] ";

}  // namespace

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) {
      line.remove_suffix(1);
    }
    lines.push_back(line);
    // No newline is left, so this was the last piece. "a\n\nb" gives "a", "" and "b", while "a\n"
    // gives just "a".
    if (end == std::string_view::npos) {
      break;
    }
    text.remove_prefix(end + 1);
  }
  return lines;
}

bool ParseListingLine(std::string_view line, ListedPackage& out) {
  const std::size_t idEnd = line.find(kIdEnd);
  if (idEnd == std::string_view::npos || idEnd == 0) {
    return false;
  }
  std::string_view rest = line.substr(idEnd + kIdEnd.size());
  // The size's bracket is the first " [" after the id: a description may hold brackets of
  // its own, a name usually does not.
  const std::size_t open = rest.find(kSizeOpen);
  if (open == std::string_view::npos) {
    return false;
  }
  const std::size_t close = rest.find(kSizeClose, open);
  if (close == std::string_view::npos || !rest.ends_with(')')) {
    return false;
  }
  const std::size_t dateOpen = rest.rfind(" (");
  if (dateOpen == std::string_view::npos || dateOpen + 1 < close + kSizeClose.size()) {
    return false;
  }
  const std::string_view nameVersion = rest.substr(0, open);
  const std::size_t blank = nameVersion.rfind(' ');
  if (blank == std::string_view::npos) {
    return false;
  }
  // Nothing is written to out before this point, so a rejected line leaves it as it was.
  out.id = line.substr(0, idEnd);
  out.name = nameVersion.substr(0, blank);
  out.version = nameVersion.substr(blank + 1);
  out.size = rest.substr(open + kSizeOpen.size(), close - open - kSizeOpen.size());
  const std::size_t descBegin = close + kSizeClose.size();
  // In "12 МБ] (date)" one blank both ends the size and opens the date, so dateOpen is one less
  // than descBegin and the description is empty.
  out.description = dateOpen >= descBegin ? rest.substr(descBegin, dateOpen - descBegin) : std::string_view{};
  out.buildDate = rest.substr(dateOpen + 2, rest.size() - dateOpen - 3);
  return true;
}

Listing ParseListing(std::string_view output) {
  Listing listing;
  for (std::string_view line : SplitLines(output)) {
    ListedPackage package;
    if (ParseListingLine(line, package)) {
      listing.packages.push_back(std::move(package));
    } else if (!line.empty()) {
      listing.otherLines.emplace_back(line);
    }
  }
  return listing;
}

}  // namespace qvgui

/*
 * Cuts qvpm's text about one package into fields by finding its fixed marks and taking what lies
 * between them. The three labelled lines at the end must follow each other in a set order. Fields
 * are collected in a local value, so a refusal leaves the caller's `out` as it was.
 */
#include "qvpm-gui/details_parse.h"

#include <algorithm>

namespace qvgui {
namespace {

constexpr std::string_view kHead = "\n\t";
constexpr std::string_view kTechnical = "\n\n\tТехническая информация\n";
constexpr std::string_view kSource = "Источник пакета: ";
constexpr std::string_view kF4 = "Ассоциации F4: ";
constexpr std::string_view kEnter = "Ассоциации Enter: ";

// Takes "<label><value>\n" from the front of text; false when the label is not there.
bool takeLine(std::string_view& text, std::string_view label, std::string& value) {
  if (!text.starts_with(label)) {
    return false;
  }
  text.remove_prefix(label.size());
  const std::size_t end = text.find('\n');
  // A value without its closing newline is refused too; by then the label is already gone from
  // `text`.
  if (end == std::string_view::npos) {
    return false;
  }
  value = text.substr(0, end);
  text.remove_prefix(end + 1);
  return true;
}

void splitSummary(std::string_view line, std::string_view known, Details& out) {
  // The known summary must be followed by a blank or the line's end, so a longer word that merely
  // begins with it does not match.
  if (!known.empty() && line.starts_with(known) && (line.size() == known.size() || line[known.size()] == ' ')) {
    out.summary = known;
    out.licence = line.substr(std::min(line.size(), known.size() + 1));
    return;
  }
  const std::size_t close = line.rfind(") ");
  if (close == std::string_view::npos) {
    out.summary = line.ends_with(' ') ? line.substr(0, line.size() - 1) : line;
    return;
  }
  // "x (a) (b) MIT" splits at the last ") " into "x (a) (b)" and "MIT".
  out.summary = line.substr(0, close + 1);
  out.licence = line.substr(close + 2);
}

}  // namespace

bool ParseDetails(std::string_view output, std::string_view knownSummary, Details& out) {
  const std::size_t start = output.find(kHead);
  if (start == std::string_view::npos) {
    return false;
  }
  std::string_view text = output.substr(start + kHead.size());
  // Searched from the end, since the long description could contain the same heading.
  const std::size_t technical = text.rfind(kTechnical);
  const std::size_t lineEnd = text.find("\n\n ");
  if (technical == std::string_view::npos || lineEnd == std::string_view::npos || lineEnd > technical) {
    return false;
  }
  Details details;
  splitSummary(text.substr(0, lineEnd), knownSummary, details);
  // The two marks cannot overlap, because one has a blank where the other needs a newline or a
  // tab, so the length is never negative.
  details.longDescription = text.substr(lineEnd + 3, technical - lineEnd - 3);
  std::string_view tail = text.substr(technical + kTechnical.size());
  if (!takeLine(tail, kSource, details.source) || !takeLine(tail, kF4, details.assocF4) ||
      !takeLine(tail, kEnter, details.assocEnter)) {
    return false;
  }
  out = std::move(details);
  return true;
}

}  // namespace qvgui

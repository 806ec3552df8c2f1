/*
 * Formats INI lines and gathers them in memory until Close writes the file through WriteAtomic.
 * The formatters refuse text that the parser would take for something else, so their checks mirror
 * its rules and have to change with them.
 */
#include "qvpm/uini/sink.h"

#include "common/text/utf.h"
#include "qvpm/uini/fsys.h"
#include "qvpm/uini/helpers.h"

namespace uini {
namespace {

bool keyReadsBack(std::string_view key) {
  // The empty test comes first because front() needs a character. A key "a=b" would be read back
  // as a.
  return !key.empty() && TrimSpace(key) == key && key.find_first_of("=\n") == std::string_view::npos &&
         key.front() != ';' && key.front() != '#';
}

// A line of a multi-line value must neither close it early nor end in the marker.
bool valueLineReadsBack(std::string_view line) {
  const std::string_view trimmed = TrimSpace(line);
  return !trimmed.ends_with(kMultiLineMarker);
}

bool multiLineValueReadsBack(std::string_view value) {
  size_t start = 0;
  for (size_t at = value.find('\n'); at != std::string_view::npos; at = value.find('\n', start)) {
    if (!valueLineReadsBack(value.substr(start, at - start))) {
      return false;
    }
    start = at + 1;
  }
  return valueLineReadsBack(value.substr(start));
}

}  // namespace

u::Error FileWriter::WriteString(std::string_view text) {
  if (!utf16_) {
    bytes_ += text;
    return {};
  }
  // The flag is true while nothing is stored yet, which puts the byte-order mark at the start of
  // the file and not before later lines.
  bytes_ += text::EncodeUtf16Le(text::Utf8ToUtf16(text), bytes_.empty());
  return {};
}

u::Error FileWriter::Close() { return fsys::WriteAtomic(path_, bytes_); }

std::unique_ptr<FileWriter> OpenStringWriter(const std::string& path, bool utf16) {
  return std::make_unique<FileWriter>(path, utf16);
}

// The checks come before the first append, so a refusal leaves `out` as it was.
bool FormatKeyLine(std::string& out, std::string_view key, std::string_view separator, std::string_view value) {
  if (!keyReadsBack(key)) {
    return false;
  }
  if (value.find('\n') == std::string_view::npos) {
    // The parser trims a value and then takes a leading marker as the start of a multi-line value
    // or as malformed.
    if (TrimSpace(value).starts_with(kMultiLineMarker)) {
      return false;
    }
    out.append(key).append(separator).append(value).push_back('\n');
    return true;
  }
  if (!multiLineValueReadsBack(value)) {
    return false;
  }
  out.append(key).append(separator).append(kMultiLineMarker).push_back('\n');
  out.append(value).push_back('\n');
  out.append(kMultiLineMarker).push_back('\n');
  return true;
}

bool FormatHeaderLine(std::string& out, std::string_view name) {
  // An '=' would make the parser see a key line, and a '\n' would split the header. An empty name
  // passes and gives "[]".
  if (name.find_first_of("=\n") != std::string_view::npos) {
    return false;
  }
  out.append("[").append(name).append("]\n");
  return true;
}

}  // namespace uini

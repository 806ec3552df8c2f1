// Numbered lists of INI keys: "n" for an entry's main value, "n_sub" for its
// other values. Entries are renumbered densely from 0 when written.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "qvpm/u/errors.h"
#include "qvpm/uini/ini.h"

namespace uini {

// Entry number to sub-key to value; the sub-key "" holds the main value.
struct NumKV : std::map<std::int64_t, StringMap> {
  // The largest entry number, at least 0.
  std::int64_t GetMaxIndex() const;
  // Stores the entry under GetMaxIndex() + 1.
  void Append(StringMap entry);
};

struct EnumList {
  NumKV nkv;

  void Append(StringMap entry) { nkv.Append(std::move(entry)); }
  // The entry becomes number 0, every old one moves up by one.
  void InsertFirst(StringMap entry);
  // The number of an entry whose main value is `path`, or -1.
  std::int64_t FindByPath(std::string_view path) const;
  // Error "path not found: <path>" when there is none.
  u::Error FindByPathAndDelete(std::string_view path);
  // Builds the section anew (numbers 0, 1, ... in order) in place of the first
  // section called `name`; nothing is written when there is none.
  void WriteToIni(Ini& doc, std::string_view name) const;
};

// The numbered keys of a section. A key whose number part is not an integer ends
// the process: "Ошибка: error while parsing enumerated ini:<key> = <value>".
EnumList LoadEnumListFromSection(const Section& section);
// The same without ending the process: false and the offending item's text.
bool TryLoadEnumList(const Section& section, EnumList& list, std::string& badItem);

// Sets the key only when the value is not empty.
void appendNoEmpty(StringMap& map, const std::string& key, std::string value);
// The text in double quotes unless it already begins and ends with one.
std::string quoteIfNot(std::string_view text);

// Parses a decimal integer with an optional sign; false when it is not one or
// does not fit.
bool ParseInt64(std::string_view text, std::int64_t& value);

}  // namespace uini

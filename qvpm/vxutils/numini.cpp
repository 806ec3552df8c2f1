/*
 * Converts between a flat INI section and a list of numbered entries. Reading groups keys by the
 * number found in them, and storing rebuilds the section from the list with fresh numbers, so
 * numbers are not stable across a read and a write.
 */
#include "qvpm/vxutils/numini.h"

#include "host/host.h"

namespace vxutils {
namespace {

// The digit run from the first digit on is the number; the rest the sub-key.
bool parseNumberedKey(const std::string& key, std::int64_t& number, std::string& subKey) {
  // The text before the first digit is not checked: "Filter3.icon" gives 3 and ".icon", and
  // "X3.icon" would give the same.
  const size_t first = key.find_first_of("0123456789");
  if (first == std::string::npos) {
    return false;
  }
  size_t end = first;
  while (end < key.size() && key[end] >= '0' && key[end] <= '9') {
    ++end;
  }
  if (!uini::ParseInt64(std::string_view(key).substr(first, end - first), number)) {
    return false;
  }
  subKey = key.substr(end);
  return true;
}

}  // namespace

std::tuple<uini::Ini, uini::NumKV, u::Error> ReadNumberedIni(const std::string& path, const std::string& section) {
  auto [doc, error] = uini::Load(path, true);
  if (error) {
    u::Debug("не удалось прочитать ini-файл: ", path);
    return {std::move(doc), uini::NumKV{}, error};
  }
  if (doc.incomplete) {
    // Writing it back would lose the unread rest: the caller warns and leaves it.
    return {std::move(doc), uini::NumKV{}, u::Error(path + ": not read to its end")};
  }
  // The section is parsed before doc is moved into the result on the next line.
  uini::NumKV list = ParseNumbered(doc.Section(section));
  return {std::move(doc), std::move(list), u::Error()};
}

uini::NumKV ParseNumbered(const uini::Section& section) {
  uini::NumKV list;
  for (const uini::Item* item : section.IterItems()) {
    std::int64_t number = 0;
    std::string subKey;
    if (parseNumberedKey(item->Key, number, subKey)) {
      // When two keys give the same number and sub-key, such as "Filter3" and "Filter03", the
      // later one wins.
      list[number].insert_or_assign(std::move(subKey), item->Value);
    }
  }
  return list;
}

void WriteNumberedIni(uini::Ini& doc, const uini::NumKV& list) {
  StoreNumbered(doc, list);
  u::Check(doc.Write(), "cant write ini");
}

void StoreNumbered(uini::Ini& doc, const uini::NumKV& list) {
  uini::Section& section = doc.Section(host::kUserAssocSection);
  // Clearing first keeps keys of removed entries from surviving beside the new ones.
  section.Clear();
  std::int64_t i = 0;
  for (const auto& [number, values] : list) {
    if (number < 1) {
      continue;
    }
    // Only kept entries advance the counter, so numbers 0, 2 and 5 leave entries 1 and 2.
    ++i;
    for (const auto& [subKey, value] : values) {
      section.SetKey("Filter" + std::to_string(i) + subKey, value);
    }
  }
}

}  // namespace vxutils

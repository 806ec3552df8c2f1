#include "qvpm/uini/enumerated.h"

#include <algorithm>
#include <charconv>

#include "qvpm/uini/helpers.h"

namespace uini {

bool ParseInt64(std::string_view text, std::int64_t& value) {
  // from_chars takes a minus but no plus, so one plus is dropped here. "+-5" keeps its plus and is
  // therefore refused.
  if (text.starts_with('+') && text.size() > 1 && text[1] != '-') {
    text.remove_prefix(1);
  }
  if (text.empty()) {
    return false;
  }
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Digits followed by other text, as in "12x", fail because end stops early; value may already be
  // changed by then.
  return ec == std::errc() && end == text.data() + text.size();
}

std::int64_t NumKV::GetMaxIndex() const { return empty() ? 0 : std::max<std::int64_t>(0, rbegin()->first); }

void NumKV::Append(StringMap entry) {
  const std::int64_t max = GetMaxIndex();
  if (max == INT64_MAX) {
    return;  // no number left above it; only a hand-made file gets here
  }
  insert_or_assign(max + 1, std::move(entry));
}

void EnumList::InsertFirst(StringMap entry) {
  NumKV moved;
  moved.emplace(0, std::move(entry));
  for (auto& [number, values] : nkv) {
    if (number != INT64_MAX) {
      moved.insert_or_assign(number + 1, std::move(values));
    }
  }
  nkv = std::move(moved);
}

std::int64_t EnumList::FindByPath(std::string_view path) const {
  for (const auto& [number, values] : nkv) {
    const auto main = values.find("");
    if (main != values.end() && main->second == path) {
      return number;
    }
  }
  return -1;
}

u::Error EnumList::FindByPathAndDelete(std::string_view path) {
  for (auto it = nkv.begin(); it != nkv.end(); ++it) {
    const auto main = it->second.find("");
    if (main != it->second.end() && main->second == path) {
      // The loop must end here, since erase invalidates the iterator. A later entry with the same
      // path stays.
      nkv.erase(it);
      return {};
    }
  }
  return u::Error("path not found: " + std::string(path));
}

void EnumList::WriteToIni(Ini& doc, std::string_view name) const {
  auto section = MakeSection(std::string(name));
  std::int64_t k = 0;
  for (const auto& [number, values] : nkv) {
    // Negative numbers are left out and do not advance k: entries -1, 2 and 7 are written as 0 and
    // 1.
    if (number < 0) {
      continue;
    }
    for (const auto& [subKey, value] : values) {
      section->Append(subKey.empty() ? std::to_string(k) : std::to_string(k) + "_" + subKey, value);
    }
    ++k;
  }
  doc.ReplaceSection(name, std::move(section));
}

EnumList LoadEnumListFromSection(const Section& section) {
  EnumList list;
  std::string badItem;
  if (!TryLoadEnumList(section, list, badItem)) {
    fatal("error while parsing enumerated ini:" + badItem);
  }
  return list;
}

bool TryLoadEnumList(const Section& section, EnumList& list, std::string& badItem) {
  for (const Item* item : section.IterItems()) {
    const std::string_view key = item->Key;
    const size_t first = key.find('_');
    std::string_view numberText = key.substr(0, first);
    std::string subKey;
    if (first != std::string_view::npos) {
      const size_t second = key.find('_', first + 1);
      // For "12_view_x" the underscores are at 2 and 7, so the sub-key is the four characters
      // "view" and the rest is ignored.
      subKey = key.substr(first + 1, second == std::string_view::npos ? std::string_view::npos : second - first - 1);
    }
    std::int64_t number = 0;
    if (!ParseInt64(numberText, number)) {
      badItem = item->String();
      return false;
    }
    // Keys with the same number and sub-key share a slot, and the later one wins. Items stored
    // before a bad key stay in the list.
    list.nkv[number].insert_or_assign(std::move(subKey), item->Value);
  }
  return true;
}

void appendNoEmpty(StringMap& map, const std::string& key, std::string value) {
  if (!value.empty()) {
    map.insert_or_assign(key, std::move(value));
  }
}

std::string quoteIfNot(std::string_view text) {
  if (!text.empty() && text.front() == '"' && text.back() == '"') {
    return std::string(text);
  }
  return "\"" + std::string(text) + "\"";
}

}  // namespace uini

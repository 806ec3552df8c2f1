/*
 * Packs sorted key and value views into one buffer and decodes them back out. A change unpacks the
 * buffer into a list of views, edits that list and hands it to assign, which packs a fresh buffer.
 * Reading goes through const_iterator, which decodes one entry at a time, so find, at and size
 * scan from the start. The views and iterators handed out point into the map's buffer and are
 * invalid once it is replaced.
 */
#include "qvpm/uini/compact_map.h"

#include <algorithm>
#include <stdexcept>

namespace uini {
namespace {

// Writes seven bits per byte, lowest group first, with the high bit set on each byte but the last:
// 300 becomes 0xAC 0x02.
void putLength(std::string& out, std::size_t length) {
  while (length >= 0x80) {
    out.push_back(static_cast<char>((length & 0x7F) | 0x80));
    length >>= 7;
  }
  out.push_back(static_cast<char>(length));
}

// The buffer is only ever written by putLength, so a length always ends
// within it.
std::size_t getLength(const std::string& in, std::size_t& pos) {
  std::size_t length = 0;
  for (int shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(in[pos++]);
    // Undoes putLength: 0xAC gives 44, then 0x02 shifted by 7 adds 256, making 300.
    length |= static_cast<std::size_t>(byte & 0x7F) << shift;
    if (byte < 0x80) {
      return length;
    }
  }
}

// Must count the bytes putLength writes: one for 127, two for 128.
std::size_t lengthSize(std::size_t length) {
  std::size_t bytes = 1;
  for (; length >= 0x80; length >>= 7) {
    ++bytes;
  }
  return bytes;
}

// Sections are short: sorting them in place is quicker than stable_sort, which
// allocates a buffer on every call.
constexpr std::size_t kShortList = 32;

template <typename Less>
void insertionSort(std::vector<CompactMap::Entry>& entries, Less less) {
  for (std::size_t i = 1; i < entries.size(); ++i) {
    const CompactMap::Entry moving = entries[i];
    std::size_t j = i;
    // The strict comparison stops at an equal key, so equal keys keep their input order, which
    // lets the last one win in FromUnsorted.
    for (; j > 0 && less(moving, entries[j - 1]); --j) {
      entries[j] = entries[j - 1];
    }
    entries[j] = moving;
  }
}

std::string_view getText(const std::string& in, std::size_t& pos) {
  const std::size_t length = getLength(in, pos);
  const std::string_view text(in.data() + pos, length);
  pos += length;
  return text;
}

}  // namespace

CompactMap::const_iterator::const_iterator(const std::string* buffer, std::size_t pos)
    : buffer_(buffer), pos_(pos), next_(pos) {
  // At the end nothing is decoded and next_ stays equal to pos_. For the last entry next_ reaches
  // the buffer's size, so ++ yields end().
  if (pos_ < buffer_->size()) {
    entry_.first = getText(*buffer_, next_);
    entry_.second = getText(*buffer_, next_);
  }
}

CompactMap::const_iterator& CompactMap::const_iterator::operator++() {
  *this = const_iterator(buffer_, next_);
  return *this;
}

CompactMap::const_iterator CompactMap::const_iterator::operator++(int) {
  const_iterator before = *this;
  ++*this;
  return before;
}

CompactMap::CompactMap(std::initializer_list<Entry> entries) {
  std::vector<Entry> list(entries);
  *this = FromUnsorted(list);
}

CompactMap CompactMap::FromUnsorted(std::vector<Entry>& entries) {
  const auto byKey = [](const Entry& a, const Entry& b) { return a.first < b.first; };
  if (entries.size() <= kShortList) {
    insertionSort(entries, byKey);
  } else {
    std::stable_sort(entries.begin(), entries.end(), byKey);
  }
  // Of a run of equal keys keep the last, as repeated assignments would.
  std::size_t kept = 0;
  // With a=1, b=2, a=3 the sorted list is a=1, a=3, b=2: the first is skipped, and a=3, b=2
  // remain. kept never passes i, so no unread entry is overwritten.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i + 1 < entries.size() && entries[i + 1].first == entries[i].first) {
      continue;
    }
    entries[kept++] = entries[i];
  }
  entries.resize(kept);
  CompactMap map;
  map.assign(entries);
  return map;
}

void CompactMap::assign(const std::vector<Entry>& sorted) {
  std::size_t total = 0;
  for (const Entry& e : sorted) {
    // Gives the exact size, so the appends below need no regrowth: "ab" with "xyz" takes 1 + 2 + 1
    // + 3 = 7 bytes.
    total += lengthSize(e.first.size()) + e.first.size() + lengthSize(e.second.size()) + e.second.size();
  }
  std::string built;
  built.reserve(total);
  for (const Entry& e : sorted) {
    putLength(built, e.first.size());
    built.append(e.first);
    putLength(built, e.second.size());
    built.append(e.second);
  }
  buffer_ = std::move(built);  // the entries may point into the old buffer until here
}

std::vector<CompactMap::Entry> CompactMap::entries() const { return std::vector<Entry>(begin(), end()); }

CompactMap::const_iterator CompactMap::find(std::string_view key) const {
  for (auto it = begin(); it != end(); ++it) {
    if (it.entry_.first == key) {
      return it;
    }
  }
  return end();
}

std::string_view CompactMap::at(std::string_view key) const {
  const auto it = find(key);
  if (it == end()) {
    throw std::out_of_range("CompactMap::at: " + std::string(key));
  }
  return it.entry_.second;
}

std::size_t CompactMap::size() const { return static_cast<std::size_t>(std::distance(begin(), end())); }

void CompactMap::insert_or_assign(std::string_view key, std::string_view value) {
  std::vector<Entry> list = entries();
  // The list is in key order, so this finds either the key or the one place where inserting it
  // keeps the order.
  const auto place = std::lower_bound(list.begin(), list.end(), key,
                                      [](const Entry& e, std::string_view k) { return e.first < k; });
  if (place != list.end() && place->first == key) {
    place->second = value;
  } else {
    list.insert(place, Entry{key, value});
  }
  assign(list);
}

bool CompactMap::erase(std::string_view key) {
  std::vector<Entry> list = entries();
  const auto gone = std::remove_if(list.begin(), list.end(), [&](const Entry& e) { return e.first == key; });
  if (gone == list.end()) {
    // An absent key leaves the buffer as it is, so existing views and iterators stay valid.
    return false;
  }
  list.erase(gone, list.end());
  assign(list);
  return true;
}

}  // namespace uini

#include "qvpm/uini/compact_map.h"

#include <algorithm>
#include <stdexcept>

namespace uini {
namespace {

// Writes a length at `at`; returns the position after it.
std::size_t putLength(char* out, std::size_t at, std::size_t length) {
  while (length >= 0x80) {
    out[at++] = static_cast<char>((length & 0x7F) | 0x80);
    length >>= 7;
  }
  out[at++] = static_cast<char>(length);
  return at;
}

// The buffer is only ever written by putLength, so a length always ends
// within it.
std::size_t getLength(const char* in, std::size_t& pos) {
  std::size_t length = 0;
  for (int shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(in[pos++]);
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

}  // namespace

CompactMap::const_iterator CompactMap::const_iterator::operator++(int) {
  const_iterator before = *this;
  ++*this;
  return before;
}

CompactMap::CompactMap(std::initializer_list<Entry> entries) {
  std::vector<Entry> list(entries);
  *this = FromUnsorted(list);
}

CompactMap CompactMap::FromUnsorted(std::vector<Entry>& entries, CompactArena* arena) {
  // Keys mostly differ in their first byte: compared there without a call.
  const auto byKey = [](const Entry& a, const Entry& b) {
    if (!a.first.empty() && !b.first.empty() && a.first.front() != b.first.front()) {
      return static_cast<unsigned char>(a.first.front()) < static_cast<unsigned char>(b.first.front());
    }
    return a.first < b.first;
  };
  if (entries.size() <= kShortList) {
    insertionSort(entries, byKey);
  } else {
    std::stable_sort(entries.begin(), entries.end(), byKey);
  }
  // Of a run of equal keys keep the last, as repeated assignments would.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i + 1 < entries.size() && entries[i + 1].first == entries[i].first) {
      continue;
    }
    entries[kept++] = entries[i];
  }
  entries.resize(kept);
  CompactMap map;
  map.assign(entries, arena);
  return map;
}

void CompactMap::assign(const std::vector<Entry>& sorted, CompactArena* arena) {
  std::size_t total = 0;
  for (const Entry& e : sorted) {
    total += lengthSize(e.first.size()) + e.first.size() + lengthSize(e.second.size()) + e.second.size();
  }
  std::shared_ptr<const void> owner;
  char* built = nullptr;
  if (total == 0) {
    // the empty map needs no buffer
  } else if (arena) {
    built = arena->allocate(total, owner);
  } else {
    auto own = std::make_shared_for_overwrite<char[]>(total);
    built = own.get();
    owner = std::move(own);
  }
  std::size_t at = 0;
  for (const Entry& e : sorted) {
    at = putLength(built, at, e.first.size());
    e.first.copy(built + at, e.first.size());
    at = putLength(built, at + e.first.size(), e.second.size());
    e.second.copy(built + at, e.second.size());
    at += e.second.size();
  }
  // The entries may point into the old buffer until here.
  data_ = built;
  size_ = total;
  owner_ = std::move(owner);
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

bool CompactMap::findValue(std::string_view key, std::string_view& value) const {
  std::size_t pos = 0;
  while (pos < size_) {
    const std::size_t keySize = getLength(data_, pos);
    const char* keyAt = data_ + pos;
    pos += keySize;
    const std::size_t valueSize = getLength(data_, pos);
    if (keySize != 0 && !key.empty() && keyAt[0] != key[0]) {
      // Keys are in byte order: past the first byte, the key is not here.
      if (static_cast<unsigned char>(keyAt[0]) > static_cast<unsigned char>(key[0])) {
        return false;
      }
    } else if (keySize == key.size() && std::string_view(keyAt, keySize) == key) {
      value = std::string_view(data_ + pos, valueSize);
      return true;
    }
    pos += valueSize;
  }
  return false;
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
  const auto place =
      std::lower_bound(list.begin(), list.end(), key, [](const Entry& e, std::string_view k) { return e.first < k; });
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

struct CompactArena::Blocks {
  std::vector<std::unique_ptr<char[]>> list;
};

CompactArena::CompactArena() : blocks_(std::make_shared<Blocks>()) {}

char* CompactArena::allocate(std::size_t bytes, std::shared_ptr<const void>& owner) {
  owner = blocks_;
  return allocate(bytes);
}

char* CompactArena::allocate(std::size_t bytes) {
  // Blocks large enough that a catalogue takes a few dozen; a section larger
  // than a block gets one of its own.
  constexpr std::size_t kBlockBytes = 256 * 1024;
  if (bytes > left_) {
    const std::size_t size = std::max(bytes, kBlockBytes);
    blocks_->list.push_back(std::make_unique_for_overwrite<char[]>(size));
    char* block = blocks_->list.back().get();
    if (size > kBlockBytes) {
      return block;  // its own block; the current one keeps its room
    }
    free_ = block;
    left_ = size;
  }
  char* room = free_;
  free_ += bytes;
  left_ -= bytes;
  return room;
}

}  // namespace uini

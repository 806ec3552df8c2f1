// A small string-to-string map kept in one buffer: the keys of a repository
// section. A catalogue holds tens of thousands of sections of about ten keys
// each; a node per key made loading a catalogue cost more in allocations than
// in parsing, and its memory several times the file's size.
//
// The buffer holds the entries in byte order of their keys, each as the key's
// length, the key, the value's length and the value (lengths as variable-size
// integers). Lookups scan it: sections are short. Every change rebuilds the
// buffer, which keeps it canonical, so equal maps have equal buffers.
//
// Buffers never change once built, so copies share them. A map built alone owns
// its buffer; the maps of a whole file are built into one CompactArena, whose
// blocks live as long as any map built there: no allocation per section.
#pragma once
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace uini {

class CompactMap {
 public:
  using Entry = std::pair<std::string_view, std::string_view>;

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Entry;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = Entry;

    const_iterator() = default;
    Entry operator*() const { return entry_; }
    // `it->second` as with a std::map iterator.
    struct Arrow {
      Entry entry;
      const Entry* operator->() const { return &entry; }
    };
    Arrow operator->() const { return Arrow{entry_}; }
    const_iterator& operator++() {
      pos_ = next_;
      load();
      return *this;
    }
    const_iterator operator++(int);
    bool operator==(const const_iterator& other) const { return pos_ == other.pos_; }

   private:
    friend class CompactMap;
    // Inline: writing and dumping a catalogue walks a million entries.
    const_iterator(const char* buffer, std::size_t size, std::size_t pos)
        : buffer_(buffer), size_(size), pos_(pos), next_(pos) {
      load();
    }
    void load() {
      if (pos_ < size_) {
        entry_.first = text();
        entry_.second = text();
      }
    }
    // The length at next_ (written by putLength, so it ends within the buffer),
    // then the text it counts; next_ moves past both.
    std::string_view text() {
      std::size_t length = 0;
      for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(buffer_[next_++]);
        length |= static_cast<std::size_t>(byte & 0x7F) << shift;
        if (byte < 0x80) {
          break;
        }
      }
      const std::string_view view(buffer_ + next_, length);
      next_ += length;
      return view;
    }

    const char* buffer_ = nullptr;
    std::size_t size_ = 0;
    std::size_t pos_ = 0;
    std::size_t next_ = 0;
    Entry entry_;
  };
  using iterator = const_iterator;

  CompactMap() = default;
  CompactMap(std::initializer_list<Entry> entries);
  // From entries in any order; of equal keys the last one wins. Reorders and
  // shortens `entries`. With an arena the buffer is taken from it.
  static CompactMap FromUnsorted(std::vector<Entry>& entries, class CompactArena* arena = nullptr);

  const_iterator begin() const { return const_iterator(data_, size_, 0); }
  const_iterator end() const { return const_iterator(data_, size_, size_); }
  const_iterator find(std::string_view key) const;
  // Sets `value` to the key's value when present: the lookup of the listings,
  // which compares lengths before bytes and builds no iterator.
  bool findValue(std::string_view key, std::string_view& value) const;
  bool contains(std::string_view key) const { return find(key) != end(); }
  // The value of a present key; throws std::out_of_range otherwise.
  std::string_view at(std::string_view key) const;
  bool empty() const { return size_ == 0; }
  std::size_t size() const;

  void insert_or_assign(std::string_view key, std::string_view value);
  // Removes the key; false when it was absent.
  bool erase(std::string_view key);
  // Removes every entry the predicate holds for; the count removed.
  template <typename Predicate>
  std::size_t eraseIf(Predicate holds) {
    std::vector<Entry> kept = entries();
    const std::size_t before = kept.size();
    std::erase_if(kept, holds);
    if (kept.size() != before) {
      assign(kept);
    }
    return before - kept.size();
  }

  bool operator==(const CompactMap& other) const { return bytes() == other.bytes(); }

 private:
  friend class CompactArena;
  // Builds the buffer from entries sorted by key without duplicates.
  void assign(const std::vector<Entry>& sorted, CompactArena* arena = nullptr);
  std::vector<Entry> entries() const;
  std::string_view bytes() const { return {data_, size_}; }

  const char* data_ = nullptr;
  std::size_t size_ = 0;
  std::shared_ptr<const void> owner_;  // what keeps data_ alive
};

// Blocks that the buffers of many maps are cut from. Maps built here keep the
// blocks alive; the arena itself may go before them.
class CompactArena {
 public:
  CompactArena();
  // Room for `bytes` that lives as long as the returned owner.
  char* allocate(std::size_t bytes, std::shared_ptr<const void>& owner);
  // Room for `bytes` that lives as long as the arena, or a moved-to arena.
  char* allocate(std::size_t bytes);

 private:
  struct Blocks;
  std::shared_ptr<Blocks> blocks_;
  char* free_ = nullptr;
  std::size_t left_ = 0;
};

}  // namespace uini

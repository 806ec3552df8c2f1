/*
 * Holds CompactMap against std::map for building, changing and erasing, then tests findValue on
 * keys chosen to be easily confused.
 */
#include "qvpm/uini/compact_map.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

namespace {

using uini::CompactMap;

// A std::map would hide wrong order or repeated keys in the source, so the size and the first key
// are checked separately.
std::map<std::string, std::string> asMap(const CompactMap& m) {
  std::map<std::string, std::string> out;
  for (const auto& [key, value] : m) {
    out.emplace(key, value);
  }
  return out;
}

TEST(CompactMap, BehavesLikeAnOrderedMap) {
  const std::string longValue(300, 'v');  // lengths over 127 take two bytes
  // The key `b` comes twice and the later value, 2, must win, leaving four entries out of five.
  std::vector<CompactMap::Entry> unsorted{{"b", "1"}, {"a", "x"}, {"", "empty key"}, {"b", "2"}, {"c", longValue}};
  CompactMap m = CompactMap::FromUnsorted(unsorted);
  const std::map<std::string, std::string> expected{{"", "empty key"}, {"a", "x"}, {"b", "2"}, {"c", longValue}};
  EXPECT_EQ(asMap(m), expected);
  EXPECT_EQ(m.size(), 4u);
  EXPECT_EQ(m.begin()->first, "");
  EXPECT_EQ(m.at("c"), longValue);
  EXPECT_THROW(m.at("zz"), std::out_of_range);
  EXPECT_EQ(m.find("zz"), m.end());

  m.insert_or_assign("ab", m.at("a"));  // a value taken from the map itself
  // Replaces a value with a shorter, empty one; the key must stay present.
  m.insert_or_assign("b", "");
  EXPECT_TRUE(m.erase("c"));
  EXPECT_FALSE(m.erase("c"));
  EXPECT_EQ(m, (CompactMap{{"b", ""}, {"ab", "x"}, {"a", "x"}, {"", "empty key"}}));
  // Both `ab` and `a` hold x by now, so two entries go in one pass and the count is returned.
  EXPECT_EQ(m.eraseIf([](const CompactMap::Entry& e) { return e.second == "x"; }), 2u);
  EXPECT_EQ(asMap(m), (std::map<std::string, std::string>{{"", "empty key"}, {"b", ""}}));
  EXPECT_TRUE(CompactMap().empty());
  EXPECT_FALSE(m.empty());
}

// The listing's lookup: every present key found, every absent one not, with keys
// whose first bytes lie on either side of 0x80 and share first bytes.
TEST(CompactMap, FindValueFindsExactlyThePresentKeys) {
  const CompactMap m{{"", "e"},     {"name", "n"}, {"names", "ns"},
                     {"nb", "b"},   {"size", "s"}, {"\xD0\xB8\xD0\xBC\xD1\x8F", "cyr"},
                     {"\xFF", "ff"}};
  const std::pair<const char*, const char*> present[] = {
      {"", "e"},     {"name", "n"}, {"names", "ns"}, {"nb", "b"}, {"size", "s"}, {"\xD0\xB8\xD0\xBC\xD1\x8F", "cyr"},
      {"\xFF", "ff"}};
  for (const auto& [key, value] : present) {
    // Set beforehand so that a hit is seen to overwrite it and, further down, a miss to leave it
    // alone.
    std::string_view found = "unset";
    EXPECT_TRUE(m.findValue(key, found)) << key;
    EXPECT_EQ(found, value) << key;
  }
  // Near misses: `nam` is a prefix of a present key, `namez` differs from `names` in its last
  // byte, and \xD0 is only the start of a longer key.
  for (const char* absent :
       {"a", "nam", "namez", "nc", "o", "z", "\x7F", "\xD0", "\xD0\xB8\xD0\xBC", "\xFE", "\xFF\xFF"}) {
    std::string_view found = "unset";
    EXPECT_FALSE(m.findValue(absent, found)) << absent;
    EXPECT_EQ(found, "unset") << absent;
  }
  std::string_view found;
  EXPECT_FALSE(CompactMap().findValue("name", found));
  const CompactMap one{{"x", "1"}};
  // An empty key that is absent must not match the single entry there is.
  EXPECT_FALSE(one.findValue("", found));
}

}  // namespace

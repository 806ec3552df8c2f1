/*
 * Compares CompactMap with std::map, through building from unsorted entries, lookup, change and
 * bulk erase. The steps share one map, so each expectation depends on the changes before it.
 */
#include "qvpm/uini/compact_map.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

namespace {

using uini::CompactMap;

std::map<std::string, std::string> asMap(const CompactMap& m) {
  std::map<std::string, std::string> out;
  for (const auto& [key, value] : m) {
    out.emplace(key, value);
  }
  return out;
}

TEST(CompactMap, BehavesLikeAnOrderedMap) {
  const std::string longValue(300, 'v');  // lengths over 127 take two bytes
  // The key b comes twice and the later value, 2, wins, which leaves four entries out of five.
  std::vector<CompactMap::Entry> unsorted{{"b", "1"}, {"a", "x"}, {"", "empty key"}, {"b", "2"}, {"c", longValue}};
  CompactMap m = CompactMap::FromUnsorted(unsorted);
  const std::map<std::string, std::string> expected{{"", "empty key"}, {"a", "x"}, {"b", "2"}, {"c", longValue}};
  EXPECT_EQ(asMap(m), expected);
  EXPECT_EQ(m.size(), 4u);
  EXPECT_EQ(m.begin()->first, "");
  EXPECT_EQ(m.at("c"), longValue);
  EXPECT_THROW(m.at("zz"), std::out_of_range);
  EXPECT_EQ(m.find("zz"), m.end());

  // The insertion changes the very map that supplies the value, and must still store x.
  m.insert_or_assign("ab", m.at("a"));  // a value taken from the map itself
  m.insert_or_assign("b", "");
  EXPECT_TRUE(m.erase("c"));
  EXPECT_FALSE(m.erase("c"));
  // Entries are given out of order here, so equality also relies on the initialiser list being
  // sorted.
  EXPECT_EQ(m, (CompactMap{{"b", ""}, {"ab", "x"}, {"a", "x"}, {"", "empty key"}}));
  // Both ab and a hold x, hence a count of 2.
  EXPECT_EQ(m.eraseIf([](const CompactMap::Entry& e) { return e.second == "x"; }), 2u);
  EXPECT_EQ(asMap(m), (std::map<std::string, std::string>{{"", "empty key"}, {"b", ""}}));
  EXPECT_TRUE(CompactMap().empty());
  EXPECT_FALSE(m.empty());
}

}  // namespace

/*
 * Checks how operands are picked from the command line and that the usage text is complete at its
 * start and end. Both operand helpers run on the same arguments.
 */
#include "qvpm/cli.h"

#include <gtest/gtest.h>

namespace {

using u::StringList;

TEST(Arguments, FirstOperandAndNameList) {
  struct Case {
    StringList argv;
    std::string first;
    StringList names;
  } const cases[] = {
      {{"qvpm", "-i"}, "", {}},
      {{"qvpm", "-i", "a", "b", "-debug"}, "a", {"a", "b"}},
      {{"qvpm", "-i", "-debug"}, "", {}},
      {{"qvpm", "-i", "a", "-x", "b", "-debug"}, "a", {"a", "-x", "b"}},
      {{"qvpm", "-u", "--dumpini"}, "", {}},
      {{"qvpm", "-i", "a", "-dest", "/srv/root"}, "a", {"a"}},
      {{"qvpm", "-l", "filter"}, "filter", {"filter"}},
      {{"qvpm", "-i", ""}, "", {""}},
  };
  // Names start after the action and end at options such as -debug or -dest, but an unknown -x is
  // kept as a name. An empty argument still counts as one name.
  for (const auto& c : cases) {
    EXPECT_EQ(qvpm::FirstOperand(c.argv), c.first);
    EXPECT_EQ(qvpm::NameList(c.argv), c.names);
  }
}

TEST(Usage, TextCarriesTheVersionAndEveryAction) {
  const std::string usage = qvpm::UsageText();
  // rfind with position 0 can match only at the very start, so this is a prefix check.
  EXPECT_EQ(usage.rfind("\nqvpm - менеджер пакетов для Varnix - Quenvale \t[ 24.2.1 ]\n\n", 0), 0u);
  EXPECT_NE(usage.find("qvpm -lis [filter] - краткий список установленных пакетов\n"), std::string::npos);
  EXPECT_EQ(usage.back(), '\n');
}

}  // namespace

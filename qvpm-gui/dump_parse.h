// Reader of the catalogue dump that "qvpm -u --dumpini" writes after "[ОК]":
//   "\nSTART\n[_categories]\n" "<id>=<name>\n"...
//   "[<package id>]\n" "<key>=<value>\n"... (a newline in a value written as "\n")
//   "\nSTOP\n"
// Keys beginning with "__" are qvpm's markers of the comparison with what is installed
// ("__installed", "__updateable", "__force_update").
#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qvgui {

struct DumpCategory {
  std::string id;
  std::string name;
};

struct DumpPackage {
  std::string id;
  std::map<std::string, std::string, std::less<>> keys;

  std::string_view Get(std::string_view key) const;
  bool Flag(std::string_view key) const { return Get(key) == "true"; }
};

struct Dump {
  std::vector<DumpCategory> categories;
  std::vector<DumpPackage> packages;
};

enum class DumpResult { ok, noStart, noStop };

// The output before "START" (progress lines of the update) is skipped. Lines inside that
// are neither a section nor "key=value" are skipped too.
[[nodiscard]] DumpResult ParseDump(std::string_view output, Dump& out);

// "\n" (backslash, n) back to a newline; the dump writes nothing else escaped.
std::string UnescapeDumpValue(std::string_view value);

}  // namespace qvgui

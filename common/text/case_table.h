// Simple case mappings generated from the Unicode data by case_table.cmake at build
// time (case_table.cpp in the build folder). Each table rises by code point.
#pragma once
#include <cstddef>

namespace text::unicode {

struct CaseMapping {
  char32_t from;
  char32_t to;
};

// UnicodeData.txt's simple lowercase mapping.
extern const CaseMapping kLowerCase[];
extern const std::size_t kLowerCaseCount;
// CaseFolding.txt's simple case folding (statuses C and S).
extern const CaseMapping kCaseFolding[];
extern const std::size_t kCaseFoldingCount;

}  // namespace text::unicode

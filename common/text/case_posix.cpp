// Case rules of the native builds: Unicode's simple case mappings from the generated
// tables. Texts are mapped code point by code point; an unpaired surrogate stays as it is.
#include <algorithm>
#include <span>

#include "common/text/case.h"
#include "common/text/case_table.h"
#include "common/text/utf.h"

namespace text {
namespace {

using unicode::CaseMapping;

std::span<const CaseMapping> LowerTable() { return {unicode::kLowerCase, unicode::kLowerCaseCount}; }
std::span<const CaseMapping> FoldTable() { return {unicode::kCaseFolding, unicode::kCaseFoldingCount}; }

// The binary search finds the first entry whose `from` is not below `c`, so it relies on the table
// rising by `from`. A code point without an entry maps to itself.
char32_t MapOne(std::span<const CaseMapping> table, char32_t c) {
  auto found = std::lower_bound(table.begin(), table.end(), c,
                                [](const CaseMapping& m, char32_t value) { return m.from < value; });
  return found != table.end() && found->from == c ? found->to : c;
}

bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

std::u16string MapText(std::span<const CaseMapping> table, std::u16string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (IsHigh(s[i]) && i + 1 < s.size() && IsLow(s[i + 1])) {
      // For example D801 DC00 gives 0x10000 + (1 << 10) + 0 = U+10400, which is then looked up as
      // one letter.
      c = 0x10000 + ((static_cast<char32_t>(s[i]) - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    }
    AppendUtf16(out, MapOne(table, c));
  }
  return out;
}

}  // namespace

std::u16string LowerCase(std::u16string_view s) { return MapText(LowerTable(), s); }

// Both texts are folded in full first, so the comparison itself can stay an exact one.
bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
  return MapText(FoldTable(), a) == MapText(FoldTable(), b);
}

// The order is that of UTF-16 units, not code points: a character above U+FFFF begins with a unit
// from D800 to DBFF and so sorts before U+E000 to U+FFFF.
int CompareNoCase(std::u16string_view a, std::u16string_view b) {
  return MapText(FoldTable(), a).compare(MapText(FoldTable(), b));
}

}  // namespace text

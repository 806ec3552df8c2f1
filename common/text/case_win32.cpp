// Case rules of the Windows programs: the system's own functions.
#include <windows.h>

#include <algorithm>

#include "common/text/case.h"

namespace text {
namespace {

const wchar_t* Wide(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }
// An empty view may have no data; the system wants a valid pointer all the same.
const wchar_t* Wide(std::u16string_view s) { return s.empty() ? L"" : reinterpret_cast<const wchar_t*>(s.data()); }

// The system's functions take lengths as int or DWORD; texts here are far shorter.
int Length(std::u16string_view s) { return static_cast<int>(s.size()); }

}  // namespace

std::u16string LowerCase(std::u16string_view s) {
  std::u16string out(s);
  // ASCII letters lower alike under every rule: such a text does not need
  // user32, which a program may then never load.
  if (std::all_of(out.begin(), out.end(), [](char16_t c) { return c < 0x80; })) {
    for (char16_t& c : out) {
      if (c >= u'A' && c <= u'Z') {
        c = static_cast<char16_t>(c - u'A' + u'a');
      }
    }
    return out;
  }
  if (!out.empty()) {
    CharLowerBuffW(reinterpret_cast<wchar_t*>(out.data()), static_cast<DWORD>(out.size()));
  }
  return out;
}

bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
  return CompareStringOrdinal(Wide(a), Length(a), Wide(b), Length(b), TRUE) == CSTR_EQUAL;
}

int CompareNoCase(std::u16string_view a, std::u16string_view b) {
  // lstrcmpiW reads up to a terminating zero: the views are copied into strings.
  const std::u16string left(a), right(b);
  return lstrcmpiW(Wide(left), Wide(right));
}

}  // namespace text

// Case rules of all programs: lower-casing and comparing texts without regard to case.
// The Windows programs use the system's own functions (case_win32.cpp); the native
// builds use Unicode's simple case mappings, generated at build time from the Unicode
// data files (case_posix.cpp), so that tests see the same results on both.
#pragma once
#include <string>
#include <string_view>

namespace text {

// Every letter in its small form: CharLowerBuffW; natively the simple lowercase
// mapping of UnicodeData.txt. The length in code units stays the same.
std::u16string LowerCase(std::u16string_view s);
// UTF-8 in, UTF-8 out.
std::string LowerCaseUtf8(std::string_view s);

// True when the texts are equal ignoring case: CompareStringOrdinal with ignore-case;
// natively equal after simple case folding (CaseFolding.txt, statuses C and S).
bool EqualNoCase(std::u16string_view a, std::u16string_view b);

// Order of two texts ignoring case, < 0, 0 or > 0: lstrcmpiW, the system's linguistic
// order (so "_x" < "~t" < "7z" < "ab" < "a-c"); natively the code units after simple
// case folding, which the Unicode data alone can give.
int CompareNoCase(std::u16string_view a, std::u16string_view b);

}  // namespace text

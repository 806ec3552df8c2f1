// Texts in several scripts with their lower-case forms, shared by the tests of every
// program that lower-cases or compares keys, paths and names.
#pragma once
#include <string>

namespace text::testing {

struct CasePair {
  std::u16string upper;  // as typed
  std::u16string lower;  // LowerCase(upper); equal to it ignoring case
};

// Keys and paths in several scripts. Both rule sets agree on these; they differ only on
// a few corner characters (title-case digraphs such as U+01C5, letter-like symbols such
// as the Kelvin sign, the final sigma), which keys and paths hardly ever hold.
inline const CasePair kCasePairs[] = {
    {u"TXT", u"txt"},
    {u"C:\\Program Files\\ÄÖÜ\\Éclair.EXE", u"c:\\program files\\äöü\\éclair.exe"},
    {u"ŁÓDŹ Ő", u"łódź ő"},
    {u"ΑΒΓ", u"αβγ"},
    {u"ΣΟΦΊΑ.ΤΧΤ", u"σοφία.τχτ"},
    {u"D:\\ΈΡΓΑ\\ΩΜΕΓΑ.EXE", u"d:\\έργα\\ωμεγα.exe"},
    {u"ПРОГРАММА Ёж.EXE", u"программа ёж.exe"},
    {u"ЇЄҐІЎ", u"їєґіў"},
    {u"ԱԲԳ", u"աբգ"},
    {u"Ǆ", u"ǆ"},
    {u"ǄEMAL Ǉ Ǌ", u"ǆemal ǉ ǌ"},
    {u"7z_~-×÷", u"7z_~-×÷"},
    {u"日本語.ТЕКСТ", u"日本語.текст"},
    {u"", u""},
};

}  // namespace text::testing

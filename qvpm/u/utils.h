// Lists of strings, compared byte for byte.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace u {

using StringList = std::vector<std::string>;

// Position of the first element equal to `text`, or -1.
int IndexOf(const StringList& list, std::string_view text);
// First's elements then second's, each kept only at its first occurrence.
StringList ConcatUnique(const StringList& first, const StringList& second);
// Empty text: empty list. Otherwise cut at every separator, empty pieces kept.
StringList Split(std::string_view text, std::string_view separator);
bool ListEqualStrict(const StringList& a, const StringList& b);
// Same length and every element of `a` somewhere in `b` (multiplicity ignored).
bool ListEqualUnsorted(const StringList& a, const StringList& b);
// One command line into words: blanks outside quotes separate; then \" and \'
// lose their backslash and quotes and blanks are stripped from both ends.
StringList QuotedSplit(std::string_view text);

}  // namespace u

#include "qvpm/u/utils.h"

namespace u {

int IndexOf(const StringList& list, std::string_view text) {
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i] == text) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

StringList ConcatUnique(const StringList& first, const StringList& second) {
  StringList result;
  for (const StringList* list : {&first, &second}) {
    for (const std::string& element : *list) {
      // The first appearance sets the order, and repeats within one list go too: {b, a, b} and {a,
      // c} give {b, a, c}.
      if (IndexOf(result, element) == -1) {
        result.push_back(element);
      }
    }
  }
  return result;
}

StringList Split(std::string_view text, std::string_view separator) {
  StringList pieces;
  if (text.empty()) {
    return pieces;
  }
  if (separator.empty()) {
    pieces.emplace_back(text);
    return pieces;
  }
  // Separators at the edges yield empty pieces: ",a," split at "," gives "", "a" and "".
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(separator, start);
    if (at == std::string_view::npos) {
      pieces.emplace_back(text.substr(start));
      return pieces;
    }
    pieces.emplace_back(text.substr(start, at - start));
    start = at + separator.size();
  }
}

bool ListEqualStrict(const StringList& a, const StringList& b) { return a == b; }

bool ListEqualUnsorted(const StringList& a, const StringList& b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (const std::string& element : a) {
    if (IndexOf(b, element) == -1) {
      return false;
    }
  }
  return true;
}

namespace {

// The search resumes after each match, so inserted text is not replaced again. `from` must not be
// empty, as an empty match would never move on.
void replaceAll(std::string& s, std::string_view from, std::string_view to) {
  std::string out;
  size_t start = 0;
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, start)) {
    out.append(s, start, at - start).append(to);
    start = at + from.size();
  }
  s = out.append(s, start);
}

std::string stripQuotesAndBlanks(const std::string& word) {
  constexpr std::string_view kStrip = "\" '";
  const size_t first = word.find_first_not_of(kStrip);
  if (first == std::string::npos) {
    return {};
  }
  const size_t last = word.find_last_not_of(kStrip);
  return word.substr(first, last - first + 1);
}

}  // namespace

StringList QuotedSplit(std::string_view text) {
  StringList words;
  size_t start = 0;
  bool quoted = false;
  char quote = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // A blank inside quotes belongs to the word, so a "b c" gives two words. Several blanks in a
    // row add no empty words.
    if (i > 0 && c == ' ' && !quoted) {
      if (start < i) {
        words.emplace_back(text.substr(start, i - start));
      }
      start = i + 1;
    }
    const bool escaped = i > 0 && text[i - 1] == '\\';
    // Only the kind of quote that opened a section closes it: in "it's here" the apostrophe is
    // plain text.
    if ((c == '"' || c == '\'') && !escaped) {
      if (!quoted) {
        quoted = true;
        quote = c;
      } else if (c == quote) {
        quoted = false;
      }
    }
  }
  // The last word has no blank after it; an unclosed quote runs to the end of the text.
  if (start < text.size()) {
    words.emplace_back(text.substr(start));
  }
  // Done after the scan, which needs the backslashes to tell escaped quotes from real ones.
  for (std::string& word : words) {
    replaceAll(word, "\\\"", "\"");
    replaceAll(word, "\\'", "'");
    word = stripQuotesAndBlanks(word);
  }
  return words;
}

}  // namespace u

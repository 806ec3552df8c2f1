#include "ravlin/engine/text_prep.h"

namespace ravlin {

bool IsNameChar(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'@';
}

std::u16string PrepareText(std::u16string_view text, bool removeSpaces) {
  std::u16string out;
  out.reserve(text.size());
  bool inQuote = false;
  bool isLong = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i] == u'\t' ? u' ' : text[i];
    if (inQuote) {
      if (c == u'`' && !isLong) {
        out += kQuoteMark;
        inQuote = false;
      } else if (c == u'`' && i + 1 < text.size() && text[i + 1] == u'>') {
        out += kQuoteMark;
        inQuote = false;
        ++i;
      } else {
        out += c;
      }
      continue;
    }
    if (c == u'`') {
      // A long string keeps single backquotes as text and ends only at a backquote followed by >.
      // The < already copied becomes the opening mark, so a long string around one letter shrinks
      // from five characters to three.
      isLong = i > 0 && text[i - 1] == u'<' && !out.empty() && out.back() == u'<';
      if (isLong) {
        out.back() = kQuoteMark;
      } else {
        out += kQuoteMark;
      }
      inQuote = true;
    } else if (c == u';') {
      break;
    } else if (c != u' ' || !removeSpaces) {
      out += c;
    }
  }
  return out;
}

// For f(a,(b))+1 the name is f, the arguments are a,(b) and consumed is 8, which leaves +1 to the
// caller.
ParsedCall ParseCall(std::u16string_view text) {
  ParsedCall call;
  std::size_t pos = 0;
  while (pos < text.size() && (IsNameChar(text[pos]) || text[pos] == u'#')) {
    ++pos;
  }
  call.name = text.substr(0, pos);
  if (pos >= text.size() || text[pos] != u'(') {
    call.consumed = pos;
    return call;
  }
  int depth = 1;
  bool inQuote = false;
  std::size_t p = pos + 1;
  for (; p < text.size(); ++p) {
    char16_t c = text[p];
    if (c == kQuoteMark) {
      inQuote = !inQuote;
    } else if (!inQuote && c == u'(') {
      ++depth;
    } else if (!inQuote && c == u')' && --depth == 0) {
      break;
    }
  }
  call.arguments = text.substr(pos + 1, p - pos - 1);
  if (p >= text.size()) {
    call.name = {};
    call.consumed = text.size();
  } else {
    call.consumed = p + 1;
  }
  return call;
}

std::size_t FindTopLevel(std::u16string_view text, std::size_t pos, std::u16string_view separators) {
  int depth = 0;
  bool inQuote = false;
  for (; pos < text.size(); ++pos) {
    char16_t c = text[pos];
    if (c == kQuoteMark) {
      inQuote = !inQuote;
    } else if (inQuote) {
      continue;
    } else if (c == u'(') {
      ++depth;
    } else if (c == u')') {
      // A stray closing parenthesis leaves the depth at 0; a negative depth would hide the
      // separators after it.
      depth = depth > 0 ? depth - 1 : 0;
    } else if (depth == 0 && separators.find(c) != std::u16string_view::npos) {
      return pos;
    }
  }
  return text.size();
}

std::vector<std::u16string_view> SplitArguments(std::u16string_view raw) {
  std::vector<std::u16string_view> args;
  std::size_t pos = 0;
  // The text a,,b, gives a, an empty argument and b: the last comma moves pos to the end, which
  // stops the loop.
  while (pos < raw.size()) {
    std::size_t end = FindTopLevel(raw, pos, u",");
    args.push_back(raw.substr(pos, end - pos));
    pos = end + 1;
  }
  return args;
}

std::u16string_view UnquoteField(std::u16string_view field) {
  if (field.empty() || field.front() != kQuoteMark) {
    return field;
  }
  field.remove_prefix(1);
  if (!field.empty() && field.back() == kQuoteMark) {
    field.remove_suffix(1);
  }
  return field;
}

}  // namespace ravlin

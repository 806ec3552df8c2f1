// String functions: each stores its result in the target variable named first.
#include "oncue/args.h"
#include "oncue/commands.h"
#include "oncue/number_text.h"
#include "oncue/text_limit.h"

namespace oncue {
namespace {

// Copy(s, p, n): from position p (1-based, below 1 counts as 1), at most n characters.
std::u16string Copy(const std::u16string& s, std::int64_t p, std::int64_t n) {
  // Copying 2 characters of abcdef from position 3 gives cd. A start below 1 moves to 1 without
  // shortening `n`.
  if (p < 1) p = 1;
  if (n <= 0 || p > static_cast<std::int64_t>(s.size())) return {};
  return s.substr(static_cast<size_t>(p - 1), static_cast<size_t>(std::min<std::int64_t>(n, s.size())));
}

// Reads the optional /S switch, the target and `count` expanded texts.
struct TStrArgs {
  bool caseSensitive = false;
  std::u16string var;
  std::vector<std::u16string> texts;
  bool ok = false;
};

// Reads in the order switches, target, texts, and takes all of them even if the target turns out
// to be invalid. Callers must test `ok` before storing. Missing arguments arrive as empty texts.
TStrArgs ReadStrArgs(TEngine& e, std::u16string& s, size_t count, bool withSwitch) {
  TStrArgs a;
  if (withSwitch) {
    ReadSwitches(e, s, [&](const std::u16string& arg) { return SwitchIs(arg, u"/S") && (a.caseSensitive = true); });
  } else {
    // Functions without /S know no switch, so each one given is reported with message 4 and
    // skipped.
    ReadSwitches(e, s, [](const std::u16string&) { return false; });
  }
  a.var = e.NextArg(s);
  for (size_t i = 0; i < count; ++i) a.texts.push_back(e.Expand(e.NextArg(s)));
  a.ok = CheckTarget(e, a.var);
  return a;
}

void Store(TEngine& e, const TStrArgs& a, const std::u16string& value) { e.SetVar(a.var, value, TVarType::vtNormal); }

// Both texts in small letters unless /S asked for an exact comparison.
void Fold(TEngine& e, const TStrArgs& a, std::u16string& x, std::u16string& y) {
  if (a.caseSensitive) return;
  x = e.sys.Lower(x);
  y = e.sys.Lower(y);
}

// Searches the folded text but copies from the original, which keeps the case of the untouched
// parts. Positions must therefore agree in both, so folding must not change lengths. `foldedFind`
// must not be empty, or the search would stay in one place; CmdStrReplace rules that out.
std::u16string ReplaceAll(const std::u16string& text, const std::u16string& find, const std::u16string& with,
                          const std::u16string& foldedText, const std::u16string& foldedFind) {
  std::u16string out;
  size_t pos = 0;
  for (size_t at = foldedText.find(foldedFind); at != std::u16string::npos; at = foldedText.find(foldedFind, pos)) {
    CheckTextSize(out.size() + (at - pos) + with.size());
    out.append(text, pos, at - pos);
    out += with;
    // The search goes on behind the match in the source text, so inserted text is not searched
    // again. With x replaced by xx, axb becomes axxb and the loop ends.
    pos = at + find.size();
  }
  out.append(text, pos, std::u16string::npos);
  return out;
}

}  // namespace

void CmdStrUpper(TEngine& e, std::u16string s) {
  auto a = ReadStrArgs(e, s, 1, false);
  if (a.ok) Store(e, a, e.sys.Upper(a.texts[0]));
}

void CmdStrLower(TEngine& e, std::u16string s) {
  auto a = ReadStrArgs(e, s, 1, false);
  if (a.ok) Store(e, a, e.sys.Lower(a.texts[0]));
}

void CmdStrMid(TEngine& e, std::u16string s) {
  auto a = ReadStrArgs(e, s, 3, false);
  if (!a.ok) return;
  const std::u16string& text = a.texts[0];
  const std::int64_t index = ToInt32Or0(a.texts[1]);
  // A missing count means everything from the index to the end.
  const std::int64_t count = a.texts[2].empty() ? static_cast<std::int64_t>(text.size()) : ToInt32Or0(a.texts[2]);
  // Checked here because Copy would treat an index of 0 or less as 1, whereas this function yields
  // an empty text.
  const bool inside = index >= 1 && index <= static_cast<std::int64_t>(text.size());
  Store(e, a, inside ? Copy(text, index, count) : std::u16string());
}

void CmdStrLeft(TEngine& e, std::u16string s) {
  auto a = ReadStrArgs(e, s, 2, false);
  if (a.ok) Store(e, a, Copy(a.texts[0], 1, ToInt32Or0(a.texts[1])));
}

void CmdStrRight(TEngine& e, std::u16string s) {
  auto a = ReadStrArgs(e, s, 2, false);
  if (!a.ok) return;
  const std::int64_t count = ToInt32Or0(a.texts[1]);
  const std::int64_t len = static_cast<std::int64_t>(a.texts[0].size());
  // The last 2 of abcdef start at 6 - 2 + 1 = 5, giving ef. A count beyond the length gives a
  // start below 1, which Copy raises to 1, so the whole text is returned.
  Store(e, a, Copy(a.texts[0], len - count + 1, count));
}

void CmdStrTrim(TEngine& e, std::u16string s) {
  auto a = ReadStrArgs(e, s, 1, false);
  if (a.ok) Store(e, a, TrimControl(a.texts[0]));
}

void CmdStrLen(TEngine& e, std::u16string s) {
  auto a = ReadStrArgs(e, s, 1, false);
  if (a.ok) Store(e, a, IntToText(static_cast<std::int64_t>(a.texts[0].size())));
}

void CmdStrPos(TEngine& e, std::u16string s) {
  auto a = ReadStrArgs(e, s, 2, true);
  if (!a.ok) return;
  std::u16string text = a.texts[0], part = a.texts[1];
  // After this message the target variable is left unchanged.
  if (text.empty() || part.empty()) {
    e.messages.ReportError(32);
    return;
  }
  Fold(e, a, text, part);
  const size_t at = text.find(part);
  // Positions count from 1, and 0 means not found: l in Hello gives 3.
  Store(e, a, IntToText(at == std::u16string::npos ? 0 : static_cast<std::int64_t>(at) + 1));
}

void CmdStrReplace(TEngine& e, std::u16string s) {
  auto a = ReadStrArgs(e, s, 3, true);
  if (!a.ok) return;
  if (a.texts[0].empty() || a.texts[1].empty()) {
    e.messages.ReportError(32);
    return;
  }
  // Separate copies are folded, so the result is built from the original spelling.
  std::u16string foldedText = a.texts[0], foldedFind = a.texts[1];
  Fold(e, a, foldedText, foldedFind);
  Store(e, a, ReplaceAll(a.texts[0], a.texts[1], a.texts[2], foldedText, foldedFind));
}

void CmdStrPart(TEngine& e, std::u16string s) {
  auto a = ReadStrArgs(e, s, 3, true);
  if (!a.ok) return;
  e.messages.SetLastStatus(0);
  const std::int64_t number = ToInt32Or0(a.texts[2]);
  std::u16string text = a.texts[0], separator = a.texts[1];
  std::u16string folded = text, foldedSep = separator;
  Fold(e, a, folded, foldedSep);
  std::int64_t part = 1;
  size_t start = 0;
  // Moves `start` behind one separator per round. For part 2 of a,b,c it stops at start 2 with
  // `part` equal to 2. An empty separator leaves the whole text as part 1.
  while (part < number && !foldedSep.empty()) {  // at most one round per separator found
    const size_t at = folded.find(foldedSep, start);
    if (at == std::u16string::npos) break;
    start = at + foldedSep.size();
    ++part;
  }
  // Part 4 of a,b,c ends the loop at 3, so an empty text is stored with status 1. Numbers below 1
  // end the same way.
  if (number < 1 || part != number) {
    e.messages.SetLastStatus(1);
    Store(e, a, {});
    return;
  }
  // An empty separator would be found at once at `start` and cut the part to nothing, so the text
  // then runs to its end.
  const size_t end = foldedSep.empty() ? std::u16string::npos : folded.find(foldedSep, start);
  // Cuts from the original text at the positions found in the folded one; the last part has no
  // separator behind it and takes the rest.
  Store(e, a, text.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start));
}

}  // namespace oncue

#include "oncue/args.h"

#include "common/text/case.h"
#include "oncue/messages.h"

namespace oncue {
namespace {

void Report(const TMessages* messages, int code, const std::vector<TMessageArg>& args) {
  if (messages) messages->ReportError(code, args);
}

// Collects a quoted argument; `s` starts after the opening quote `q`.
std::u16string TakeQuoted(std::u16string& s, char16_t q, const TMessages* messages) {
  // A doubled quote stands for one: a""b" c gives a"b and leaves c in `s`.
  std::u16string collected;
  for (;;) {  // each round consumes at least one quote of `s`
    const size_t at = s.find(q);
    if (at == std::u16string::npos) {
      // Without a closing quote, only the text up to the last doubled quote is returned, and the
      // rest is dropped.
      Report(messages, 5, {u" " + collected + s});
      s.clear();
      return collected;
    }
    if (at + 1 == s.size()) {
      collected += s.substr(0, at);
      s.clear();
      return collected;
    }
    const char16_t next = s[at + 1];
    if (next == u' ') {
      collected += s.substr(0, at);
      s.erase(0, at + 1);
      return collected;
    }
    if (next == q) {
      collected += s.substr(0, at + 1);
      s.erase(0, at + 2);
      continue;
    }
    // A closing quote must be followed by a space or the end. Otherwise the current piece and
    // everything after it are discarded, so later calls find no arguments.
    Report(messages, 6, {std::u16string(1, q), collected + s});
    s.clear();
    return collected;
  }
}

}  // namespace

std::u16string TrimControl(std::u16string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] <= u' ') ++b;
  while (e > b && s[e - 1] <= u' ') --e;
  return std::u16string(s.substr(b, e - b));
}

bool EqualNoCase(std::u16string_view a, std::u16string_view b) { return text::EqualNoCase(a, b); }

bool StartsWithNoCase(std::u16string_view s, std::u16string_view prefix) {
  return s.size() >= prefix.size() && EqualNoCase(s.substr(0, prefix.size()), prefix);
}

std::u16string NextArg(std::u16string& s, const TMessages* messages, const TArgEvaluator& evaluate) {
  size_t lead = 0;
  while (lead < s.size() && s[lead] <= u' ') ++lead;
  s.erase(0, lead);
  if (s.empty()) return {};
  bool evaluateIt = false;
  if (s.size() >= 2 && s[0] == u'%' && (s[1] == u'"' || s[1] == u'\'')) {
    s.erase(0, 1);
    evaluateIt = true;
  }
  std::u16string arg;
  if (s[0] != u'"' && s[0] != u'\'') {
    // Only a space ends an unquoted argument; a tab inside it stays part of the text.
    const size_t space = s.find(u' ');
    if (space == std::u16string::npos) {
      arg = std::move(s);
      s.clear();
    } else {
      arg = s.substr(0, space);
      s.erase(0, space + 1);
    }
  } else {
    const char16_t q = s[0];
    s.erase(0, 1);
    arg = TakeQuoted(s, q, messages);
  }
  if (evaluateIt && evaluate) {
    std::u16string result;
    // If evaluation fails, the expression text itself remains the argument.
    if (evaluate(arg, result)) arg = std::move(result);
  }
  return arg;
}

// Skips the same leading characters as NextArg, so the answer concerns the argument NextArg would
// take next. A quoted slash does not count.
bool IsSwitch(std::u16string_view s) {
  size_t i = 0;
  while (i < s.size() && s[i] <= u' ') ++i;
  return i < s.size() && s[i] == u'/';
}

// With name /EV, "/EV-" sets false, while "/EVX" returns false and leaves `value` alone, so calls
// can be chained with ||.
bool SwitchOnOff(std::u16string_view arg, std::u16string_view name, bool& value) {
  if (!StartsWithNoCase(arg, name)) return false;
  if (arg.size() == name.size()) {
    value = true;
    return true;
  }
  if (arg.size() == name.size() + 1 && arg.back() == u'-') {
    value = false;
    return true;
  }
  return false;
}

bool SwitchPrefix(std::u16string_view arg, std::u16string_view name) { return StartsWithNoCase(arg, name); }

bool SwitchIs(std::u16string_view arg, std::u16string_view name) { return EqualNoCase(arg, name); }

std::u16string SwitchValue(std::u16string_view arg) {
  const size_t colon = arg.find(u':');
  if (colon == std::u16string_view::npos) return {};
  std::u16string rest(arg.substr(colon + 1));
  // The null messages and empty evaluator keep this silent and leave an expression unevaluated.
  return NextArg(rest, nullptr, {});
}

bool IsValidName(std::u16string_view s) {
  if (s.empty()) return false;
  for (char16_t c : s) {
    const bool ok = (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
    if (!ok) return false;
  }
  return true;
}

std::u16string Unescape(std::u16string_view s) {
  // A pair of backslashes is protected first, so "\\n" stays a backslash and an n.
  std::u16string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == u'\\' && i + 1 < s.size()) {
      const char16_t n = s[i + 1];
      if (n == u'\\') {
        out += u'\\';
        ++i;
        continue;
      }
      if (n == u'n') {
        out += u"\r\n";
        ++i;
        continue;
      }
      if (n == u't') {
        out += u'\t';
        ++i;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

}  // namespace oncue

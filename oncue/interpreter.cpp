// Executing script lines: conditional keywords and registered commands.
#include "oncue/args.h"
#include "oncue/engine.h"

namespace oncue {
namespace {

bool EndsWithNoCase(const std::u16string& s, std::u16string_view suffix) {
  return s.size() >= suffix.size() && EqualNoCase(std::u16string_view(s).substr(s.size() - suffix.size()), suffix);
}

// Message 20 names the keyword as the language spells it, whatever case the
// script used; the three keywords that can stand without an If differ in length.
const char16_t* KeywordSpelling(size_t length) { return length == 6 ? u"ElseIf" : length == 4 ? u"Else" : u"EndIf"; }

}  // namespace

void TEngine::RunLines(const std::vector<TScriptLine>& lines) {
  for (const TScriptLine& line : lines) {
    // Set before the line runs, so that a report raised by it names the right line.
    messages.SetLineNumber(line.Number);
    if (ExecuteLine(line.Text) == TLineResult::Stop) return;
  }
}

// Stop means that the condition could not be evaluated. A condition that is merely false gives
// Continue, with the outcome in cond.Active.
TLineResult TEngine::ConditionResult(const std::u16string& rest) {
  cond.InIf = true;
  return Condition(rest) ? TLineResult::Continue : TLineResult::Stop;
}

TLineResult TEngine::ExecuteLine(const std::u16string& text) {
  std::u16string rest = text;
  const std::u16string word = NextArg(rest);
  // One condition state serves all lines, so blocks do not nest: the first EndIf closes the block.
  if (EqualNoCase(word, u"If")) return ConditionResult(rest);
  if (EqualNoCase(word, u"ElseIf") || EqualNoCase(word, u"Else") || EqualNoCase(word, u"EndIf")) {
    if (!cond.InIf) {
      messages.ReportError(20, {KeywordSpelling(word.size())});
      return TLineResult::Stop;
    }
    if (EqualNoCase(word, u"EndIf")) {
      cond.InIf = false;
      cond.BranchTaken = false;
    } else if (EqualNoCase(word, u"Else")) {
      // Else runs only if no earlier branch did. After a true If, Active is set and becomes false;
      // after a false one it becomes true.
      cond.Active = !cond.BranchTaken && !cond.Active;
    } else {
      // A branch that has just run is remembered until EndIf, and later ElseIf conditions are then
      // not evaluated at all.
      if (cond.Active) cond.BranchTaken = true;
      if (!cond.BranchTaken) return ConditionResult(rest);
      cond.Active = false;
    }
    return TLineResult::Continue;
  }
  if (EqualNoCase(word, u"Exit")) {
    // An Exit in a skipped branch is ignored; elsewhere it ends the run of lines.
    return cond.InIf && !cond.Active ? TLineResult::Continue : TLineResult::Stop;
  }
  if (cond.InIf && (cond.BranchTaken || !cond.Active)) return TLineResult::Continue;
  if (TUserFuncList* entry = FindFunction(word)) {
    CallAsStatement(*entry, rest);
  } else {
    // An unknown command is reported but does not stop the script, unlike a failed condition.
    messages.ReportError(21, {word});
  }
  return TLineResult::Continue;
}

// The rest of an If/ElseIf line after the keyword and its one blank.
bool TEngine::Condition(const std::u16string& t) {
  const bool negated = t.size() >= 3 && EqualNoCase(std::u16string_view(t).substr(0, 3), u"Not");
  std::u16string c = negated ? TrimControl(std::u16string_view(t).substr(3)) : t;
  if (!EndsWithNoCase(t, u"Then")) {
    messages.ReportError(19);
    return false;
  }
  // The expression keeps its "Not" for the evaluator, while `c` has lost it. "Not F a Then" gives
  // "Not F a" here and "F a" with `negated` set for the function form.
  const std::u16string expr = TrimControl(std::u16string_view(t).substr(0, t.size() - 4));
  c = c.size() >= 4 ? TrimControl(std::u16string_view(c).substr(0, c.size() - 4)) : std::u16string();
  bool handled = false;
  const bool ok = FunctionCondition(c, negated, handled);
  if (handled) return ok;
  try {
    // Only the exact text "1" counts as true, so an expression that yields "5" is false.
    cond.Active = EvaluateExpression(expr) == u"1";
    return true;
  } catch (const TParserException& e) {
    ReportParserError(e);
    return false;
  }
}

// "If [Not] Func args Then" for functions with a boolean value.
bool TEngine::FunctionCondition(std::u16string c, bool negated, bool& handled) {
  handled = false;
  for (size_t i = 0; i < functions.size(); ++i) {
    const std::u16string name = functions[i].Func;
    if (!StartsWithNoCase(c, name)) continue;
    c = TrimControl(std::u16string_view(c).substr(name.size()));
    // With a bracket after the name this is a call inside an expression. `handled` stays false,
    // and Condition evaluates the whole text.
    if (!c.empty() && c[0] == u'(') return false;
    if (!functions[i].IsFlagSet(kFlagBool)) continue;
    handled = true;
    const std::u16string r = CallAsCondition(functions[i], Expand(c));
    // No result means no condition: `handled` is already true, so the caller stops without trying
    // the expression.
    if (r.empty()) return false;
    try {
      // Any nonzero number is true here: "5" is evaluated as "5<>0", and `negated` then flips the
      // outcome.
      cond.Active = (EvaluateExpression(r + u"<>0") == u"1") != negated;
      return true;
    } catch (const TParserException& e) {
      ReportParserError(e);
      return false;
    }
  }
  return false;
}

}  // namespace oncue

// The function list, the two calling conventions and the evaluator's callbacks.
#include <vector>

#include "oncue/args.h"
#include "oncue/depth_guard.h"
#include "oncue/engine.h"
#include "oncue/text_limit.h"

namespace oncue {
namespace {

// A nested evaluation counts as this many levels: the command, its arguments and
// a fresh evaluator lie between the two parsers. Measured, that is less than four
// brackets cost, so the budget stays on the safe side of the stack.
constexpr int kEvaluationLevels = 4;

// Gives the message number for a parser error; 0 means that ReportParserError stays silent.
int MessageOf(TParserEMessage code) {
  switch (code) {
    case TParserEMessage::pBadQuotes: return 25;
    case TParserEMessage::pBadBrackets: return 24;
    case TParserEMessage::pBadSyntax: return 26;
    case TParserEMessage::pBadVariable: return 35;
    case TParserEMessage::pUndefinedVariable: return 36;
    case TParserEMessage::pNumConvLError: return 37;
    case TParserEMessage::pNumConvRError: return 38;
    case TParserEMessage::pBooleanLError: return 39;
    case TParserEMessage::pBooleanRError: return 40;
    case TParserEMessage::pZeroDivision: return 41;
    default: return 0;
  }
}

// Turns evaluated parameters back into argument text, starting at `first`, so that commands can
// read them with NextArg.
std::u16string QuotedParams(const std::vector<TPRes>& params, size_t first) {
  std::u16string out;
  for (size_t i = first; i < params.size(); ++i) {
    // The 3 covers two quotes and a space: the value ab adds 5 characters. The size is checked
    // before the text grows.
    CheckTextSize(out.size() + params[i].Value.size() + 3);
    out += u"\"" + params[i].Value + u"\" ";
  }
  return out;
}

}  // namespace

// The callbacks capture `this`, so the engine has to stay at its address for as long as they can
// be called.
TEngine::TEngine(TSystemApi& system) : sys(system) {
  messages.SetShowBox([this](std::uintptr_t owner, const std::u16string& text, const std::u16string& caption) {
    sys.ShowBox(owner, text, caption);
  });
  parser.SetPrecision(2);
  parser.GetVariable = [this](const std::u16string& name, bool& exists) { return GetVar(name, exists); };
  parser.FuncExists = [this](const std::u16string& name) { return FindFunction(name) != nullptr; };
  parser.ExecuteFunc = [this](const std::u16string& name, std::vector<TPRes>& params, int last, TPRes& res) {
    return ExecuteFunc(name, params, last, res);
  };
}

void TEngine::ReportParserError(const TParserException& e) const {
  const int code = MessageOf(e.ErrorCode);
  if (code != 0) messages.ReportError(code, {e.ErrorString});
}

// Can be re-entered: an expression may call a function whose command evaluates another expression.
// All levels share `budget_`, which only the outermost call resets.
std::u16string TEngine::EvaluateExpression(const std::u16string& expr) {
  // Must be read before the guard below is given the depth.
  const bool outermost = budget_.depth == 0;
  if (outermost) {
    // Taken before the budget is replaced, as the old figures are gone afterwards.
    peakNesting_ = PeakNesting();
    budget_ = TNestingBudget{};
  }
  DepthGuard guard(budget_.depth, kEvaluationLevels);
  if (!outermost) ++budget_.evaluations;
  budget_.Check(expr);
  // Works on a copy, so a nested evaluation does not replace the expression that an outer one is
  // still working through. The copy brings along the precision and callbacks set in the
  // constructor.
  TFEParser local = parser;
  local.SetBudget(&budget_);
  local.SetExpr(expr);
  return local.GetResult();
}

// Turns a parser exception into a message and false, leaving `result` unchanged. Other exception
// types pass through. `expr` and `result` may be the same string, since the assignment comes last.
bool TEngine::EvaluateArg(const std::u16string& expr, std::u16string& result) {
  try {
    result = EvaluateExpression(expr);
    return true;
  } catch (const TParserException& e) {
    ReportParserError(e);
    return false;
  }
}

std::u16string TEngine::NextArg(std::u16string& s) {
  return oncue::NextArg(
      s, &messages, [this](const std::u16string& expr, std::u16string& result) { return EvaluateArg(expr, result); });
}

void TEngine::RegisterFunction(const std::u16string& name, TCommandProc proc, TRecordFunc record, std::int32_t flags,
                               bool plugin) {
  functions.push_back(TUserFuncList{name, proc, record, nullptr, flags, plugin, {}});
}

// Ignores case; the first registered entry wins, and null means there is none.
TUserFuncList* TEngine::FindFunction(const std::u16string& name) {
  for (TUserFuncList& f : functions) {
    if (EqualNoCase(f.Func, name)) return &f;
  }
  return nullptr;
}

// A plain command gets the whole text and parses it itself. For a record call that returns a
// value, the switches and target variable are taken off here, because the callee gets only the
// remaining parameters.
void TEngine::CallAsStatement(TUserFuncList& entry, std::u16string s) {
  if (!entry.Plugin) {
    if (entry.Proc) entry.Proc(*this, std::move(s));
    return;
  }
  std::u16string switches, target;
  const bool returnsValue = entry.IsFlagSet(kFlagValue);
  if (returnsValue) {
    while (IsSwitch(s)) switches += u" " + NextArg(s);
    target = NextArg(s);
    if (!IsValidName(target)) {
      messages.ReportError(23, {target});
      // With an invalid target the record function is not called at all.
      return;
    }
  }
  // The switches go back in front without the target: /A x "p" becomes /A "p".
  const std::u16string params = TrimControl(switches) + u" " + s;
  const std::u16string result = CallRecord(entry, params);
  if (returnsValue) SetVar(target, result, TVarType::vtNormal);
}

std::u16string TEngine::CallAsCondition(TUserFuncList& entry, const std::u16string& args) {
  if (entry.Plugin) return CallRecord(entry, args);
  if (entry.Proc) entry.Proc(*this, args);
  // A plain command runs for its effects only and has no text to give to the condition.
  return {};
}

std::u16string TEngine::CallRecord(TUserFuncList& entry, const std::u16string& params) {
  std::vector<char16_t> buffer(kResultCapacity + 1, 0);  // one spare zero beyond the capacity
  TPluginCallRec rec{32, 0, params.c_str(), buffer.data(), kResultCapacity, 0};
  std::u16string result;
  std::int32_t ret = 1;
  if (entry.BuiltinRecord)
    ret = entry.BuiltinRecord(*this, &rec);
  else if (entry.Record)
    ret = entry.Record(&rec);
  if (ret != 0) {
    messages.ReportError(30, {entry.Func});
  } else {
    messages.SetLastStatus(rec.ErrorCode);
    buffer[kResultCapacity] = 0;
    if (entry.IsFlagSet(kFlagValue) || entry.IsFlagSet(kFlagBool)) result = buffer.data();
  }
  entry.Value = result;
  return result;
}

bool TEngine::ExecuteFunc(const std::u16string& name, std::vector<TPRes>& params, int /*last*/, TPRes& res) {
  TUserFuncList* entry = FindFunction(name);
  if (!entry) return false;
  entry->Value.clear();
  std::u16string switchText;
  size_t first = 0;
  // A first parameter starting with ~/ carries switches, provided another parameter follows: ~/S
  // becomes "/S " in front of the arguments.
  if (params.size() >= 2 && params[0].Value.starts_with(u"~/")) {
    switchText = params[0].Value.substr(1) + u" ";
    first = 1;
  }
  std::u16string result;
  if (!entry->Plugin) {
    // Commands store their result in a variable named first, so a function call names kReturnVar
    // as the target. StrLen of ab is passed as kReturnVar, a space and "ab" in quotes.
    if (entry->Proc) entry->Proc(*this, switchText + kReturnVar + u" " + QuotedParams(params, first));
    const TVariable* ret = FindVariable(kReturnVar);
    result = ret ? VariableValue(*ret) : std::u16string();
  } else {
    CallRecord(*entry, switchText + QuotedParams(params, first));
    result = entry->Value;
  }
  res.Value = result;
  res.Res = entry->IsFlagSet(kFlagBool) ? TRes::trBool : TRes::trInt;
  return true;
}

}  // namespace oncue

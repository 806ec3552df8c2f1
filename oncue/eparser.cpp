#include "oncue/eparser.h"

#include <algorithm>

#include "common/text/case.h"
#include "oncue/depth_guard.h"
#include "oncue/number_text.h"
#include "oncue/text_limit.h"

namespace oncue {
namespace {

bool IsDelimiterStart(char16_t c) {
  return c == u'+' || c == u'-' || c == u'/' || c == u'*' || c == u'=' || c == u'(' || c == u')' || c == u'&' ||
         c == u'<' || c == u'>' || c == u',';
}
// The percent sign and the quotes are not in this list, so a%b% is read as one word. The caret
// ends a word but starts no token, so 2^3 yields the 2 and then fails in NextToken.
bool IsTokenEnd(char16_t c) {
  return c == u' ' || c == u'+' || c == u'-' || c == u'<' || c == u'>' || c == u'=' || c == u'/' || c == u'*' ||
         c == u'&' || c == u'^' || c == u'(' || c == u')' || c == u',';
}
bool IsLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool IsNumberStart(char16_t c) { return (c >= u'0' && c <= u'9') || c == u'.'; }
bool IsVarChar(char16_t c) { return IsLetter(c) || (c >= u'0' && c <= u'9') || c == u'_'; }

bool AsciiEqualNoCase(const std::u16string& a, const char16_t* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x + 32);
    if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y + 32);
    if (x != y) return false;
  }
  // Both texts must end together: "an" against "and" leaves the loop at 2 with the d still to
  // come, which is no match.
  return i == a.size() && b[i] == 0;
}

}  // namespace

void TFEParser::SetExpr(const std::u16string& e) {
  FSourceExpr = e;
  // Positions count from 1, and the added space is the end mark: for 1+2 the length is 4,
  // positions 1 to 3 are read and 4 is the end.
  FExpr = e + u" ";
  FLExpr = static_cast<int>(FExpr.size());
  FExprID = 1;
  FToken.clear();
  FTokenType = TTokenType::ttFinished;
  ownBudget_ = TNestingBudget{};
}

bool TFEParser::TokenIs(const char16_t* text) const { return AsciiEqualNoCase(FToken, text); }

void TFEParser::NextToken() {
  while (!AtEnd() && Cur() == u' ') ++FExprID;
  FToken.clear();
  if (AtEnd()) {
    FTokenType = TTokenType::ttFinished;
    return;
  }
  char16_t c = Cur();
  if (IsDelimiterStart(c)) {
    FToken = c;
    ++FExprID;
    if (!AtEnd() && (c == u'<' || c == u'>') && (Cur() == u'=' || Cur() == u'>')) {
      FToken += Cur();
      ++FExprID;
    }
    FTokenType = TTokenType::ttDelimiter;
  } else if (c == u'%') {
    ReadVariable();
  } else if (c == u'\'' || c == u'"') {
    ReadQuote();
  } else if (IsNumberStart(c)) {
    ReadWord(TTokenType::ttNumber);
  } else if (IsLetter(c)) {
    ReadWord(TTokenType::ttString);
  } else {
    // A character that starts no token (the caret and the like) would leave the
    // position unchanged and loop for ever in parameter lists: report it instead.
    throw TParserException(TParserEMessage::pBadSyntax, FSourceExpr);
  }
}

void TFEParser::ReadVariable() {
  ++FExprID;
  std::u16string name;
  while (!AtEnd() && IsVarChar(Cur())) name += FExpr[FExprID++ - 1];
  // The name stops at the first character that is no letter, digit or underscore, so %ab c% fails
  // here and the error names %ab.
  if (AtEnd() || Cur() != u'%') throw TParserException(TParserEMessage::pBadVariable, u"%" + name);
  ++FExprID;
  FToken = name;
  FTokenType = TTokenType::ttVariable;
}

void TFEParser::ReadQuote() {
  const char16_t q = Cur();
  ++FExprID;
  std::u16string text;
  for (;;) {
    if (AtEnd()) throw TParserException(TParserEMessage::pBadQuotes, text);
    char16_t c = Cur();
    if (c == q) {
      // FExprID counts from 1, so FExpr[FExprID] is the character after the current one; the bound
      // keeps the end mark out of the test.
      if (FExprID + 1 <= FLExpr - 1 && FExpr[FExprID] == q) {  // doubled: both stay
        text += q;
        text += q;
        FExprID += 2;
        continue;
      }
      ++FExprID;
      break;
    }
    text += c;
    ++FExprID;
  }
  FToken = text;
  FTokenType = TTokenType::ttQuote;
}

void TFEParser::ReadWord(TTokenType kind) {
  std::u16string word;
  while (!AtEnd() && !IsTokenEnd(Cur())) word += FExpr[FExprID++ - 1];
  FToken = word;
  FTokenType = kind;
  if (kind != TTokenType::ttString) return;
  if (TokenIs(u"not"))
    FTokenType = TTokenType::ttDelimiter;
  else if (TokenIs(u"true") || TokenIs(u"false"))
    FTokenType = TTokenType::ttBoolean;
  else if (TokenIs(u"if"))
    FTokenType = TTokenType::ttKeyword;
}

std::u16string TFEParser::GetResult() {
  ownBudget_ = TNestingBudget{};
  FExprID = 1;
  NextToken();
  if (FTokenType == TTokenType::ttFinished) return {};
  TPRes r;
  Logical(r);
  return r.Value;
}

// "and" and "or" have equal rank and group from the left: true or true and false gives 0. Both
// sides are evaluated even when the left one already decides, so calls on the right still run.
void TFEParser::Logical(TPRes& r) {
  Comparison(r);
  while (FTokenType != TTokenType::ttFinished && (TokenIs(u"and") || TokenIs(u"or"))) {
    std::u16string op = FToken;
    NextToken();
    TPRes right;
    Comparison(right);
    BoolOp(op, r, right);
  }
}

void TFEParser::Comparison(TPRes& r) {
  Concatenation(r);
  if (FTokenType != TTokenType::ttDelimiter) return;
  static const char16_t* const kOps[] = {u">", u"<", u"<>", u"<=", u">=", u"="};
  for (const char16_t* op : kOps) {
    if (FToken != op) continue;
    NextToken();
    // A right side may not start with a sign or "not": a = -1 is refused, a = (-1) is accepted.
    // With nothing after the operator, the left side is compared with an empty text.
    if (FTokenType == TTokenType::ttDelimiter && FToken != u"(") {
      throw TParserException(TParserEMessage::pBadSyntax, FSourceExpr);
    }
    TPRes right;
    Concatenation(right);
    Compare(op, r, right);
    return;
  }
}

void TFEParser::Concatenation(TPRes& r) {
  Additive(r);
  while (FTokenType == TTokenType::ttDelimiter && FToken == u"&") {
    NextToken();
    TPRes right;
    Additive(right);
    // Checked with the joined length before the append, so the text has not grown yet when the
    // check runs.
    CheckTextSize(r.Value.size() + right.Value.size());
    r.Value += right.Value;
  }
}

void TFEParser::Additive(TPRes& r) { ArithLevel(r, u"+", u"-", &TFEParser::Multiplicative); }

void TFEParser::Multiplicative(TPRes& r) { ArithLevel(r, u"*", u"/", &TFEParser::Unary); }

// One left-associative arithmetic level: operand (op operand)*.
void TFEParser::ArithLevel(TPRes& r, const char16_t* opA, const char16_t* opB, void (TFEParser::*next)(TPRes&)) {
  (this->*next)(r);
  while (FTokenType == TTokenType::ttDelimiter && (FToken == opA || FToken == opB)) {
    // Copied because reading the right operand overwrites FToken.
    std::u16string op = FToken;
    NextToken();
    TPRes right;
    (this->*next)(right);
    Arith(op, r, right);
  }
}

void TFEParser::Unary(TPRes& r) {
  std::u16string op;
  if (FTokenType == TTokenType::ttDelimiter && (FToken == u"+" || FToken == u"-" || TokenIs(u"not"))) {
    op = FToken;
    NextToken();
  }
  Primary(r);
  if (op == u"-") {
    r.Value = FormatFixed(-LenientToFloat(r.Value), 5);
  } else if (!op.empty() && op != u"+") {
    if (r.Res != TRes::trBool) throw TParserException(TParserEMessage::pBooleanRError, u"not " + r.Value);
    if (r.Value == u"1")
      r.Value = u"0";
    else if (r.Value == u"0")
      r.Value = u"1";
  }
}

void TNestingBudget::Check(const std::u16string& expr) {
  // The peak is recorded before the test, so it includes the level that goes over the limit.
  peak = std::max(peak, depth);
  if (depth <= kMaxNesting && evaluations <= kMaxNestedEvaluations) return;
  const bool first = !spent;
  spent = true;
  throw TParserException(first ? TParserEMessage::pBadSyntax : TParserEMessage::pErrorInFunc, first ? expr : u"");
}

void TFEParser::EnterNesting() { Budget().Check(FSourceExpr); }

void TFEParser::Primary(TPRes& r) {
  if (FTokenType == TTokenType::ttDelimiter && FToken == u"(") {
    Brackets(r);
  } else {
    Atom(r);
  }
}

void TFEParser::Brackets(TPRes& r) {
  DepthGuard guard(Budget().depth);
  EnterNesting();
  NextToken();
  if (FTokenType == TTokenType::ttDelimiter && FToken == u")") return;  // "()" leaves the ")"
  Logical(r);
  // A comma in plain brackets separates a list whose last value counts; it is
  // consumed here so that the list always moves on.
  while (FTokenType == TTokenType::ttDelimiter && FToken == u",") {
    NextToken();
    if (FTokenType == TTokenType::ttFinished) break;
    r = TPRes{};
    Logical(r);
  }
  if (!(FTokenType == TTokenType::ttDelimiter && FToken == u")")) {
    throw TParserException(TParserEMessage::pBadBrackets, FExpr);
  }
  NextToken();
}

void TFEParser::Atom(TPRes& r) {
  switch (FTokenType) {
    case TTokenType::ttNumber:
    case TTokenType::ttQuote:
      r.Value = FToken;
      NextToken();
      break;
    case TTokenType::ttString:
      if (FuncExists && FuncExists(FToken)) {
        std::u16string name = FToken;
        CallFunction(name, r);
      } else {
        r.Value = WordValue(FToken);
        NextToken();
      }
      break;
    case TTokenType::ttBoolean:
      r.Res = TRes::trBool;
      r.Value = TokenIs(u"true") ? u"1" : u"0";
      NextToken();
      break;
    case TTokenType::ttVariable: {
      bool exists = false;
      std::u16string value;
      if (GetVariable) value = GetVariable(FToken, exists);
      if (!exists) throw TParserException(TParserEMessage::pUndefinedVariable, u"%" + FToken + u"%");
      r.Value = value;
      NextToken();
      break;
    }
    default: break;  // the operand stays empty and the token is left for the caller
  }
}

// A name without brackets passes no parameters and a last index of -1, whereas f() passes one
// empty parameter and index 0. The guard lasts until the return, so evaluations made inside
// ExecuteFunc on the same budget count on top of this level.
void TFEParser::CallFunction(const std::u16string& name, TPRes& r) {
  DepthGuard guard(Budget().depth);
  EnterNesting();
  std::vector<TPRes> params;
  NextToken();
  const bool withBrackets = FTokenType == TTokenType::ttDelimiter && FToken == u"(";
  if (withBrackets) {
    do {
      NextToken();
      TPRes p;
      Logical(p);
      const bool separator = FTokenType == TTokenType::ttFinished ||
                             (FTokenType == TTokenType::ttDelimiter && (FToken == u")" || FToken == u","));
      if (!separator) throw TParserException(TParserEMessage::pBadSyntax, u"");
      params.push_back(std::move(p));
    } while (!(FTokenType == TTokenType::ttFinished || (FTokenType == TTokenType::ttDelimiter && FToken == u")")));
  }
  if (ExecuteFunc && !ExecuteFunc(name, params, static_cast<int>(params.size()) - 1, r)) {
    throw TParserException(TParserEMessage::pErrorInFunc, name);
  }
  // Steps over the closing bracket; without brackets the current token is already the one after
  // the name.
  if (withBrackets) NextToken();
}

void TFEParser::Arith(const std::u16string& op, TPRes& l, const TPRes& r) const {
  const std::u16string text = l.Value + u" " + op + u" " + r.Value;
  auto a = StrictToFloat(l.Value);
  if (!a) throw TParserException(TParserEMessage::pNumConvLError, text);
  auto b = StrictToFloat(r.Value);
  if (!b) throw TParserException(TParserEMessage::pNumConvRError, text);
  double result = 0;
  if (op == u"*")
    result = *a * *b;
  else if (op == u"+")
    result = *a + *b;
  else if (op == u"-")
    result = *a - *b;
  else {
    if (*b == 0) throw TParserException(TParserEMessage::pZeroDivision, text);
    result = *a / *b;
  }
  l.Value = FormatNumber(result, FPrecision);
}

void TFEParser::Compare(const std::u16string& op, TPRes& l, const TPRes& r) {
  bool result = false;
  if (op == u"=" || op == u"<>") {
    result = text::EqualNoCase(l.Value, r.Value);
    if (op == u"<>") result = !result;
  } else {
    const double a = LenientToFloat(l.Value), b = LenientToFloat(r.Value);
    if (op == u">")
      result = a > b;
    else if (op == u">=")
      result = a >= b;
    else if (op == u"<")
      result = a < b;
    else
      result = a <= b;
  }
  l.Res = TRes::trBool;
  l.Value = result ? u"1" : u"0";
}

void TFEParser::BoolOp(const std::u16string& op, TPRes& l, const TPRes& r) {
  if (l.Res != TRes::trBool) throw TParserException(TParserEMessage::pBooleanLError, l.Value + u" " + op);
  if (r.Res != TRes::trBool) throw TParserException(TParserEMessage::pBooleanRError, op + u" " + r.Value);
  // The left Res is already trBool and stays so, which lets the result serve as the left side of
  // the next operator.
  const bool a = l.Value == u"1", b = r.Value == u"1";
  const bool isAnd = AsciiEqualNoCase(op, u"and");
  l.Value = (isAnd ? (a && b) : (a || b)) ? u"1" : u"0";
}

}  // namespace oncue

// TFEParser: evaluates one expression text and gives its result as text.
// Errors are thrown as TParserException; ErrorString holds the text each error names.
#pragma once
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace oncue {

enum class TTokenType { ttDelimiter, ttNumber, ttQuote, ttString, ttVariable, ttBoolean, ttKeyword, ttFinished };

enum class TParserEMessage {
  pNoError,
  pBadQuotes,
  pBadBrackets,
  pBadSyntax,
  pBadVariable,
  pUndefinedVariable,
  pNumConvLError,
  pNumConvRError,
  pBooleanLError,
  pBooleanRError,
  pZeroDivision,
  pErrorInFunc
};

enum class TRes { trInt, trStr, trBool };

struct TPRes {
  TRes Res = TRes::trInt;
  std::u16string Value;
};

class TParserException : public std::exception {
 public:
  TParserException(TParserEMessage code, std::u16string text) : ErrorCode(code), ErrorString(std::move(text)) {}
  static TParserException CreatePE(TParserEMessage code, std::u16string text) { return {code, std::move(text)}; }
  const char* what() const noexcept override { return "expression error"; }

  TParserEMessage ErrorCode;
  std::u16string ErrorString;
};

using TOnGetVariable = std::function<std::u16string(const std::u16string& name, bool& exists)>;
using TOnFuncExists = std::function<bool(const std::u16string& name)>;
// `last` is the index of the last parameter, -1 for none.
using TOnExecuteFunc =
    std::function<bool(const std::u16string& name, std::vector<TPRes>& params, int last, TPRes& res)>;

// What one outermost evaluation may stack up: brackets, calls and the
// evaluations nested in it through commands count together in `depth`;
// `evaluations` counts the nested evaluations (commands called from
// expressions that evaluate again, which can fan out). Going past either bound
// is reported once, as pBadSyntax with the expression; later overruns of the
// same outermost evaluation unwind as pErrorInFunc, which is not reported.
// A level of brackets takes about 2 KB of stack in the 64-bit build, so the
// deepest evaluation needs some 400 KB: the start-up thread gets the host's
// default stack (1 MB for common hosts).
inline constexpr int kMaxNesting = 200;
inline constexpr int kMaxNestedEvaluations = 1000;

struct TNestingBudget {
  int depth = 0;
  int evaluations = 0;
  int peak = 0;  // the deepest `depth` checked
  bool spent = false;
  void Check(const std::u16string& expr);  // throws TParserException when over
};

class TFEParser {
 public:
  virtual ~TFEParser() = default;

  void SetExpr(const std::u16string& e);
  std::u16string Expr() const { return FExpr.substr(0, FExpr.size() - 1); }
  int Precision() const { return FPrecision; }
  void SetPrecision(int p) { FPrecision = p; }

  std::u16string GetResult();
  bool GetResultBool() { return GetResult() == u"1"; }
  std::u16string GetSourceExpr() const { return FSourceExpr; }

  // Counts nesting in `budget` instead of in the parser itself, so that
  // evaluations nested through function calls share one budget; the budget
  // must outlive the parser's evaluations. GetResult does not reset it.
  void SetBudget(TNestingBudget* budget) { sharedBudget_ = budget; }

  TOnGetVariable GetVariable;
  TOnFuncExists FuncExists;
  TOnExecuteFunc ExecuteFunc;

 protected:
  virtual std::u16string WordValue(const std::u16string& word) { return word; }

 private:
  bool AtEnd() const { return FExprID >= FLExpr; }
  char16_t Cur() const { return FExpr[FExprID - 1]; }
  void NextToken();
  void ReadVariable();
  void ReadQuote();
  void ReadWord(TTokenType kind);
  bool TokenIs(const char16_t* text) const;

  void Logical(TPRes& r);
  void Comparison(TPRes& r);
  void Concatenation(TPRes& r);
  void Additive(TPRes& r);
  void Multiplicative(TPRes& r);
  void ArithLevel(TPRes& r, const char16_t* opA, const char16_t* opB, void (TFEParser::*next)(TPRes&));
  void Unary(TPRes& r);
  void Primary(TPRes& r);
  void Brackets(TPRes& r);
  void Atom(TPRes& r);
  void CallFunction(const std::u16string& name, TPRes& r);
  TNestingBudget& Budget() { return sharedBudget_ ? *sharedBudget_ : ownBudget_; }
  void EnterNesting();

  void Arith(const std::u16string& op, TPRes& l, const TPRes& r) const;
  static void Compare(const std::u16string& op, TPRes& l, const TPRes& r);
  static void BoolOp(const std::u16string& op, TPRes& l, const TPRes& r);

  std::u16string FExpr = u" ";
  std::u16string FSourceExpr;
  int FLExpr = 1;
  int FExprID = 1;
  std::u16string FToken;
  TTokenType FTokenType = TTokenType::ttFinished;
  std::u16string FResult;
  int FPrecision = 2;
  TNestingBudget ownBudget_;                // brackets and calls, bounded so no input exhausts the stack
  TNestingBudget* sharedBudget_ = nullptr;  // the owner's, shared with nested evaluations
};

}  // namespace oncue

#include "ravlin/engine/evaluator.h"

#include <array>
#include <limits>

namespace ravlin {
namespace {

enum class Op {
  None,
  Not,
  Rem,
  And,
  Open,
  Close,
  Mul,
  Add,
  Sub,
  Div,
  Else,
  Less,
  Greater,
  Cond,
  Xor,
  Or,
  Complement,
  LogAnd,
  Shl,
  NotEqual,
  LessEqual,
  Equal,
  GreaterEqual,
  Shr,
  LogOr
};

// A lower precedence number binds tighter. The "-" entry carries its binary precedence;
// firstOperand handles it as a sign.
struct OpInfo {
  std::u16string_view text;
  Op op;
  int precedence;
};

// In matching order: the two-character operators are tried before the single ones.
constexpr std::array<OpInfo, 8> kDoubleOps{{{u"&&", Op::LogAnd, 11},
                                            {u"<<", Op::Shl, 5},
                                            {u"!=", Op::NotEqual, 7},
                                            {u"<=", Op::LessEqual, 6},
                                            {u"==", Op::Equal, 7},
                                            {u">=", Op::GreaterEqual, 6},
                                            {u">>", Op::Shr, 5},
                                            {u"||", Op::LogOr, 12}}};
constexpr std::array<OpInfo, 16> kSingleOps{{{u"!", Op::Not, 1},
                                             {u"%", Op::Rem, 3},
                                             {u"&", Op::And, 8},
                                             {u"(", Op::Open, 0},
                                             {u")", Op::Close, 0},
                                             {u"*", Op::Mul, 3},
                                             {u"+", Op::Add, 4},
                                             {u"-", Op::Sub, 4},
                                             {u"/", Op::Div, 3},
                                             {u":", Op::Else, 13},
                                             {u"<", Op::Less, 6},
                                             {u">", Op::Greater, 6},
                                             {u"?", Op::Cond, 13},
                                             {u"^", Op::Xor, 9},
                                             {u"|", Op::Or, 10},
                                             {u"~", Op::Complement, 1}}};

struct FoundOp {
  Op op = Op::None;
  int precedence = 0;
  std::size_t length = 1;
};

FoundOp OperatorAt(std::u16string_view text, std::size_t pos, std::size_t end) {
  // Keeps the two-character match inside the range, so an operator cannot pair with a character
  // beyond end.
  if (end - pos >= 2) {
    for (const auto& info : kDoubleOps) {
      if (text.substr(pos, 2) == info.text) {
        return {info.op, info.precedence, 2};
      }
    }
  }
  for (const auto& info : kSingleOps) {
    if (text[pos] == info.text[0]) {
      return {info.op, info.precedence, 1};
    }
  }
  return {};
}

bool IsValueNameChar(char16_t c) {
  return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'@';
}

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

std::int32_t Wrap(std::uint32_t v) { return static_cast<std::int32_t>(v); }

// Holds references to the names, the hook and the depth counter, so it must not outlive the
// Evaluate call that made it.
class Evaluator {
 public:
  Evaluator(std::u16string_view text, const NamedValues& names, const CallHook& hook, int& depth)
      : text_(text), names_(names), hook_(hook), depth_(depth) {}

  std::int32_t evaluate(std::size_t pos, std::size_t end);
  EvalError error() const { return error_; }
  int peak() const { return peak_; }

 private:
  std::int32_t evaluateRange(std::size_t pos, std::size_t end);
  std::size_t operandEnd(std::size_t pos, std::size_t end, int limit) const;
  bool firstOperand(std::size_t& pos, std::size_t end, std::int32_t& value);
  bool plainOperand(std::size_t& pos, std::size_t end, std::int32_t& value);
  void fail(EvalError e) {
    if (error_ == EvalError::None) error_ = e;
  }

  std::u16string_view text_;
  const NamedValues& names_;
  const CallHook& hook_;
  int& depth_;
  int peak_ = 0;
  EvalError error_ = EvalError::None;
};

// Can stop at an operator with precedence above limit, at an unmatched ")", or at end. In "2+3*4"
// the "+" passes limit 3, so "*" with 3 stays inside and the operand is "3*4"; in "2*3+4" the "*"
// passes 2, so "+" with 4 ends the operand after "3".
std::size_t Evaluator::operandEnd(std::size_t pos, std::size_t end, int limit) const {
  int depth = 0;
  bool inQuote = false;
  bool afterOperator = true;
  while (pos < end) {
    if (text_[pos] == u'\v') {
      inQuote = !inQuote;
    }
    if (inQuote) {
      ++pos;
      continue;
    }
    FoundOp found = OperatorAt(text_, pos, end);
    if (found.op == Op::Open) {
      ++depth;
    }
    bool unaryMinus = found.op == Op::Sub && afterOperator;
    if (depth == 0 && found.op != Op::None && found.precedence > limit && !unaryMinus) {
      break;
    }
    if (found.op == Op::Close) {
      if (depth == 0) break;
      --depth;
    }
    afterOperator = found.op != Op::None;
    pos += found.op != Op::None ? found.length : 1;
  }
  return pos;
}

// Tries a number, then a bound name, then the hook. Numbers wrap at 32 bits, so "4294967295" reads
// as -1; "$1F" gives 1 * 16 + 15 = 31. In "12ab" reading stops after 12, and evaluateRange then
// fails with Unexpected at the "a".
bool Evaluator::plainOperand(std::size_t& pos, std::size_t end, std::int32_t& value) {
  if (text_[pos] == u'$' || (text_[pos] >= u'0' && text_[pos] <= u'9')) {
    std::uint32_t v = 0;
    if (text_[pos] == u'$') {
      for (++pos; pos < end && HexDigit(text_[pos]) >= 0; ++pos) v = v * 16 + HexDigit(text_[pos]);
    } else {
      for (; pos < end && text_[pos] >= u'0' && text_[pos] <= u'9'; ++pos) v = v * 10 + (text_[pos] - u'0');
    }
    value = Wrap(v);
    return true;
  }
  for (const auto& named : names_) {
    // A bound name followed by a letter, digit, "_" or "@" does not count as that name; the text
    // goes on to the hook.
    if (text_[pos] == named.name && (pos + 1 >= end || !IsValueNameChar(text_[pos + 1]))) {
      value = *named.value;
      ++pos;
      return true;
    }
  }
  CallResult call = hook_(text_.substr(pos, end - pos));
  if (call.consumed == 0) {
    return false;
  }
  value = call.value;
  pos += call.consumed;
  return true;
}

bool Evaluator::firstOperand(std::size_t& pos, std::size_t end, std::int32_t& value) {
  FoundOp found = OperatorAt(text_, pos, end);
  if (found.op == Op::None) {
    if (!plainOperand(pos, end, value)) fail(EvalError::Unexpected);
    return error_ == EvalError::None;
  }
  // Lets through parentheses, "!", "~" and a minus sign; other operators need a left operand,
  // which is lacking in "*3".
  if (found.op != Op::Sub && found.precedence >= 2) {
    fail(EvalError::Unexpected);
    return false;
  }
  std::size_t start = pos + found.length;
  // 255 is above every precedence in the tables, so a group runs to its own ")" or to end. With 1,
  // a unary operator binds before any binary one: "!1==0" is (!1)==0, which gives 1.
  std::size_t stop = operandEnd(start, end, found.op == Op::Open ? 255 : 1);
  if (found.op == Op::Close) {
    fail(EvalError::Misplaced);
    return false;
  }
  std::int32_t inner = evaluate(start, stop);
  switch (found.op) {
    case Op::Open: value = inner; break;
    case Op::Not: value = inner == 0 ? 1 : 0; break;
    case Op::Sub: value = Wrap(0u - static_cast<std::uint32_t>(inner)); break;
    default: value = ~inner; break;
  }
  pos = stop;
  // Short of end, a group can only have stopped at its ")"; an unclosed one has nothing to step
  // over.
  if (found.op == Op::Open && pos < end) {
    ++pos;  // past the ")"
  }
  return error_ == EvalError::None;
}

struct Combined {
  std::int32_t value;
  EvalError error;
};

// Division of the most negative value by -1 wraps to itself; its remainder is 0.
Combined Combine(Op op, std::int32_t left, std::int32_t right) {
  auto ul = static_cast<std::uint32_t>(left), ur = static_cast<std::uint32_t>(right);
  // The one quotient that does not fit in 32 bits; C++ leaves it undefined, so it is caught before
  // dividing.
  bool overflow = left == std::numeric_limits<std::int32_t>::min() && right == -1;
  switch (op) {
    case Op::Add: return {Wrap(ul + ur), EvalError::None};
    case Op::Sub: return {Wrap(ul - ur), EvalError::None};
    case Op::Mul: return {Wrap(ul * ur), EvalError::None};
    case Op::Div:
      if (right == 0) return {left, EvalError::DivideByZero};
      return {overflow ? left : left / right, EvalError::None};
    case Op::Rem:
      if (right == 0) return {left, EvalError::DivideByZero};
      return {overflow ? 0 : left % right, EvalError::None};
    case Op::And: return {left & right, EvalError::None};
    case Op::Or: return {left | right, EvalError::None};
    case Op::Xor: return {left ^ right, EvalError::None};
    // Shifting by 32 or more is undefined in C++, so only the low five bits count: 33 shifts by 1.
    case Op::Shl: return {Wrap(ul << (ur & 31)), EvalError::None};
    case Op::Shr: return {left >> (right & 31), EvalError::None};
    case Op::Less: return {left < right, EvalError::None};
    case Op::Greater: return {left > right, EvalError::None};
    case Op::LessEqual: return {left <= right, EvalError::None};
    case Op::GreaterEqual: return {left >= right, EvalError::None};
    case Op::Equal: return {left == right, EvalError::None};
    case Op::NotEqual: return {left != right, EvalError::None};
    // Both sides are already computed by now, so "0&&1/0" fails with DivideByZero.
    case Op::LogAnd: return {left != 0 && right != 0, EvalError::None};
    case Op::LogOr: return {left != 0 || right != 0, EvalError::None};
    default: return {left, EvalError::Misplaced};
  }
}

std::int32_t Evaluator::evaluate(std::size_t pos, std::size_t end) {
  // Empty ranges and too deep nesting are refused before depth_ goes up, so the increment and
  // decrement below stay paired.
  if (pos >= end) fail(EvalError::Empty);
  if (depth_ >= kMaxEvalNesting) fail(EvalError::Unexpected);
  std::int32_t value = 0;
  if (error_ != EvalError::None) {
    return 0;
  }
  ++depth_;
  if (depth_ > peak_) peak_ = depth_;
  value = evaluateRange(pos, end);
  --depth_;
  return value;
}

std::int32_t Evaluator::evaluateRange(std::size_t pos, std::size_t end) {
  std::int32_t value = 0;
  if (!firstOperand(pos, end, value)) {
    return 0;
  }
  bool pending = false;
  bool takeElse = false;
  while (error_ == EvalError::None && pos < end) {
    FoundOp found = OperatorAt(text_, pos, end);
    if (found.op == Op::None) {
      fail(EvalError::Unexpected);
      break;
    }
    std::size_t start = pos + found.length;
    std::size_t stop = operandEnd(start, end, found.precedence - 1);
    std::int32_t right = evaluate(start, stop);
    if (found.op == Op::Cond) {
      pending = true;
      if (value != 0)
        value = right;
      else
        takeElse = true;
    } else if (found.op == Op::Else) {
      if (!pending) fail(EvalError::Misplaced);
      if (takeElse) value = right;
      pending = false;
    } else {
      Combined c = Combine(found.op, value, right);
      value = c.value;
      if (c.error != EvalError::None) fail(c.error);
    }
    pos = stop;
  }
  if (pending) fail(EvalError::Misplaced);
  return value;
}

}  // namespace

EvalResult Evaluate(std::u16string_view expression, const NamedValues& names, const CallHook& hook, int& depth) {
  Evaluator evaluator(expression, names, hook, depth);
  std::int32_t value = evaluator.evaluate(0, expression.size());
  return {evaluator.error() == EvalError::None ? value : 0, evaluator.error(), evaluator.peak()};
}

}  // namespace ravlin

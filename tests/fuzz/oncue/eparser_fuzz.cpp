// Any expression text ends with a result or an error, never a hang or crash: in a
// bare evaluator, and in the plug-in's engine, where commands called from the
// expression evaluate again (Set /C chains, nested replacements). The engine's
// evaluations stay within the nesting budget whatever the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "common/text/utf.h"
#include "fake_system.h"
#include "oncue/commands.h"
#include "oncue/engine.h"
#include "oncue/eparser.h"

namespace {

void Bare(const std::u16string& expr) {
  oncue::TFEParser parser;
  parser.GetVariable = [](const std::u16string& name, bool& exists) {
    exists = !name.empty() && name[0] != u'X';
    return name;
  };
  parser.FuncExists = [](const std::u16string& name) { return name == u"f" || name == u"g"; };
  parser.ExecuteFunc = [](const std::u16string& name, std::vector<oncue::TPRes>& params, int, oncue::TPRes& res) {
    res.Value = params.empty() ? name : params.back().Value;
    return name == u"f";
  };
  parser.SetExpr(expr);
  try {
    parser.GetResult();
  } catch (const oncue::TParserException&) {
  }
}

// Variables that refer to themselves, so that evaluating them nests and grows.
void InEngine(const std::u16string& expr) {
  oncue::testing::FakeSystem sys;
  oncue::TEngine engine(sys);
  oncue::RegisterBuiltins(engine);
  engine.SetVar(u"X", u"Set('~/C','%X%')", oncue::TVarType::vtNormal);
  engine.SetVar(u"W", u"((Set('~/C','%W%')) & (Set('~/C','%W%')))", oncue::TVarType::vtNormal);
  engine.SetVar(u"G", u"StrReplace('%G%%G%','a','aa')", oncue::TVarType::vtNormal);
  engine.SetVar(u"A", u"a", oncue::TVarType::vtNormal);
  try {
    engine.EvaluateExpression(engine.Expand(expr));
  } catch (const oncue::TParserException&) {
  } catch (const std::length_error&) {  // the text bound, which ends a section
  }
  // A nested evaluation may pass the bound by its own cost before it is refused.
  if (engine.PeakNesting() > oncue::kMaxNesting + 4) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::u16string expr = text::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
  Bare(expr);
  InEngine(expr);
  return 0;
}

// Any expression text ends with a result or a TParserException, never a hang or crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/text/utf.h"
#include "oncue/eparser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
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
  parser.SetExpr(text::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size)));
  try {
    parser.GetResult();
  } catch (const oncue::TParserException&) {
  }
  return 0;
}

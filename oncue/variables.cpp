// Script variables: lookup (environment first), assignment, macros and expansion.
#include <vector>

#include "oncue/args.h"
#include "oncue/engine.h"
#include "oncue/text_limit.h"

namespace oncue {
namespace {
// Counted in UTF-16 units, not bytes. One unit goes to the ending zero, so a macro yields at most
// 4095 characters.
constexpr std::int32_t kMacroCapacity = 4096;
}

// Scans in order of definition and ignores case. The pointer refers into the vector, so use it
// before SetVar or DefineMacro appends a variable.
const TVariable* TEngine::FindVariable(const std::u16string& name) const {
  for (const TVariable& v : variables) {
    if (EqualNoCase(v.VarName, name)) return &v;
  }
  return nullptr;
}

// A macro is run again on each lookup. One without a function, or whose function returns non-zero,
// reads as empty text, yet GetVar still reports it as found.
std::u16string TEngine::VariableValue(const TVariable& v) const {
  if (v.VarType != TVarType::vtMacro) return v.VarValue;
  if (!v.VarFunc) return {};
  std::vector<char16_t> buffer(kMacroCapacity, 0);
  if (v.VarFunc(buffer.data(), kMacroCapacity, 0) != 0) return {};
  buffer.back() = 0;  // a macro that filled the whole buffer still ends here
  return std::u16string(buffer.data());
}

std::u16string TEngine::GetVar(const std::u16string& name, bool& found) {
  found = true;
  // The environment wins: a script variable with the same name is hidden while the environment has
  // one.
  if (auto env = sys.GetEnv(name)) return *env;
  if (const TVariable* v = FindVariable(name)) return VariableValue(*v);
  found = false;
  return {};
}

std::u16string TEngine::GetVar(const std::u16string& name) {
  bool found = false;
  return GetVar(name, found);
}

void TEngine::SetVar(const std::u16string& name, const std::u16string& value, TVarType kind) {
  CheckTextSize(value.size());
  // Only a name the environment already has is written there; a new name becomes a script
  // variable.
  if (allowWriteEnv && sys.GetEnv(name)) {
    sys.SetEnv(name, value);
    return;
  }
  for (TVariable& v : variables) {
    if (!EqualNoCase(v.VarName, name)) continue;
    // An existing variable keeps its type; `kind` counts only for the one appended below.
    if (v.VarType == TVarType::vtConstant) {
      messages.ReportError(17, {name});
    } else {
      v.VarValue = value;
    }
    return;
  }
  variables.push_back(TVariable{kind, name, value, nullptr});
}

void TEngine::DefineMacro(const std::u16string& name, TVarFunc func) {
  if (FindVariable(name)) {
    messages.ReportError(17, {name});
    return;
  }
  variables.push_back(TVariable{TVarType::vtMacro, name, {}, func});
}

// Makes one pass, and inserted values are not scanned again. With X = "1" and Y unknown,
// "a%X%b%Y%" gives "a1b%Y%"; a lone percent sign and what follows it are copied as they stand.
std::u16string TEngine::Expand(const std::u16string& text) {
  std::u16string out;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t open = text.find(u'%', pos);
    if (open == std::u16string::npos) break;
    out.append(text, pos, open - pos);
    const size_t close = text.find(u'%', open + 1);
    if (close == std::u16string::npos) {
      pos = open;
      break;
    }
    const std::u16string name = text.substr(open + 1, close - open - 1);
    bool found = false;
    std::u16string value = GetVar(name, found);
    // Checked before the append, so an oversized result throws before it is built. The name and
    // its two percent signs are counted even when the value replaces them.
    CheckTextSize(out.size() + value.size() + name.size() + 2);
    out += found ? value : u"%" + name + u"%";
    pos = close + 1;
  }
  if (pos < text.size()) out.append(text, pos, std::u16string::npos);
  return out;
}

}  // namespace oncue

#include "ravlin/engine/function_table.h"

#include <array>

namespace ravlin {
namespace {

constexpr std::array<Builtin, 33> kTable{{
    {u"0", FnFalse},
    {u"1", FnTrue},
    {u"if", FnIf},
    {u"loop", FnLoop},
    {u"for", FnFor},
    {u"foreach", FnForeach},
    {u"null", FnNull},
    {u"test", FnEval},
    {u"eval", FnEval},
    {u"style", FnStyle},
    {u"vxini", FnVxini},
    {u"ini", FnIni},
    {u"msg", FnMsg},
    {u"regmsg", FnRegmsg},
    {u"findwnd", FnFindwnd},
    {u"vcd", FnVcd},
    {u"vcm", FnVcm},
    {u"vem", FnVem},
    {u"send", FnSend},
    {u"sendmsg", FnSendmsg},
    {u"varcnt", FnVarcnt},
    {u"varget", FnVarget},
    {u"varset", FnVarset},
    {u"show", FnShow},
    {u"move", FnMove},
    {u"redraw", FnRedraw},
    {u"run_item", FnRunItem},
    {u"run_action", FnRunAction},
    {u"set_style", FnSetStyle},
    {u"set_vxini", FnSetVxini},
    {u"set_ini", FnSetIni},
    {u"save_undo", FnSaveUndo},
    {u"delay", FnDelay},
}};

// Folds A to Z and nothing else, so names with accented letters match by exact code unit.
char16_t AsciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool SameName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

}  // namespace

std::span<const Builtin> FunctionTable() { return kTable; }

const Builtin* FindBuiltin(std::u16string_view name) {
  for (const Builtin& entry : kTable) {
    if (SameName(entry.name, name)) return &entry;
  }
  return nullptr;
}

std::int32_t CallBuiltin(RunContext& ctx, const Builtin& builtin, std::u16string_view raw) {
  // Once the run has ended, a call yields 0 without reaching the handler or the log.
  if (ctx.runEnded) return 0;
  std::int32_t result = builtin.fn(ctx, raw);
  if (ctx.logging) {
    std::u16string line = u"\t";
    line.append(builtin.name).append(u"(").append(raw).append(u") -> ").append(DecimalText(result));
    LogLine(ctx, line);
  }
  return result;
}

}  // namespace ravlin

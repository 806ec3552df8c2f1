#include "ravlin/engine/language.h"

#include <algorithm>
#include <array>

#include "ravlin/engine/function_table.h"
#include "ravlin/engine/text_prep.h"

namespace ravlin {
namespace {

CallResult CallFromExpression(RunContext& ctx, std::u16string_view rest) {
  ParsedCall call = ParseCall(rest);
  if (call.consumed == 0) {
    RunMacro(ctx, u"", u"");  // nothing here starts a name: the empty macro is looked up first
    return {};
  }
  const Builtin* builtin = call.name.empty() ? nullptr : FindBuiltin(call.name);
  std::int32_t value = builtin ? CallBuiltin(ctx, *builtin, call.arguments) : RunMacro(ctx, call.name, call.arguments);
  return {value, call.consumed};
}

// The name must start with "@", which is dropped here. RunDefinition has already counted this
// call, so "@lvl" reads one higher than the level of the definition that uses it.
std::int32_t BuiltinMacro(RunContext& ctx, std::u16string_view name) {
  std::u16string lower(name.substr(1));
  for (char16_t& c : lower) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  }
  if (lower == u"sid") return static_cast<std::int32_t>(ctx.runId);
  if (lower == u"lvl") return ctx.recursionLevel;
  ReportError(ctx, u"Unavailable key", u"Built-in macro", name);
  return 0;
}

std::int32_t RunDefinitionBody(RunContext& ctx, Section section, std::u16string_view name,
                               std::u16string_view arguments) {
  // Names with a leading "@" never reach the lookup, for items as well as macros.
  if (!name.empty() && name.front() == u'@') {
    return BuiltinMacro(ctx, name);
  }
  std::optional<std::u16string> definition = LookupDefinition(ctx, section, name);
  if (!definition) {
    ReportError(ctx, u"Unavailable key", SectionName(section), name);
    return 0;
  }
  // Prepared before the parameters go in, so this step sees the stored definition and not the
  // caller's arguments.
  std::u16string prepared = PrepareText(*definition, true);
  if (prepared.empty()) return 0;
  std::optional<std::u16string> text = SubstituteParameters(prepared, name, arguments, kMaxTextChars);
  if (!text) {
    EndRun(ctx, u"Text too long", SectionName(section), name);
    return 0;
  }
  ctx.peakTextChars = std::max(ctx.peakTextChars, text->size());
  if (text->empty()) return 0;
  // Here the two kinds part: an item's text is a list of groups, a macro's is one expression.
  return section == Section::Items ? RunFunctionText(ctx, *text) : EvaluateExpression(ctx, *text);
}

std::int32_t RunDefinition(RunContext& ctx, Section section, std::u16string_view name, std::u16string_view arguments) {
  if (ctx.recursionLevel >= ctx.recursionLimit) {
    ReportError(ctx, u"High recursion level", SectionName(section), name);
    return 0;
  }
  if (!TakeStep(ctx, SectionName(section), name)) return 0;
  ++ctx.recursionLevel;
  // Each level counts its own expression nesting; the recursion limit bounds the levels.
  const int enclosingDepth = ctx.evalDepth;
  ctx.evalDepth = 0;
  std::int32_t result = RunDefinitionBody(ctx, section, name, arguments);
  ctx.evalDepth = enclosingDepth;
  if (ctx.logging) {
    std::u16string line = u"I\t";
    line.append(name).append(u"(").append(arguments).append(u") -> ").append(DecimalText(result));
    LogLine(ctx, line);
  }
  --ctx.recursionLevel;
  return result;
}

struct Group {
  std::array<std::u16string_view, 4> fields;  // apply, check, undo, undo-check
};

// Up to four comma-separated fields; a "|" or a fifth field starts the next group.
Group NextGroup(std::u16string_view text, std::size_t& pos) {
  // Moves `pos` past the separator that ended the group. For "a(1),b(2)|c(3)" the first two fields
  // are filled, the others stay empty, and `pos` becomes 10, the start of "c(3)". Fields are
  // views, so the text must outlive the group.
  Group group;
  for (std::size_t i = 0; i < group.fields.size(); ++i) {
    std::size_t end = FindTopLevel(text, pos, u",|");
    group.fields[i] = UnquoteField(text.substr(pos, end - pos));
    if (end >= text.size()) {
      pos = text.size();
      break;
    }
    pos = end + 1;
    if (text[end] == u'|') break;
  }
  return group;
}

struct BoundCall {
  const Builtin* builtin = nullptr;
  std::u16string_view arguments;
};

// An empty field gives nothing silently. An unknown function is reported and then gives nothing
// too, so the caller treats it like an absent field.
std::optional<BoundCall> ResolveField(RunContext& ctx, std::u16string_view field, std::u16string_view context) {
  if (field.empty()) return std::nullopt;
  ParsedCall call = ParseCall(field);
  const Builtin* builtin = call.name.empty() ? nullptr : FindBuiltin(call.name);
  if (!builtin) {
    ReportError(ctx, u"Invalid function call", context, field);
    return std::nullopt;
  }
  return BoundCall{builtin, call.arguments};
}

std::int32_t Call(RunContext& ctx, const BoundCall& call) { return CallBuiltin(ctx, *call.builtin, call.arguments); }

// Runs the calls of an apply field; nothing when one names no built-in function.
std::optional<std::int32_t> Apply(RunContext& ctx, std::u16string_view apply) {
  // A call that yields 0 turns the result to 0 but does not stop the ones after it.
  std::int32_t result = 1;
  std::size_t pos = 0;
  while (pos < apply.size()) {
    ParsedCall call = ParseCall(apply.substr(pos));
    const Builtin* builtin = call.name.empty() ? nullptr : FindBuiltin(call.name);
    if (!builtin) {
      ReportError(ctx, u"Invalid function call", u"Apply command", apply.substr(pos));
      // Calls earlier in the field have already run by now and are not undone.
      return std::nullopt;
    }
    if (CallBuiltin(ctx, *builtin, call.arguments) == 0) result = 0;
    pos += call.consumed;
  }
  return result;
}

// Decides whether the undo text may be recorded. The check command yields non-zero while the
// change is still needed, so 0 after applying means it worked; the undo check yields non-zero when
// there is something to undo, and wins when both exist. With neither, success is assumed.
bool TookEffect(RunContext& ctx, const std::optional<BoundCall>& check, const std::optional<BoundCall>& undoCheck) {
  if (check || undoCheck) {
    // The pause comes before the query, giving the change time to show.
    if (ctx.checkDelay > 0) ctx.platform.system.sleep(static_cast<std::uint32_t>(ctx.checkDelay));
  }
  if (undoCheck) return Call(ctx, *undoCheck) != 0;
  if (check) return Call(ctx, *check) == 0;
  return true;
}

}  // namespace

std::int32_t RunAction(RunContext& ctx, std::u16string_view name) {
  std::optional<std::u16string> definition = LookupDefinition(ctx, Section::Actions, name);
  if (!definition) {
    ReportError(ctx, u"Unavailable key", u"Actions", name);
    return 0;
  }
  std::u16string text = PrepareText(*definition, false);
  std::size_t pos = 0;
  while (true) {
    while (pos < text.size() && text[pos] == u' ') ++pos;
    if (pos >= text.size()) break;
    ParsedCall call = ParseCall(std::u16string_view(text).substr(pos));
    // A character that starts neither a name nor an argument list (a stray
    // comma) ends the action here: nothing after it could be read reliably.
    if (call.consumed == 0 || ctx.runEnded) break;
    // The item's result is dropped, so an action yields 1 even if its items yielded 0.
    RunItem(ctx, call.name, call.arguments);
    pos += call.consumed;
  }
  return 1;
}

std::int32_t RunItem(RunContext& ctx, std::u16string_view name, std::u16string_view arguments) {
  return RunDefinition(ctx, Section::Items, name, arguments);
}

std::int32_t RunMacro(RunContext& ctx, std::u16string_view name, std::u16string_view arguments) {
  return RunDefinition(ctx, Section::Macros, name, arguments);
}

// Groups are alternatives, tried in order: one whose check yields 0 is skipped, and the first
// other one is applied and ends the search. The result is 0 when no group qualifies.
std::int32_t RunFunctionText(RunContext& ctx, std::u16string_view prepared) {
  std::int32_t result = 0;
  std::size_t pos = 0;
  while (pos < prepared.size() && !ctx.runEnded) {
    Group group = NextGroup(prepared, pos);
    // Both checks are resolved before anything runs, so a bad name in either is reported before
    // the group changes anything.
    std::optional<BoundCall> check = ResolveField(ctx, group.fields[1], u"Check command");
    std::optional<BoundCall> undoCheck = ResolveField(ctx, group.fields[3], u"Undo check command");
    if (check && Call(ctx, *check) == 0) continue;
    std::optional<std::int32_t> applied = Apply(ctx, group.fields[0]);
    // An unusable apply field ends the whole text: later groups are not tried and no undo is
    // recorded.
    if (!applied) return 0;
    result = *applied;
    // A group cut off by the end of the run cannot be verified: nothing is
    // recorded for it, so the saved undo string holds only verified changes.
    if (!ctx.runEnded && TookEffect(ctx, check, undoCheck)) AppendUndo(ctx, group.fields[2]);
    break;
  }
  if (ctx.logging) {
    std::u16string line = u"F\t";
    line.append(prepared).append(u" -> ").append(DecimalText(result));
    LogLine(ctx, line);
  }
  return result;
}

// With the arguments "3,4", "#1+#2" becomes "3+4". Parameters without an argument are empty, and a
// "#" not followed by a digit is copied. Inserted text is not scanned again, so a "#1" inside an
// argument stays as it is.
std::optional<std::u16string> SubstituteParameters(std::u16string_view definition, std::u16string_view name,
                                                   std::u16string_view arguments, std::size_t maxChars) {
  std::array<std::u16string_view, 10> params{};
  params[0] = name;
  std::vector<std::u16string_view> args = SplitArguments(arguments);
  for (std::size_t i = 0; i < 9 && i < args.size(); ++i) params[i + 1] = args[i];
  std::u16string out;
  for (std::size_t i = 0; i < definition.size(); ++i) {
    char16_t c = definition[i];
    if (c == u'#' && i + 1 < definition.size() && definition[i + 1] >= u'0' && definition[i + 1] <= u'9') {
      std::u16string_view param = params[definition[++i] - u'0'];
      // `out` never exceeds `maxChars`, so the subtraction cannot wrap, whereas adding the two
      // sizes might.
      if (param.size() > maxChars - out.size()) return std::nullopt;
      out += param;
    } else {
      if (out.size() >= maxChars) return std::nullopt;
      out += c;
    }
  }
  return out;
}

std::optional<std::int32_t> TryEvaluate(RunContext& ctx, std::u16string_view expression, const NamedValues* names) {
  static const NamedValues kNone;
  const NamedValues* used = names ? names : (ctx.activeNames ? ctx.activeNames : &kNone);
  const NamedValues* saved = ctx.activeNames;
  // Set for the duration of the evaluation, so that macros called from within it find the same
  // names when they pass none, then restored for the enclosing expression.
  ctx.activeNames = used;
  CallHook hook = [&ctx](std::u16string_view rest) { return CallFromExpression(ctx, rest); };
  EvalResult result = Evaluate(expression, *used, hook, ctx.evalDepth);
  ctx.activeNames = saved;
  // Updated before the error test, so failed expressions count towards the peak too.
  ctx.peakEvalDepth = std::max(ctx.peakEvalDepth, result.peakDepth);
  if (result.error != EvalError::None) {
    ReportError(ctx, u"Wrong expression", u"Expression", expression);
    return std::nullopt;
  }
  return result.value;
}

}  // namespace ravlin

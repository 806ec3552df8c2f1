// The table of built-in functions: names (looked up case-insensitively, first
// match wins) and operations on the run context and the raw argument text.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

#include "ravlin/engine/run_context.h"

namespace ravlin {

using BuiltinFn = std::int32_t (*)(RunContext& ctx, std::u16string_view raw);

// The name is a view, so its text must outlive the entry; the table uses literals.
struct Builtin {
  std::u16string_view name;
  BuiltinFn fn;
};

// Views the static table itself, in lookup order, without copying it.
std::span<const Builtin> FunctionTable();
// Null when no entry matches. CallBuiltin takes a reference, so callers must test the pointer
// first.
const Builtin* FindBuiltin(std::u16string_view name);
// Calls the function and logs "\t%s(%s) -> %d".
std::int32_t CallBuiltin(RunContext& ctx, const Builtin& builtin, std::u16string_view raw);

// Built-in functions, by the file that holds them.
std::int32_t FnFalse(RunContext&, std::u16string_view);
std::int32_t FnTrue(RunContext&, std::u16string_view);
std::int32_t FnIf(RunContext&, std::u16string_view);
std::int32_t FnLoop(RunContext&, std::u16string_view);
std::int32_t FnFor(RunContext&, std::u16string_view);
std::int32_t FnForeach(RunContext&, std::u16string_view);
std::int32_t FnNull(RunContext&, std::u16string_view);
// Registered under two names, "test" and "eval", so a change here affects both.
std::int32_t FnEval(RunContext&, std::u16string_view);
std::int32_t FnVarcnt(RunContext&, std::u16string_view);
std::int32_t FnVarget(RunContext&, std::u16string_view);
std::int32_t FnVarset(RunContext&, std::u16string_view);
std::int32_t FnRunItem(RunContext&, std::u16string_view);
std::int32_t FnRunAction(RunContext&, std::u16string_view);
std::int32_t FnSaveUndo(RunContext&, std::u16string_view);
std::int32_t FnDelay(RunContext&, std::u16string_view);

std::int32_t FnStyle(RunContext&, std::u16string_view);
std::int32_t FnSetStyle(RunContext&, std::u16string_view);
std::int32_t FnMsg(RunContext&, std::u16string_view);
std::int32_t FnSendmsg(RunContext&, std::u16string_view);
std::int32_t FnRegmsg(RunContext&, std::u16string_view);
std::int32_t FnFindwnd(RunContext&, std::u16string_view);
std::int32_t FnVcd(RunContext&, std::u16string_view);
std::int32_t FnVcm(RunContext&, std::u16string_view);
std::int32_t FnVem(RunContext&, std::u16string_view);
std::int32_t FnShow(RunContext&, std::u16string_view);
std::int32_t FnMove(RunContext&, std::u16string_view);
std::int32_t FnRedraw(RunContext&, std::u16string_view);
// The first argument gives the keys, after an optional "@" that turns off all special characters.
// The second selects the window: absent means the last active popup of the host window, 0 means no
// window and no focus check, and a number is taken as a handle, brought to the foreground first if
// it isn't 0. Yields 0 when the text was worked through and -1 when the watched window did not
// have the focus.
std::int32_t FnSend(RunContext&, std::u16string_view);

std::int32_t FnVxini(RunContext&, std::u16string_view);
std::int32_t FnIni(RunContext&, std::u16string_view);
std::int32_t FnSetVxini(RunContext&, std::u16string_view);
std::int32_t FnSetIni(RunContext&, std::u16string_view);

}  // namespace ravlin

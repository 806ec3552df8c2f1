#include "oncue/extension.h"

#include <algorithm>
#include <cstring>

#include "oncue/args.h"
#include "oncue/commands.h"

namespace oncue {
namespace {

// Field access into the 32-byte TCallbackData block at fixed offsets.
template <typename T>
T Field(const void* data, size_t offset) {
  T value{};
  // Copying the bytes works at offsets that are not aligned for T, where a cast pointer might not.
  std::memcpy(&value, static_cast<const std::uint8_t*>(data) + offset, sizeof(T));
  return value;
}

// A null pointer reads as empty text, so the handlers cannot tell the two apart.
std::u16string TextAt(const void* data, size_t offset) {
  const char16_t* p = Field<const char16_t*>(data, offset);
  return p ? std::u16string(p) : std::u16string();
}

// Copies `text` into a buffer of `sizeBytes` bytes, cut to fit with its zero.
void CopyOut(char16_t* dest, std::int32_t sizeBytes, const std::u16string& text) {
  // The size counts bytes: 10 bytes hold 5 units, so 4 characters and the zero. Sizes below 2
  // leave the buffer untouched.
  const std::int32_t chars = sizeBytes / 2;
  if (!dest || chars <= 0) return;
  const size_t n = std::min<size_t>(text.size(), static_cast<size_t>(chars - 1));
  std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), dest);
  dest[n] = 0;
}

// Works on the caller's text in place: the argument is cut off the front and the remainder is
// written back over it, so the buffer at offset 0 must be writable. The caller can repeat the
// request until it gets 0.
std::intptr_t RequestNextArg(TEngine& e, void* data) {
  char16_t* text = Field<char16_t*>(data, 0);
  if (!text) return 0;
  std::u16string s(text);
  // Tested before NextArg, which takes the argument off the front of `s`.
  const bool isSwitch = IsSwitch(s);
  const std::u16string arg = e.NextArg(s);
  std::copy(s.begin(), s.end(), text);  // never longer than before
  text[s.size()] = 0;
  CopyOut(Field<char16_t*>(data, 8), Field<std::int32_t>(data, 16), arg);
  // 0 means the text is used up. An empty argument with text after it still gives 1 or 2, so a
  // caller's loop goes on.
  if (arg.empty() && s.empty()) return 0;
  return isSwitch ? 2 : 1;
}

// Returns 0 when the variable exists and 2 when it does not; in the second case the caller's
// buffer is left as it was.
std::intptr_t RequestGetVariable(TEngine& e, void* data) {
  const TVariable* v = e.FindVariable(TextAt(data, 8));
  if (!v) return 2;
  CopyOut(Field<char16_t*>(data, 16), Field<std::int32_t>(data, 24), e.VariableValue(*v));
  return 0;
}

std::intptr_t RequestSetVariable(TEngine& e, void* data) {
  const std::int32_t flags = Field<std::int32_t>(data, 4);
  const std::u16string name = TextAt(data, 8);
  // Bit 1 decides how offset 16 is read: as a function pointer when set, as text otherwise. Bit 0
  // matters only for text, so flags 3 define a macro just as 2 does.
  if (flags & 2) {
    e.DefineMacro(name, Field<TVarFunc>(data, 16));
  } else {
    e.SetVar(name, TextAt(data, 16), (flags & 1) ? TVarType::vtConstant : TVarType::vtNormal);
  }
  return 0;
}

std::intptr_t RequestRunCommand(TEngine& e, void* data) {
  std::u16string text = TextAt(data, 0);
  const std::u16string name = e.NextArg(text);
  TUserFuncList* entry = e.FindFunction(name);
  // Entries marked Plugin or without a Proc are skipped without a message, and the output buffer
  // stays unchanged.
  if (!entry || entry->Plugin || !entry->Proc) return 0;
  const bool returnsValue = entry->IsFlagSet(kFlagValue);
  // A function with a value expects a variable name as its first argument. It gets kReturnVar
  // there, and the result is then read back from that variable.
  entry->Proc(e, returnsValue ? kReturnVar + (u" " + text) : text);
  if (returnsValue) CopyOut(Field<char16_t*>(data, 8), Field<std::int32_t>(data, 16), e.GetVar(kReturnVar));
  return 0;
}

// The result is 2 whether or not the name is found. The number goes to the pointer at offset 24,
// which is not written without a match; the first match wins.
std::intptr_t RequestCommandNumber(TEngine& e, void* data) {
  if (Field<std::int32_t>(data, 4) != 1) return 2;
  const std::u16string name = TextAt(data, 16);
  std::int32_t* out = Field<std::int32_t*>(data, 24);
  for (const TValueList& entry : e.commandTable) {
    if (!EqualNoCase(entry.CommandStr, name)) continue;
    if (out) *out = entry.CommandVal;
    break;
  }
  return 2;
}

}  // namespace

std::intptr_t HandleCallback(TEngine& e, std::int32_t request, void* data) {
  if (!data) return 0;
  switch (request) {
    case 1:
      e.RegisterFunction(TextAt(data, 8), nullptr, Field<TRecordFunc>(data, 16), Field<std::int32_t>(data, 4), true);
      return 0;
    case 2: return RequestNextArg(e, data);
    case 3: return RequestGetVariable(e, data);
    case 4: return RequestSetVariable(e, data);
    case 5: CopyOut(Field<char16_t*>(data, 8), Field<std::int32_t>(data, 16), e.Expand(TextAt(data, 0))); return 0;
    case 6: {
      const std::int32_t code = Field<std::int32_t>(data, 4) & 0xFF;
      if (code != 0)
        e.messages.ReportError(code, {TextAt(data, 8)});
      else
        e.messages.ReportText(TextAt(data, 8));
      return 0;
    }
    case 7: return RequestRunCommand(e, data);
    case 8: return RequestCommandNumber(e, data);
    default: return 0;
  }
}

void CmdLoadLibrary(TEngine& e, std::u16string s) {
  bool once = false;
  ReadSwitches(e, s, [&](const std::u16string& a) { return SwitchIs(a, u"/U") && (once = true); });
  const std::u16string file = e.Expand(e.NextArg(s));
  const std::u16string function = e.NextArg(s);
  const std::u16string candidates[] = {file + u"64", e.paths.PluginPath + file + u"64", file,
                                       e.paths.PluginPath + file};
  const std::u16string* found = nullptr;
  for (const std::u16string& c : candidates) {
    if (e.sys.FindFirst(c)) {
      found = &c;
      break;
    }
  }
  if (!found) return e.messages.ReportError(22, {file});
  const std::uintptr_t module = e.sys.LoadLib(*found);
  if (!module) return e.messages.ReportError(15, {*found});
  if (!once) {
    // One reference is kept per library: a second load gives its extra one back.
    if (std::find(e.libraries.begin(), e.libraries.end(), module) == e.libraries.end())
      e.libraries.push_back(module);
    else
      e.sys.FreeLib(module);
    if (auto init = reinterpret_cast<TPluginInitFunc>(e.sys.GetProc(module, "Oncue_PluginInit"))) {
      TPluginInitRec rec{24, 0, e.info.VXWnd, e.callback};
      init(&rec);
    }
  }
  if (!function.empty()) {
    if (auto fn = reinterpret_cast<void (*)()>(e.sys.GetProc(module, e.sys.ToAnsi(function))))
      fn();
    else
      e.messages.ReportError(16, {function});
  }
  if (once) e.sys.FreeLib(module);
}

}  // namespace oncue

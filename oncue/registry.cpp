#include "oncue/registry.h"

#include <cstring>
#include <vector>

#include "oncue/args.h"
#include "oncue/commands.h"
#include "oncue/number_text.h"

namespace oncue {
namespace {

// Registry data may have any length, so an odd last byte is dropped: 5 bytes give 2 characters.
std::u16string TextOf(const std::string& bytes) {
  std::u16string s(bytes.size() / 2, u'\0');
  if (!s.empty()) std::memcpy(s.data(), bytes.data(), s.size() * 2);
  return s;
}

// Passes an explicit length, because the zeros inside and after registry strings must survive.
std::string BytesOf(const std::u16string& s) {
  return std::string(reinterpret_cast<const char*>(s.data()), s.size() * 2);
}

std::u16string UpToZero(const std::u16string& s) { return s.substr(0, s.find(u'\0')); }

// Splits at zeros, so "a", zero, "b", zero, zero gives two elements. A last element without its
// zero is still taken.
std::vector<std::u16string> MultiElements(const std::u16string& s) {
  std::vector<std::u16string> out;
  size_t start = 0;
  while (start < s.size()) {
    const size_t zero = s.find(u'\0', start);
    const size_t end = zero == std::u16string::npos ? s.size() : zero;
    if (end == start) break;  // the empty string ends the list
    out.push_back(s.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

std::u16string HexUpper(std::uint32_t v) {
  static const char16_t kDigits[] = u"0123456789ABCDEF";
  std::u16string out;
  // Runs at least once, so 0 gives "0". For 0x1F the F goes in first, then the 1 in front of it.
  do {
    out.insert(out.begin(), kDigits[v & 15]);
    v >>= 4;
  } while (v);
  return out;
}

// Cuts at the last backslash: "Software\App\Ver" gives the path "Software\App" and the name "Ver".
std::pair<std::u16string, std::u16string> SplitValuePath(const std::u16string& valuePath) {
  const size_t sep = valuePath.rfind(u'\\');
  if (sep == std::u16string::npos) return {std::u16string(), valuePath};
  return {valuePath.substr(0, sep), valuePath.substr(sep + 1)};
}

}  // namespace

std::optional<TKeyPath> ParseKey(const std::u16string& path) {
  static constexpr struct {
    const char16_t* name;
    TRegRoot root;
  } kRoots[] = {{u"HKEY_LOCAL_MACHINE", TRegRoot::LocalMachine},
                {u"HKLM", TRegRoot::LocalMachine},
                {u"HKEY_CLASSES_ROOT", TRegRoot::ClassesRoot},
                {u"HKCR", TRegRoot::ClassesRoot},
                {u"HKEY_CURRENT_CONFIG", TRegRoot::CurrentConfig},
                {u"HKCC", TRegRoot::CurrentConfig},
                {u"HKEY_CURRENT_USER", TRegRoot::CurrentUser},
                {u"HKCU", TRegRoot::CurrentUser},
                {u"HKEY_USERS", TRegRoot::Users},
                {u"HKU", TRegRoot::Users}};
  const size_t sep = path.find(u'\\');
  if (sep == std::u16string::npos) return std::nullopt;
  TKeyPath key;
  std::u16string root = path.substr(0, sep);
  if (root.ends_with(u"64")) {
    key.wide = true;
    root.resize(root.size() - 2);
  }
  for (const auto& r : kRoots) {
    if (root == r.name) {
      key.root = r.root;
      key.rest = path.substr(sep + 1);
      return key;
    }
  }
  return std::nullopt;
}

std::optional<std::string> ParseHexBytes(const std::u16string& text) {
  auto digit = [](char16_t c) -> int {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
  };
  // An empty text passes and gives no bytes, so REG_BINARY can be written empty.
  if (text.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  for (size_t i = 0; i < text.size(); i += 2) {
    const int hi = digit(text[i]), lo = digit(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes.push_back(static_cast<char>(hi * 16 + lo));
  }
  return bytes;
}

std::optional<std::u16string> FormatRegValue(const TRegValue& value, bool hex, int element) {
  switch (value.type) {
    case kRegSz:
    case kRegExpandSz: return UpToZero(TextOf(value.data));
    case kRegBinary: {
      std::u16string out;
      for (unsigned char b : value.data) out += (b < 16 ? u"0" : u"") + HexUpper(b);
      return out;
    }
    case kRegDword: {
      std::uint32_t v = 0;
      std::memcpy(&v, value.data.data(), std::min<size_t>(4, value.data.size()));
      return hex ? HexUpper(v) : IntToText(static_cast<std::int32_t>(v));
    }
    case kRegMultiSz: {
      const auto items = MultiElements(TextOf(value.data));
      if (element >= 1) return static_cast<size_t>(element) <= items.size() ? items[element - 1] : std::u16string();
      std::u16string joined;
      for (size_t i = 0; i < items.size(); ++i) joined += (i ? u"\r\n" : u"") + items[i];
      return joined;
    }
    default: return std::nullopt;
  }
}

void CmdRegRead(TEngine& e, std::u16string s) {
  bool hex = false;
  int element = 0;
  ReadSwitches(e, s, [&](const std::u16string& a) {
    if (SwitchIs(a, u"/HEX")) return hex = true;
    if (!SwitchPrefix(a, u"/I")) return false;
    element = ToInt32Or0(SwitchValue(a));
    return true;
  });
  // Each declarator is finished before the next starts, so the NextArg calls take the arguments
  // left to right.
  const std::u16string var = e.NextArg(s), keyText = e.NextArg(s), name = e.NextArg(s), def = e.NextArg(s);
  if (!CheckTarget(e, var)) return;
  if (keyText.empty()) return e.messages.ReportError(27);
  const auto key = ParseKey(keyText);
  if (!key) return e.messages.ReportError(29);
  // The name may itself hold a path: "Sub\Ver" under "Software\App" reads Ver from
  // "Software\App\Sub". An empty name leaves a trailing backslash and so selects the key's default
  // value.
  const auto [path, valueName] = SplitValuePath(key->rest + u"\\" + name);
  const auto stored = e.sys.RegQuery(key->root, key->wide, path, valueName);
  if (!stored) return e.SetVar(var, def, TVarType::vtNormal);
  const auto text = FormatRegValue(*stored, hex, element);
  if (!text) return e.messages.ReportError(28);
  e.SetVar(var, *text, TVarType::vtNormal);
}

// REG_MULTI_SZ: the elements are kept as separate zero-ended strings, the list ended
// by one more zero, which is what the type names and what RegRead reads back.
static std::optional<TRegValue> MultiValue(TEngine& e, const std::u16string& data, std::u16string& rest) {
  std::u16string packed;
  // The first element was already read by the caller and the others come from the rest of the
  // line, so an empty argument ends the list. Elements "a" and "b" become 5 characters, 10 bytes.
  for (std::u16string item = data; !item.empty(); item = e.NextArg(rest)) packed += item + u'\0';
  packed += u'\0';
  if (packed.size() == 1) packed += u'\0';  // an empty list still ends with two zeros
  return TRegValue{kRegMultiSz, BytesOf(packed)};
}

void CmdRegWrite(TEngine& e, std::u16string s) {
  const std::u16string keyText = e.NextArg(s), name = e.NextArg(s), type = e.NextArg(s), data = e.NextArg(s);
  const auto key = ParseKey(keyText);
  if (!key) return e.messages.ReportError(29);
  // Reset only once the key is valid; a key that fails with error 29 leaves this line unreached.
  e.messages.SetLastStatus(0);
  std::optional<TRegValue> value;
  if (EqualNoCase(type, u"REG_DWORD")) {
    const std::uint32_t v = static_cast<std::uint32_t>(ToInt32Or0(data));
    value = TRegValue{kRegDword, std::string(reinterpret_cast<const char*>(&v), 4)};
  } else if (EqualNoCase(type, u"REG_SZ") || EqualNoCase(type, u"REG_EXPAND_SZ")) {
    // The closing zero is stored as part of the value: "ab" takes 6 bytes.
    value = TRegValue{EqualNoCase(type, u"REG_SZ") ? kRegSz : kRegExpandSz, BytesOf(data + u'\0')};
  } else if (EqualNoCase(type, u"REG_MULTI_SZ")) {
    value = MultiValue(e, data, s);
  } else if (EqualNoCase(type, u"REG_BINARY")) {
    const auto bytes = ParseHexBytes(data);
    if (!bytes) return e.messages.ReportError(34);
    value = TRegValue{kRegBinary, *bytes};
  } else {
    return e.messages.ReportError(33);
  }
  const auto [path, valueName] = SplitValuePath(key->rest + u"\\" + name);
  if (!e.sys.RegSet(key->root, key->wide, path, valueName, *value)) e.messages.SetLastStatus(1);
}

void CmdRegDelete(TEngine& e, std::u16string s) {
  bool deleteKey = false;
  ReadSwitches(e, s, [&](const std::u16string& a) { return SwitchIs(a, u"/K") && (deleteKey = true); });
  const std::u16string keyText = e.NextArg(s), name = e.NextArg(s);
  e.NextArg(s);  // one more argument is read and ignored
  if (keyText.empty()) return e.messages.ReportError(27);
  const auto key = ParseKey(keyText);
  if (!key) return e.messages.ReportError(29);
  e.messages.SetLastStatus(0);
  bool ok = false;
  // A given name wins over /K. Without either, the key's default value is removed.
  if (!name.empty() || !deleteKey) {
    const auto [path, valueName] = SplitValuePath(key->rest + u"\\" + name);
    ok = e.sys.RegRemoveValue(key->root, key->wide, path, valueName);
  } else {
    // The key is removed through its parent, so the rest needs a backslash: "Software\App" removes
    // App from Software, but "Software" alone fails and sets status 1.
    const size_t sep = key->rest.rfind(u'\\');
    ok = sep != std::u16string::npos &&
         e.sys.RegRemoveKey(key->root, key->wide, key->rest.substr(0, sep), key->rest.substr(sep + 1));
  }
  if (!ok) e.messages.SetLastStatus(1);
}

}  // namespace oncue

#include "qvpm/pkgman/package.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "qvpm/uini/enumerated.h"
#include "qvpm/uini/fsys.h"
#include "qvpm/uini/winpath.h"

namespace pkgman {
namespace {

using uini::winpath::Join;

PackagePtr makePackage(const std::string& id, KV kv, const PackagePtr& parent) {
  if (id.empty()) {
    u::Fatal("Безымянный пакет");
  }
  auto p = std::make_shared<Package>();
  p->id = id;
  p->extra = std::move(kv);
  p->parentRef = parent;
  if (!parent) {
    p->subs.push_back(PackagePtr(PackagePtr(), p.get()));  // itself, without owning
  }
  return p;
}

}  // namespace

OwnValues OwnValuesOf(const std::vector<KV::Entry>& entries) {
  const auto own = [&](std::string_view key) {
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
      if (it->first == key) {
        return it->second;
      }
    }
    return std::string_view();
  };
  return OwnValues{!own("type").empty(), !own("name").empty()};
}

KV InheritKeys(const Package& parent, std::vector<KV::Entry>& entries, OwnValues own, uini::CompactArena* arena) {
  entries.emplace_back("category", parent.ValueView("category"));  // a later entry wins
  if (!own.type) {
    entries.emplace_back("type", parent.ValueView("type"));
  }
  if (!own.name) {
    entries.emplace_back("name", parent.ValueView("name"));
  }
  return KV::FromUnsorted(entries, arena);
}

PackagePtr NewPackage(const std::string& id, KV kv, const PackagePtr& parent) {
  if (parent && !id.empty()) {
    std::vector<KV::Entry> entries(kv.begin(), kv.end());
    kv = InheritKeys(*parent, entries, OwnValuesOf(entries), nullptr);
  }
  return makePackage(id, std::move(kv), parent);
}

std::string Package::Value(std::string_view key) const { return std::string(ValueView(key)); }

std::string_view Package::ValueView(std::string_view key) const {
  std::string_view value;
  extra.findValue(key, value);
  return value;
}

std::pair<std::int64_t, bool> Package::GetInt(const std::string& key) const {
  const auto it = extra.find(key);
  std::int64_t value = 0;
  if (it == extra.end() || !uini::ParseInt64(it->second, value)) {
    // The flag tells an absent or unparsable value from a stored 0.
    return {0, false};
  }
  return {value, true};
}

bool Package::GetBool(const std::string& key) const {
  const auto it = extra.find(key);
  if (it == extra.end()) {
    return key == "autoupdate";
  }
  return it->second == "true";
}

bool Package::IsPlugin() const {
  const std::string type = ptype();
  return type == "wcx" || type == "wdx" || type == "wlx" || type == "wfx";
}

std::string Package::GetBar() const {
  const std::string& bar = Value("bar");
  if (!bar.empty()) {
    return bar;
  }
  // "_" is the mark on which registerPkg and unregisterPkg leave the bars alone.
  return ptype() == "root" ? "_" : category();
}

std::string Package::GetExe() const {
  const auto it = extra.find("exe");
  if (it != extra.end()) {
    if (it->second.empty()) {
      u::Fatal("Не указан exe");
    }
    return std::string(it->second);
  }
  if (IsPlugin()) {
    // Id "foo" of type "wcx" gives "foo.wcx64"; an "exe" key has gone first, for plugins too.
    return id + "." + ptype() + "64";
  }
  return id + ".exe";
}

std::string Package::GetRelPath() const {
  // The first matching rule decides, so their order matters. A top-level wlx plugin "foo" lands in
  // plugins\wlx\foo, and an ordinary package "bar" of category "media" in soft\media\bar. A plugin
  // inside a package adds its "path" to the parent's directory; other parts share that directory,
  // unless the parent is a root package.
  const Package* up = parent();
  const std::string type = ptype();
  if (type == "root") {
    return Join({Value("path")});
  }
  if (IsPlugin()) {
    return up ? Join({up->GetRelPath(), Value("path")}) : Join({"plugins", type, id});
  }
  if (up && up->ptype() == "root") {
    return Join({Value("path")});
  }
  if (up) {
    return up->GetRelPath();
  }
  return Join({"soft", category(), id});
}

std::string Package::GetAbsPath(const std::string& root) const { return Join({root, GetRelPath()}); }

std::string Package::GetAbsExePath(const std::string& root) const { return Join({GetAbsPath(root), GetExe()}); }

std::string Package::GetRelToAbPath(const std::string& root, const std::string& rel) const {
  return Join({GetAbsPath(root), rel});
}

std::string Package::GetVXPathExe() const { return Join({kVarnixPath, GetRelPath(), GetExe()}); }

// Taken from the program's path, so an "exe" of "bin\a.exe" gives the bin folder and not the
// package directory.
std::string Package::GetVXPath() const { return uini::winpath::Dir(GetVXPathExe()); }

std::string Package::GetIcon() const {
  const std::string& icon = Value("icon");
  return icon.empty() ? GetExe() : icon;
}

std::string Package::GetIconVXPath() const { return Join({kVarnixPath, GetRelPath(), GetIcon()}); }

std::pair<std::string, u::Error> Package::GetRelExePath(const std::string& root, std::string exe) const {
  if (exe.empty()) {
    exe = GetExe();
  }
  // "app.exe,2" is looked up, and returned, as "app.exe".
  exe = exe.substr(0, exe.find(','));
  const std::string relative = Join({GetRelPath(), exe});
  const std::string below = Join({root, relative});
  uini::fsys::Kind kind = uini::fsys::Kind::Missing;
  if (u::Error e = uini::fsys::Examine(below, kind)) {
    return {relative, e};
  }
  if (kind == uini::fsys::Kind::Directory) {
    return {relative, u::Error("папка вместо файла")};
  }
  if (kind == uini::fsys::Kind::Missing) {
    u::WriteErr("Пердупреждение:  " + below + " не найден\n");
  }
  return {relative, u::Error()};
}

std::string Package::GetTooltip() const {
  const std::string label = name();
  const std::string about = description();
  std::string tip = label.empty() ? id : label;
  if (!about.empty()) {
    tip += " - " + about;
  }
  return tip;
}

// Plain decimals go through from_chars, which rounds exactly as strtof does;
// other forms strtof accepts ("+1", "0x1p3") take strtof itself.
float ParseSize(std::string_view view) {
  if (view.empty()) {
    return 0;
  }
  const bool plain = view.find_first_not_of("0123456789.-") == std::string_view::npos;
  float value = 0;
  const char* end = nullptr;
  std::string text;
  if (plain) {
    end = std::from_chars(view.data(), view.data() + view.size(), value).ptr;
  } else {
    text.assign(view);  // strtof needs the terminating zero
    char* stop = nullptr;
    value = std::strtof(text.c_str(), &stop);
    end = view.data() + (stop - text.c_str());
  }
  if (end != view.data() + view.size() || !std::isfinite(value)) {
    return 0;
  }
  return value;
}

std::string FormatSize(float sum) {
  // to_chars with a precision prints as printf's "%.*f" does, without the format parsing.
  char text[64];
  const auto written =
      std::to_chars(text, text + sizeof text, static_cast<double>(sum), std::chars_format::fixed, sum < 10 ? 1 : 0);
  return std::string(text, written.ptr);
}

std::string Package::GetSize() const {
  float sum = 0;
  for (const PackagePtr& part : subs) {
    sum += ParseSize(part->ValueView("size"));
  }
  return FormatSize(sum);
}

}  // namespace pkgman

#include "qvpm/pkgman/package.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "qvpm/uini/enumerated.h"
#include "qvpm/uini/fsys.h"
#include "qvpm/uini/winpath.h"

namespace pkgman {
namespace {

using uini::winpath::Join;

const std::string kEmpty;

void inheritWhenEmpty(KV& kv, const std::string& key, const std::string& parentValue) {
  auto it = kv.find(key);
  if (it == kv.end() || it->second.empty()) {
    kv.insert_or_assign(key, parentValue);
  }
}

// A decimal number as the sizes are written ("3.2"); anything else counts 0.
float parseSize(const std::string& text) {
  if (text.empty()) {
    return 0;
  }
  char* end = nullptr;
  const float value = std::strtof(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(value)) {
    return 0;
  }
  return value;
}

}  // namespace

PackagePtr NewPackage(const std::string& id, KV kv, const PackagePtr& parent) {
  if (id.empty()) {
    u::Fatal("Безымянный пакет");
  }
  if (parent) {
    kv.insert_or_assign("category", parent->category);
    inheritWhenEmpty(kv, "type", parent->ptype);
    inheritWhenEmpty(kv, "name", parent->name);
  }
  auto p = std::make_shared<Package>();
  p->id = id;
  p->extra = std::move(kv);
  p->name = p->Value("name");
  p->version = p->Value("version");
  p->description = p->Value("description");
  p->sha1 = p->Value("sha1");
  p->category = p->Value("category");
  p->ptype = p->Value("type");
  p->parentRef = parent;
  if (!parent) {
    p->subs.push_back(PackagePtr(PackagePtr(), p.get()));  // itself, without owning
  }
  return p;
}

const std::string& Package::Value(const std::string& key) const {
  const auto it = extra.find(key);
  return it == extra.end() ? kEmpty : it->second;
}

std::pair<std::int64_t, bool> Package::GetInt(const std::string& key) const {
  const auto it = extra.find(key);
  std::int64_t value = 0;
  if (it == extra.end() || !uini::ParseInt64(it->second, value)) {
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
  return ptype == "wcx" || ptype == "wdx" || ptype == "wlx" || ptype == "wfx";
}

std::string Package::GetBar() const {
  const std::string& bar = Value("bar");
  if (!bar.empty()) {
    return bar;
  }
  return ptype == "root" ? "_" : category;
}

std::string Package::GetExe() const {
  const auto it = extra.find("exe");
  if (it != extra.end()) {
    if (it->second.empty()) {
      u::Fatal("Не указан exe");
    }
    return it->second;
  }
  if (IsPlugin()) {
    return id + "." + ptype + "64";
  }
  return id + ".exe";
}

std::string Package::GetRelPath() const {
  const Package* up = parent();
  if (ptype == "root") {
    return Join({Value("path")});
  }
  if (IsPlugin()) {
    return up ? Join({up->GetRelPath(), Value("path")}) : Join({"plugins", ptype, id});
  }
  if (up && up->ptype == "root") {
    return Join({Value("path")});
  }
  if (up) {
    return up->GetRelPath();
  }
  return Join({"soft", category, id});
}

std::string Package::GetAbsPath(const std::string& root) const { return Join({root, GetRelPath()}); }

std::string Package::GetAbsExePath(const std::string& root) const { return Join({GetAbsPath(root), GetExe()}); }

std::string Package::GetRelToAbPath(const std::string& root, const std::string& rel) const {
  return Join({GetAbsPath(root), rel});
}

std::string Package::GetVXPathExe() const { return Join({kVarnixPath, GetRelPath(), GetExe()}); }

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
  std::string tip = name.empty() ? id : name;
  if (!description.empty()) {
    tip += " - " + description;
  }
  return tip;
}

std::string Package::GetSize() const {
  float sum = 0;
  for (const PackagePtr& part : subs) {
    sum += parseSize(part->Value("size"));
  }
  char text[64];
  std::snprintf(text, sizeof text, sum < 10 ? "%.1f" : "%.0f", static_cast<double>(sum));
  return text;
}

}  // namespace pkgman

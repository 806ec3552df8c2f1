#include "qvpm/pkgman/vx_bar.h"

#include "host/host.h"
#include "qvpm/u/console.h"
#include "qvpm/uini/fsys.h"
#include "qvpm/uini/winpath.h"

namespace pkgman {
namespace {

constexpr char kBarsVXPath[] = "%VARNIX_PATH%\\user\\bars\\";

// The number that starts at the key's first digit; 0 when it does not fit.
std::int64_t buttonNumber(std::string_view digits) {
  std::int64_t number = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') {
      break;
    }
    // Tests for overflow before multiplying. At 922337203685477580 a next digit of 7 still fits,
    // while 8 lowers the limit to 922337203685477579 and gives 0, a number that Store does not
    // write.
    if (number > (INT64_MAX - (c - '0')) / 10) {
      return 0;
    }
    number = number * 10 + (c - '0');
  }
  return number;
}

}  // namespace

Bar BarFromDocument(uini::Ini doc) {
  Bar bar;
  bar.path = doc.Filepath;
  bar.doc = std::move(doc);
  for (const uini::Item* item : bar.doc.Section(host::kBarSection).IterItems()) {
    const size_t digit = item->Key.find_first_of("0123456789");
    if (digit == std::string::npos) {
      continue;
    }
    bar.buttons[buttonNumber(std::string_view(item->Key).substr(digit))].insert_or_assign(item->Key.substr(0, digit),
                                                                                          item->Value);
  }
  return bar;
}

Bar LoadBar(const std::string& path) {
  auto [doc, error] = uini::Load(path, true);
  if (error) {
    u::WriteErr("warn: не удалось прочитать bar-файл (будет создан автоматически):  " + path + "\n");
    // The path and document are set even here, so adding buttons and calling Write can create the
    // file.
    Bar bar;
    bar.path = path;
    bar.doc = std::move(doc);
    bar.loadError = error;
    return bar;
  }
  return BarFromDocument(std::move(doc));
}

u::Error Bar::Write() {
  if (u::Error e = uini::fsys::MakeDirs(uini::winpath::Dir(path))) {
    return e;
  }
  Store();
  return doc.Write();
}

void Bar::Store() {
  uini::Section& section = doc.Section(host::kBarSection);
  // Cleared first, or the keys of removed buttons would survive beside the renumbered ones.
  section.Clear();
  // Button 0 is never written, so it is not counted either.
  const auto counted = buttons.size() - buttons.count(0);
  section.Append("Buttoncount", std::to_string(counted));
  std::int64_t k = 0;
  for (const auto& [number, element] : buttons) {
    if (number < 1) {
      continue;
    }
    // Buttons 2, 5 and 9 are written as 1, 2 and 3. The map is sorted, so their order is kept.
    ++k;
    for (const auto& [prefix, value] : element) {
      section.SetKey(prefix + std::to_string(k), value);
    }
  }
}

// Gives 1 for an empty map and 5 for buttons 1 and 4. Gaps are not filled, so a new button comes
// last.
std::int64_t Bar::nextNumber() const {
  const std::int64_t highest = buttons.empty() ? 0 : buttons.rbegin()->first;
  return highest < 0 ? 1 : highest + 1;
}

Bar& Bar::AddPkg(const Package& p) {
  if (FindPkg(p) != -1) {
    return *this;  // registered before (a run ended before it recorded the package)
  }
  BarElement button{{"iconic", "0"},
                    {"menu", p.GetTooltip()},
                    {"button", p.GetIconVXPath()},
                    {"cmd", p.GetVXPathExe()},
                    {"path", p.GetVXPath() + "\\"}};
  if (!p.Value("param").empty()) {
    button.emplace("param", p.Value("param"));
  }
  buttons.insert_or_assign(nextNumber(), std::move(button));
  return *this;
}

Bar& Bar::AddCat(const Category& c) {
  if (FindCat(c.id) != -1) {
    return *this;
  }
  buttons.insert_or_assign(nextNumber(), BarElement{{"iconic", "1"},
                                                    {"menu", c.name},
                                                    {"button", c.icon},
                                                    {"cmd", kBarsVXPath + c.id + ".bar"},
                                                    {"path", kBarsVXPath}});
  return *this;
}

std::int64_t Bar::FindCat(const std::string& id) const {
  for (const auto& [number, element] : buttons) {
    const auto cmd = element.find("cmd");
    // Only the last path element is compared, so the folder does not matter, but upper and lower
    // case do.
    if (cmd != element.end() && uini::winpath::Base(cmd->second) == id + ".bar") {
      return number;
    }
  }
  return -1;
}

std::int64_t Bar::FindPkg(const Package& p) const {
  const std::string exe = p.GetVXPathExe();
  for (const auto& [number, element] : buttons) {
    const auto cmd = element.find("cmd");
    if (cmd != element.end() && cmd->second == exe) {
      return number;
    }
  }
  return -1;
}

Bar& Bar::RemovePkg(const Package& p) {
  const std::string exe = p.GetVXPathExe();
  for (auto it = buttons.begin(); it != buttons.end(); ++it) {
    const auto cmd = it->second.find("cmd");
    if (cmd != it->second.end() && cmd->second == exe) {
      buttons.erase(it);
      // erase invalidates the iterator, so the loop must end before its increment.
      break;
    }
  }
  return *this;
}

void Bar::RemoveFiles() const {
  const std::string base = path.ends_with(".bar") ? path.substr(0, path.size() - 4) : path;
  for (const std::string& file : {path, base + ".br2", base + ".br96", base + ".br192"}) {
    uini::fsys::RemoveQuiet(file);
  }
}

}  // namespace pkgman

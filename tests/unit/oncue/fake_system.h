// A system for the engine's tests: environment, files, INI and registry in memory;
// boxes, posts, copy-data, processes and fonts recorded.
#pragma once
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "common/text/case.h"
#include "common/text/utf.h"
#include "oncue/system_api.h"

namespace oncue::testing {

struct Box {
  std::uintptr_t owner;
  std::u16string text, caption;
};

class FakeSystem : public TSystemApi {
 public:
  std::map<std::u16string, std::u16string> env;
  // A folder needs an entry of its own, as a file inside it does not make it exist. The content
  // may be empty.
  std::map<std::u16string, std::string> files;  // also the FindFirst answers
  // Keyed by file, section and key.
  std::map<std::tuple<std::u16string, std::u16string, std::u16string>, std::u16string> ini;
  std::map<std::tuple<TRegRoot, bool, std::u16string, std::u16string>, TRegValue> reg;
  std::map<std::u16string, std::u16string> assoc;
  std::vector<Box> boxes;
  std::vector<std::tuple<std::uintptr_t, std::uint32_t, std::int64_t>> posts;
  std::vector<std::tuple<std::uintptr_t, std::uint32_t, std::string>> copyData;
  std::vector<TProcessStart> started;
  std::vector<std::tuple<std::uint32_t, bool, bool, std::uint32_t>> ended;
  // One list for several kinds of call, so that a test can check their order across kinds.
  std::vector<std::u16string> log;  // fonts, libraries, pins, sleeps in order
  std::uint32_t nextPid = 100;
  bool iniWriteFails = false;

  std::optional<std::u16string> GetEnv(const std::u16string& name) override {
    for (auto& [k, v] : env) {
      if (text::LowerCase(k) == text::LowerCase(name)) return v;
    }
    return std::nullopt;
  }
  bool SetEnv(const std::u16string& name, const std::u16string& value) override {
    for (auto& [k, v] : env) {
      if (text::LowerCase(k) == text::LowerCase(name)) {
        v = value;
        return true;
      }
    }
    env[name] = value;
    return true;
  }
  void ShowBox(std::uintptr_t owner, const std::u16string& t, const std::u16string& c) override {
    boxes.push_back({owner, t, c});
  }
  std::optional<std::string> ReadFile(const std::u16string& path) override {
    auto it = files.find(path);
    if (it == files.end()) return std::nullopt;
    return it->second;
  }
  bool FindFirst(const std::u16string& path) override { return files.count(path) > 0; }
  std::u16string DecodeAnsi(std::string_view bytes, unsigned codePage) override {
    log.push_back(u"ansi:" + std::u16string(1, static_cast<char16_t>(u'0' + codePage % 10)));
    std::u16string out;
    for (unsigned char b : bytes) out += static_cast<char16_t>(b);  // Latin-1 stands in
    return out;
  }
  std::string ToAnsi(const std::u16string& t) override { return std::string(t.begin(), t.end()); }
  std::u16string Upper(const std::u16string& t) override {
    std::u16string o = t;
    for (auto& c : o)
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    return o;
  }
  std::u16string Lower(const std::u16string& t) override { return text::LowerCase(t); }
  std::u16string IniRead(const std::u16string& f, const std::u16string& s, const std::u16string& k,
                         const std::u16string& d) override {
    auto it = ini.find({f, s, k});
    return it == ini.end() ? d : it->second;
  }
  bool IniWrite(const std::u16string& f, const std::u16string& s, const std::u16string& k,
                const std::u16string& v) override {
    if (iniWriteFails) return false;
    ini[{f, s, k}] = v;
    return true;
  }
  void IniFlush(const std::u16string& f) override { log.push_back(u"flush:" + f); }
  bool IniDelete(const std::u16string& f, const std::u16string& s, const std::optional<std::u16string>& k) override {
    bool any = false;
    for (auto it = ini.begin(); it != ini.end();) {
      const auto& [file, sec, key] = it->first;
      if (file == f && sec == s && (!k || key == *k)) {
        it = ini.erase(it);
        any = true;
      } else {
        ++it;
      }
    }
    return any;
  }
  void PostCommand(std::uintptr_t w, std::uint32_t c, std::int64_t v) override { posts.emplace_back(w, c, v); }
  void SendCopyData(std::uintptr_t w, std::uint32_t tag, const std::string& d) override {
    copyData.emplace_back(w, tag, d);
  }
  std::u16string AssociatedExe(const std::u16string& ext) override {
    auto it = assoc.find(ext);
    return it == assoc.end() ? u"" : it->second;
  }
  std::optional<std::uint32_t> StartProcess(const TProcessStart& s) override {
    started.push_back(s);
    return nextPid++;
  }
  void EndProcess(std::uint32_t pid, bool tree, bool closeWin, std::uint32_t timeout) override {
    ended.emplace_back(pid, tree, closeWin, timeout);
  }
  void Sleep(std::uint32_t ms) override { log.push_back(u"sleep:" + text::Utf8ToUtf16(std::to_string(ms))); }
  double UptimeMs() override { return 1234.5; }
  void AddFont(const std::u16string& f, std::uint32_t flag) override {
    log.push_back(u"addfont:" + f + u":" + text::Utf8ToUtf16(std::to_string(flag)));
  }
  void RemoveFont(const std::u16string& f, std::uint32_t flag) override {
    log.push_back(u"removefont:" + f + u":" + text::Utf8ToUtf16(std::to_string(flag)));
  }
  void PinModule() override { log.push_back(u"pin"); }
  std::optional<TRegValue> RegQuery(TRegRoot r, bool w, const std::u16string& p, const std::u16string& n) override {
    auto it = reg.find({r, w, p, n});
    if (it == reg.end()) return std::nullopt;
    return it->second;
  }
  bool RegSet(TRegRoot r, bool w, const std::u16string& p, const std::u16string& n, const TRegValue& v) override {
    reg[{r, w, p, n}] = v;
    return true;
  }
  bool RegRemoveValue(TRegRoot r, bool w, const std::u16string& p, const std::u16string& n) override {
    return reg.erase({r, w, p, n}) > 0;
  }
  bool RegRemoveKey(TRegRoot, bool, const std::u16string& parent, const std::u16string& name) override {
    log.push_back(u"delkey:" + parent + u"|" + name);
    return true;
  }
  std::uintptr_t LoadLib(const std::u16string& p) override {
    log.push_back(u"load:" + p);
    return libraryHandle;
  }
  void FreeLib(std::uintptr_t) override { log.push_back(u"free"); }
  void* GetProc(std::uintptr_t, const std::string& name) override {
    auto it = exports.find(name);
    return it == exports.end() ? nullptr : it->second;
  }
  std::uintptr_t libraryHandle = 0x5000;
  std::map<std::string, void*> exports;

  // The message part of the last box (after the header's two carriage returns).
  std::u16string LastMessage() const {
    // A readable marker makes a comparison fail with a clear text, where back() on an empty vector
    // would be undefined.
    if (boxes.empty()) return u"<no box>";
    const auto& t = boxes.back().text;
    const size_t at = t.find(u"\r\r");
    // A box without the separator is returned whole; otherwise the 2 skips both carriage returns.
    return at == std::u16string::npos ? t : t.substr(at + 2);
  }
};

}  // namespace oncue::testing

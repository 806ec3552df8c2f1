// The numbered, translatable message table and the error report built from it,
// with the run-time state the reports read: the current script line, the window
// that owns the boxes and the last-status value scripts read through ERROR.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace oncue {

inline constexpr int kMessageCount = 42;

using TMessageArg = std::variant<std::int64_t, std::u16string>;

// Fills "%d" (integers) and "%s" (texts) in order, first remaining occurrence each;
// unmatched placeholders stay, arguments without a placeholder are dropped.
std::u16string FormatMessageText(std::u16string text, const std::vector<TMessageArg>& args);

// Shows one modal box (text, caption, OK) owned by `owner` (0: no owner).
using TShowBox = std::function<void(std::uintptr_t owner, const std::u16string& text, const std::u16string& caption)>;
// Reads one key of an INI file with a default (the translation file).
using TIniLookup = std::function<std::u16string(const std::u16string& file, const std::u16string& section,
                                                const std::u16string& key, const std::u16string& def)>;

class TMessages {
 public:
  TMessages();

  const std::u16string& Text(int code) const;
  void ReportError(int code, const std::vector<TMessageArg>& args = {}) const;
  // A report whose message is the given text instead of a table entry.
  void ReportText(const std::u16string& message) const;
  void Language(const std::u16string& langFile, const std::u16string& section, const TIniLookup& read);

  void SetShowBox(TShowBox show) { showBox_ = std::move(show); }
  int LineNumber() const { return lineNumber_; }
  void SetLineNumber(int n) { lineNumber_ = n; }
  std::uintptr_t OwnerWindow() const { return owner_; }
  void SetOwnerWindow(std::uintptr_t w) { owner_ = w; }
  std::int32_t LastStatus() const { return lastStatus_; }
  void SetLastStatus(std::int32_t v) { lastStatus_ = v; }

 private:
  std::array<std::u16string, kMessageCount> texts_;
  TShowBox showBox_;
  int lineNumber_ = 0;
  std::uintptr_t owner_ = 0;
  std::int32_t lastStatus_ = 0;
};

}  // namespace oncue

// The INI parser, shared by the document (Load) and the map form (LoadSKV):
// it hands each recognised line to a receiver.
#pragma once
#include <atomic>
#include <memory>
#include <string>
#include <string_view>

#include "qvpm/u/errors.h"

namespace uini {

class IniEvents {
 public:
  virtual ~IniEvents() = default;
  virtual void header(std::string_view name) = 0;
  virtual void keyless(std::string_view line) = 0;
  // `value` lives only for the call.
  virtual void keyed(std::string_view key, std::string_view value) = 0;
};

// The longest line, counted with its line end, that the parser accepts.
inline constexpr size_t kMaxLineBytes = 64 * 1024;

// The section rule of the map forms of a file: a section is taken when the next
// header comes if it has a name or any line (a comment or blank line too), and
// the last one always. Receivers get each section's keys and then its end.
class SectionEvents : public IniEvents {
 public:
  void header(std::string_view name) final {
    if (!name_.empty() || hasLines_) {
      sectionEnd(name_);
    }
    name_ = name;
    hasLines_ = false;
  }
  void keyless(std::string_view) final { hasLines_ = true; }
  void keyed(std::string_view key, std::string_view value) final {
    hasLines_ = true;
    entry(key, value);
  }
  // Ends the file: the last section is taken.
  void endOfFile() { sectionEnd(name_); }

 protected:
  virtual void entry(std::string_view key, std::string_view value) = 0;
  virtual void sectionEnd(const std::string& name) = 0;
  // The current section's name, known from its header on: entry() may ask it.
  const std::string& sectionName() const { return name_; }

 private:
  std::string name_;
  bool hasLines_ = false;
};

class LineParser;

// Parses text that arrives in pieces, lines split anywhere between them. A line
// over kMaxLineBytes stops the parse; a malformed multi-line value ends the
// process through fatal, or, when `malformed` is given, stops the parse with its
// message stored there.
class ChunkedParser {
 public:
  explicit ChunkedParser(IniEvents& events, std::string* malformed = nullptr);
  ~ChunkedParser();
  // False once the parse has stopped; later pieces are ignored.
  bool feed(std::string_view bytes);
  // Ends the text: the last line even without its line end, unless `readError`
  // says the text was cut (then only whole lines count and it is the result).
  // The reason the parse stopped, if it did.
  u::Error finish(const u::Error& readError);

 private:
  bool line(std::string_view text);

  std::unique_ptr<LineParser> parser_;
  std::string* malformed_;
  std::string carry_;  // the start of a line whose end has not come yet
  u::Error stop_;
};

// Parses decoded text line by line. A line over kMaxLineBytes stops the parse
// there and is returned as an error. A malformed multi-line value ends the
// process through fatal, or, when `malformed` is given, stops the parse with its
// message stored there. An open multi-line value at the end is dropped.
u::Error loadReader(std::string_view text, IniEvents& events, std::string* malformed = nullptr);

// Decodes file bytes (UTF-16 with its mark, or bytes as they are), parses them
// and, when the parse stopped early or `readError` is set, prints
// " Ini read failed!: <reason>". Returns false then.
bool parseFileBytes(std::string_view bytes, bool utf16, const u::Error& readError, IniEvents& events,
                    std::string* malformed = nullptr);

// The same for a file in byte mode, read and parsed piece by piece so that the
// whole file is never in memory. When the file cannot be opened: `openError`
// set, nothing parsed, true. The read-failure line goes to `out`. Once
// `abandoned` (when given) is set, the rest of the file is not parsed: for a
// load whose result will not be used. A malformed multi-line value ends the
// process as loadReader says; with `malformed` given (a load on a thread of its
// own, which must not end the process), the parse stops, the message is stored
// there for the caller to end the process with, and no read-failure line is
// written.
bool parseFileStreaming(const std::string& path, IniEvents& events, u::Error& openError, u::Output& out,
                        const std::atomic<bool>* abandoned = nullptr, std::string* malformed = nullptr);

}  // namespace uini

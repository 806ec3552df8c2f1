#include "qvpm/uini/readwrite.h"

#include "common/text/utf.h"
#include "qvpm/u/console.h"
#include "qvpm/uini/helpers.h"
#include "qvpm/uini/sink.h"

namespace uini {
namespace {

// The state carried from line to line: an open multi-line value and its text.
class LineParser {
 public:
  explicit LineParser(IniEvents& events) : events_(events) {}

  // The message of a malformed multi-line value, once one was met.
  const std::string& malformed() const { return malformed_; }

  void line(std::string_view raw) {
    const std::string_view line = TrimSpace(raw);
    if (inMultiLine_) {
      continueMultiLine(line);
      return;
    }
    if (line.empty() || line.front() == ';' || line.front() == '#') {
      events_.keyless(line);
      return;
    }
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
        events_.header(line.substr(1, line.size() - 2));
      } else {
        events_.keyless(line);
      }
      return;
    }
    keyLine(TrimSpace(line.substr(0, equals)), TrimSpace(line.substr(equals + 1)));
  }

 private:
  void keyLine(std::string_view key, std::string_view value) {
    if (key.empty()) {
      return;
    }
    if (value == kMultiLineMarker) {
      inMultiLine_ = true;
      pendingKey_ = key;
      accumulated_.clear();
      return;
    }
    if (value.size() > kMultiLineMarker.size() && value.starts_with(kMultiLineMarker)) {
      malformed_ = "неправильный многострочный ключ:" + std::string(key);
      return;
    }
    events_.keyed(key, std::string(value));
  }

  void continueMultiLine(std::string_view line) {
    if (line == kMultiLineMarker) {
      if (!accumulated_.empty()) {
        accumulated_.pop_back();  // the "\n" after the last line
      }
      inMultiLine_ = false;
      events_.keyed(pendingKey_, std::move(accumulated_));
      accumulated_.clear();
      return;
    }
    if (line.size() > kMultiLineMarker.size() && line.ends_with(kMultiLineMarker)) {
      malformed_ = "неправильный многострочный ключ: " + pendingKey_;
      return;
    }
    accumulated_.append(line).push_back('\n');
  }

  IniEvents& events_;
  bool inMultiLine_ = false;
  std::string pendingKey_;
  std::string accumulated_;
  std::string malformed_;
};

std::string decodeUtf16(std::string_view bytes) { return text::Utf16ToUtf8(text::DecodeUtf16Bytes(bytes)); }

}  // namespace

u::Error loadReader(std::string_view text, IniEvents& events, std::string* malformed) {
  LineParser parser(events);
  size_t start = 0;
  while (start < text.size()) {
    const size_t newline = text.find('\n', start);
    const size_t end = newline == std::string_view::npos ? text.size() : newline;
    // The last line counts its line end too, so that the written form (which
    // always ends lines) reads back.
    const size_t withLineEnd = end - start + 1;
    if (withLineEnd > kMaxLineBytes) {
      return u::Error("line longer than 64 KiB");
    }
    std::string_view line = text.substr(start, end - start);
    if (line.ends_with('\r')) {
      line.remove_suffix(1);
    }
    parser.line(line);
    if (!parser.malformed().empty()) {
      if (!malformed) {
        fatal(parser.malformed());
      }
      *malformed = parser.malformed();
      return u::Error(parser.malformed());
    }
    start = end + 1;
  }
  return {};
}

bool parseFileBytes(std::string_view bytes, bool utf16, const u::Error& readError, IniEvents& events,
                    std::string* malformed) {
  // Bytes are parsed where they lie; only UTF-16 needs a decoded copy.
  const std::string decoded = utf16 ? decodeUtf16(bytes) : std::string();
  std::string_view text = utf16 ? std::string_view(decoded) : bytes;
  if (readError) {
    // Only whole lines of a file that could not be read to its end.
    const size_t lastNewline = text.rfind('\n');
    text = text.substr(0, lastNewline == std::string_view::npos ? 0 : lastNewline + 1);
  }
  u::Error stop = loadReader(text, events, malformed);
  if (!stop && readError) {
    stop = readError;
  }
  if (stop) {
    u::WriteOut(" Ini read failed!: " + stop.text() + "\n");
    return false;
  }
  return true;
}

}  // namespace uini

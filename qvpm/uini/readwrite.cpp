#include "qvpm/uini/readwrite.h"

#include "common/text/utf.h"
#include "qvpm/u/console.h"
#include "qvpm/uini/find_byte.h"
#include "qvpm/uini/fsys.h"
#include "qvpm/uini/helpers.h"
#include "qvpm/uini/sink.h"

namespace uini {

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
    const size_t equals = FindByte(line, '=');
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
    // The event is held back until the closing marker: k with an opening marker, then the lines a
    // and b and a marker, arrives as one keyed call with "a\nb". The key is copied because its
    // view points into a line that will be gone by then.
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
    events_.keyed(key, value);
  }

  void continueMultiLine(std::string_view line) {
    if (line == kMultiLineMarker) {
      // A marker directly after the opening one leaves nothing to remove, and pop_back on an empty
      // string is undefined.
      if (!accumulated_.empty()) {
        accumulated_.pop_back();  // the "\n" after the last line
      }
      inMultiLine_ = false;
      // The receiver gets views into the members, so accumulated_ may be cleared only after this
      // call.
      events_.keyed(pendingKey_, accumulated_);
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

namespace {

std::string decodeUtf16(std::string_view bytes) { return text::Utf16ToUtf8(text::DecodeUtf16Bytes(bytes)); }

}  // namespace

ChunkedParser::ChunkedParser(IniEvents& events, std::string* malformed)
    : parser_(std::make_unique<LineParser>(events)), malformed_(malformed) {}

ChunkedParser::~ChunkedParser() = default;

// The length is checked before the '\r' is removed, so that byte counts too: 65535 bytes before
// the '\n' pass, 65536 stop the parse.
bool ChunkedParser::line(std::string_view text) {
  // The line counts its line end too, so that the written form (which always
  // ends lines) reads back.
  if (text.size() + 1 > kMaxLineBytes) {
    stop_ = u::Error("line longer than 64 KiB");
    return false;
  }
  if (text.ends_with('\r')) {
    text.remove_suffix(1);
  }
  parser_->line(text);
  if (!parser_->malformed().empty()) {
    // fatal does not return, so the store below is reached only with a non-null pointer.
    if (!malformed_) {
      fatal(parser_->malformed());
    }
    *malformed_ = parser_->malformed();
    stop_ = u::Error(parser_->malformed());
    return false;
  }
  return true;
}

bool ChunkedParser::feed(std::string_view bytes) {
  while (!stop_ && !bytes.empty()) {
    const size_t newline = FindByte(bytes, '\n');
    if (newline == std::string_view::npos) {
      carry_.append(bytes);
      if (carry_.size() + 1 > kMaxLineBytes) {
        return line(carry_);  // reports the over-long line
      }
      return true;
    }
    if (carry_.empty()) {
      line(bytes.substr(0, newline));
    } else {
      carry_.append(bytes.substr(0, newline));
      line(carry_);
      carry_.clear();
    }
    bytes.remove_prefix(newline + 1);
  }
  return !stop_;
}

// After a read error the carried text may be half a line, and parsing it could deliver a key with
// a shortened value, so it is dropped. An earlier stop takes precedence over the read error.
u::Error ChunkedParser::finish(const u::Error& readError) {
  if (!stop_ && !readError && !carry_.empty()) {
    line(carry_);  // the last line without its line end
  }
  carry_.clear();
  if (!stop_ && readError) {
    stop_ = readError;  // what was read before it, whole lines only, stays parsed
  }
  return stop_;
}

u::Error loadReader(std::string_view text, IniEvents& events, std::string* malformed) {
  ChunkedParser parser(events, malformed);
  parser.feed(text);
  return parser.finish(u::Error());
}

namespace {

bool reportStop(const u::Error& stop, u::Output& out) {
  if (stop) {
    out.write(false, " Ini read failed!: " + stop.text() + "\n");
    return false;
  }
  return true;
}

}  // namespace

bool parseFileBytes(std::string_view bytes, bool utf16, const u::Error& readError, IniEvents& events,
                    std::string* malformed) {
  // Bytes are parsed where they lie; only UTF-16 needs a decoded copy.
  const std::string decoded = utf16 ? decodeUtf16(bytes) : std::string();
  std::string_view text = utf16 ? std::string_view(decoded) : bytes;
  ChunkedParser parser(events, malformed);
  parser.feed(text);
  return reportStop(parser.finish(readError), u::Console());
}

bool parseFileStreaming(const std::string& path, IniEvents& events, u::Error& openError, u::Output& out,
                        const std::atomic<bool>* abandoned, std::string* malformed) {
  ChunkedParser parser(events, malformed);
  const fsys::ReadOutcome read = fsys::ReadChunks(path, [&](std::string_view chunk) {
    if (!abandoned || !abandoned->load(std::memory_order_relaxed)) {
      parser.feed(chunk);
    }
  });
  openError = read.openError;
  const u::Error stop = parser.finish(read.readError);
  if (malformed && !malformed->empty()) {
    return false;
  }
  return openError || reportStop(stop, out);
}

}  // namespace uini

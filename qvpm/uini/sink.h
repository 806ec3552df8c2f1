// Sinks of written text. Files are written whole and atomically: a file writer
// gathers the text and Close puts it in place (temporary file, flush, rename).
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "qvpm/u/errors.h"

namespace uini {

class SW {
 public:
  virtual ~SW() = default;
  virtual u::Error WriteString(std::string_view text) = 0;
};

// Collects the text in memory.
class StringSink final : public SW {
 public:
  u::Error WriteString(std::string_view text) override {
    text_ += text;
    return {};
  }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// The file writer: in UTF-16 mode the text is encoded as UTF-16 LE (invalid
// UTF-8 becomes U+FFFD) after the mark FF FE written before the first text.
class FileWriter final : public SW {
 public:
  FileWriter(std::string path, bool utf16) : path_(std::move(path)), utf16_(utf16) {}
  u::Error WriteString(std::string_view text) override;
  // Writes the file; errors of the file system are returned.
  u::Error Close();

 private:
  std::string path_;
  bool utf16_;
  std::string bytes_;
};

std::unique_ptr<FileWriter> OpenStringWriter(const std::string& path, bool utf16);

// One "key<separator>value" line with its "\n"; a value holding "\n" is written
// as the marker, the value and the marker on lines of their own. False when the
// key or value could not be read back as written (the line is not produced).
bool FormatKeyLine(std::string& out, std::string_view key, std::string_view separator, std::string_view value);
// "[name]\n"; false when the name would not read back as a header.
bool FormatHeaderLine(std::string& out, std::string_view name);

inline constexpr std::string_view kMultiLineMarker = "\"\"\"";

}  // namespace uini

// The INI parser, shared by the document (Load) and the map form (LoadSKV):
// it hands each recognised line to a receiver.
#pragma once
#include <string>
#include <string_view>

#include "qvpm/u/errors.h"

namespace uini {

class IniEvents {
 public:
  virtual ~IniEvents() = default;
  virtual void header(std::string_view name) = 0;
  virtual void keyless(std::string_view line) = 0;
  virtual void keyed(std::string_view key, std::string value) = 0;
};

// The longest line, counted with its line end, that the parser accepts.
inline constexpr size_t kMaxLineBytes = 64 * 1024;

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

}  // namespace uini

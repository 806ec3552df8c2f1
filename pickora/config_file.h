// The configuration file "pickora_conf.bin": a format byte, the programs, the types.
// Numbers are little-endian; a text is stored as its UTF-16 length + 1, its UTF-8
// length + 1 (16 bits each) and the UTF-8 bytes with a zero.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "pickora/config.h"

namespace pickora {

inline constexpr char16_t kConfigFileName[] = u"pickora_conf.bin";
// A text is converted in a 512-byte buffer: its UTF-8 form holds at most 511 bytes.
inline constexpr std::size_t kMaxStoredTextBytes = 511;

// True when the text's UTF-8 form fits the format (at most kMaxStoredTextBytes bytes).
bool FitsStoredText(std::u16string_view text);
// The longest start of the text that fits, never ending inside a character.
std::u16string CutToStoredText(std::u16string_view text);

// Reads a whole file. Nothing when the bytes cannot be read as the format says: a wrong
// tag, the end of the bytes before the end of an item, or a list index that names no
// program (using such a file would start the wrong programs). The format byte is ignored.
std::optional<ChooserConfig> LoadConfig(std::string_view bytes);

struct SaveResult {
  std::string bytes;       // the whole file, when `tooLong` is empty
  std::u16string tooLong;  // a text that cannot be stored, when there is one
  bool tooMany = false;    // more than 65535 programs, types or list rows
  bool ok() const { return tooLong.empty() && !tooMany; }
};

// Writes the whole configuration, or says why it cannot be stored (then no bytes).
SaveResult SaveConfig(const ChooserConfig& config);

}  // namespace pickora

#include "pickora/config_file.h"

#include <cstdint>
#include <limits>

#include "common/text/utf.h"

namespace pickora {
namespace {

constexpr std::uint8_t kFormatByte = 1;
constexpr std::uint8_t kProgramTag = 10;
constexpr std::uint8_t kTypeTag = 20;
// Counts and program numbers take two bytes in the file, which sets this limit.
constexpr std::size_t kMaxCount = std::numeric_limits<std::uint16_t>::max();

// Sequential reader over the file's bytes; every read fails once the bytes run out.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}

  std::optional<std::uint32_t> number(std::size_t size) {
    // The position moves only after this test has passed, so it never exceeds the size and the
    // subtraction cannot wrap.
    if (bytes_.size() - pos_ < size) {
      return std::nullopt;
    }
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < size; ++i) {
      // The lowest byte comes first: 2C 01 gives 0x2C + (0x01 << 8) = 300. The inner cast keeps
      // bytes of 0x80 and above from being sign-extended into the higher bits.
      value |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes_[pos_ + i])) << (8 * i);
    }
    pos_ += size;
    return value;
  }

  std::optional<std::u16string> text() {
    auto characters = number(2);
    auto byteCount = number(2);
    if (!characters || !byteCount || bytes_.size() - pos_ < *byteCount) {
      return std::nullopt;
    }
    std::string_view raw = bytes_.substr(pos_, *byteCount);
    pos_ += *byteCount;
    // The stored byte count includes the closing zero, which this cut removes along with anything
    // behind it. The position has already moved by the full count, so the next item is still
    // found.
    raw = raw.substr(0, raw.find('\0'));
    std::u16string result = text::Utf8ToUtf16(raw);
    // The text goes into a buffer of `characters` units, one of them for the zero.
    result.resize(std::min<std::size_t>(result.size(), *characters > 0 ? *characters - 1 : 0));
    return result;
  }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

std::optional<ProgramEntry> ReadProgram(Reader& in) {
  auto tag = in.number(1);
  if (!tag || *tag != kProgramTag) {
    return std::nullopt;
  }
  auto name = in.text();
  auto path = name ? in.text() : std::nullopt;
  if (!path) {
    return std::nullopt;
  }
  // The file holds the name before the path, while the entry takes the path first.
  return ProgramEntry{*path, *name};
}

std::optional<TypeEntry> ReadType(Reader& in, std::size_t programCount) {
  auto tag = in.number(1);
  if (!tag || *tag != kTypeTag) {
    return std::nullopt;
  }
  auto key = in.text();
  auto defaultProgram = key ? in.number(4) : std::nullopt;
  auto count = defaultProgram ? in.number(2) : std::nullopt;
  if (!count) {
    return std::nullopt;
  }
  // The cast back to signed restores negative values: FF FF FF FF becomes -1.
  TypeEntry type{*key, static_cast<std::int32_t>(*defaultProgram), {}};
  for (std::uint32_t i = 0; i < *count; ++i) {
    auto program = in.number(2);
    // Numbers start at 0, so with 3 programs only 0 to 2 pass. All programs are loaded by now, so
    // the count is final.
    if (!program || *program >= programCount) {
      return std::nullopt;
    }
    type.programs.push_back(static_cast<std::uint16_t>(*program));
  }
  return type;
}

void PutNumber(std::string& out, std::uint32_t value, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  }
}

void PutText(std::string& out, const std::u16string& text) {
  std::string utf8 = text::Utf16ToUtf8(text);
  // Both lengths count the closing zero: "é" is written as 2, 3 and the bytes C3 A9 00. SaveConfig
  // has already refused longer texts, so neither length overflows its 16 bits.
  PutNumber(out, static_cast<std::uint32_t>(text.size() + 1), 2);
  PutNumber(out, static_cast<std::uint32_t>(utf8.size() + 1), 2);
  out += utf8;
  out.push_back('\0');
}

// The first text of the configuration that the format cannot hold, if any.
std::u16string FindTooLongText(const ChooserConfig& config) {
  auto tooLong = [](const std::u16string& t) { return !FitsStoredText(t); };
  for (const ProgramEntry& program : config.programs) {
    for (const std::u16string* t : {&program.name, &program.path}) {
      if (tooLong(*t)) {
        return *t;
      }
    }
  }
  for (const TypeEntry& type : config.types) {
    if (tooLong(type.key)) {
      return type.key;
    }
  }
  // An empty result can only mean that nothing was too long, because an empty text always fits.
  return {};
}

bool HasTooMany(const ChooserConfig& config) {
  if (config.programs.size() > kMaxCount || config.types.size() > kMaxCount) {
    return true;
  }
  for (const TypeEntry& type : config.types) {
    if (type.programs.size() > kMaxCount) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool FitsStoredText(std::u16string_view text) { return text::Utf16ToUtf8(text).size() <= kMaxStoredTextBytes; }

std::u16string CutToStoredText(std::u16string_view text) {
  std::size_t end = 0;
  std::size_t bytes = 0;
  while (end < text.size()) {
    // A surrogate pair is one character of four bytes; a lone surrogate is stored as
    // the three bytes of the replacement character.
    const bool pair = text[end] >= 0xD800 && text[end] <= 0xDBFF && end + 1 < text.size() && text[end + 1] >= 0xDC00 &&
                      text[end + 1] <= 0xDFFF;
    const char16_t c = text[end];
    const std::size_t size = pair ? 4 : c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
    if (bytes + size > kMaxStoredTextBytes) {
      break;
    }
    bytes += size;
    end += pair ? 2 : 1;
  }
  return std::u16string(text.substr(0, end));
}

std::optional<ChooserConfig> LoadConfig(std::string_view bytes) {
  Reader in(bytes);
  // The byte is read only to move past it; its value is not compared with kFormatByte.
  auto formatByte = in.number(1);
  auto programCount = formatByte ? in.number(2) : std::nullopt;
  if (!programCount) {
    return std::nullopt;
  }
  ChooserConfig config;
  for (std::uint32_t i = 0; i < *programCount; ++i) {
    auto program = ReadProgram(in);
    if (!program) {
      return std::nullopt;
    }
    config.programs.push_back(std::move(*program));
  }
  auto typeCount = in.number(2);
  if (!typeCount) {
    return std::nullopt;
  }
  for (std::uint32_t i = 0; i < *typeCount; ++i) {
    auto type = ReadType(in, config.programs.size());
    if (!type) {
      return std::nullopt;
    }
    config.types.push_back(std::move(*type));
  }
  return config;
}

SaveResult SaveConfig(const ChooserConfig& config) {
  SaveResult result;
  result.tooLong = FindTooLongText(config);
  result.tooMany = HasTooMany(config);
  // Leaving here keeps `bytes` empty. Past this point the counts and text lengths are known to fit
  // the two bytes each gets below.
  if (!result.ok()) {
    return result;
  }
  std::string& out = result.bytes;
  PutNumber(out, kFormatByte, 1);
  PutNumber(out, static_cast<std::uint32_t>(config.programs.size()), 2);
  for (const ProgramEntry& program : config.programs) {
    PutNumber(out, kProgramTag, 1);
    PutText(out, program.name);
    PutText(out, program.path);
  }
  PutNumber(out, static_cast<std::uint32_t>(config.types.size()), 2);
  for (const TypeEntry& type : config.types) {
    PutNumber(out, kTypeTag, 1);
    PutText(out, type.key);
    PutNumber(out, static_cast<std::uint32_t>(type.defaultProgram), 4);
    PutNumber(out, static_cast<std::uint32_t>(type.programs.size()), 2);
    for (std::uint16_t program : type.programs) {
      PutNumber(out, program, 2);
    }
  }
  return result;
}

}  // namespace pickora

// Little-endian fields and the record signatures of the zip format.
#pragma once
#include <cstdint>
#include <string_view>

namespace fileman::zipfmt {

// Written as le32 reads them: this one is stored in the file as the bytes 50 4b 03 04, beginning
// with the letters PK.
inline constexpr std::uint32_t kLocalHeader = 0x04034b50;
inline constexpr std::uint32_t kCentralHeader = 0x02014b50;
inline constexpr std::uint32_t kEndOfDirectory = 0x06054b50;
inline constexpr std::uint32_t kZip64End = 0x06064b50;
inline constexpr std::uint32_t kZip64Locator = 0x07064b50;
inline constexpr std::uint16_t kZip64Extra = 0x0001;
inline constexpr std::uint16_t kTimestampExtra = 0x5455;
// These sizes cover the fixed part of each record; names, extra fields and comments follow it.
inline constexpr std::size_t kLocalHeaderSize = 30;
inline constexpr std::size_t kCentralHeaderSize = 46;
inline constexpr std::size_t kEndSize = 22;
inline constexpr std::size_t kZip64EndSize = 56;
inline constexpr std::size_t kZip64LocatorSize = 20;

// The casts to unsigned char stop a byte such as 0xFF from being sign-extended. Bytes 34 12 give
// 0x1234 whatever the host's byte order.
inline std::uint16_t le16(const char* p) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[1]) << 8);
}
// Widens the high half before shifting; as a promoted int, 0x8000 << 16 would overflow.
inline std::uint32_t le32(const char* p) {
  return static_cast<std::uint32_t>(le16(p)) | static_cast<std::uint32_t>(le16(p + 2)) << 16;
}
inline std::uint64_t le64(const char* p) {
  return static_cast<std::uint64_t>(le32(p)) | static_cast<std::uint64_t>(le32(p + 4)) << 32;
}

// Seconds since 1970 (UTC) of an MS-DOS date and time.
std::int64_t DosTimeToUnix(std::uint16_t date, std::uint16_t time);

}  // namespace fileman::zipfmt

// The central directory: found through the end record (or its zip64 form) and
// read into entries. Every count and offset is checked against the file's size
// before it is used.
#include <algorithm>
#include <vector>

#include "qvpm/fileman/zip_format.h"
#include "qvpm/fileman/zip_reader.h"

namespace fileman {

using namespace zipfmt;

namespace {

// Builds the entry list from the archive's tail. ReadCentralDirectory has locateDirectory find the
// end record, with the zip64 record replacing its values when one of them is at its maximum, then
// loads the directory into one buffer. parseEntry decodes one record at a time and reports its
// length, which is how the loop finds the next one. Extra fields come last within a record because
// they overwrite sizes, offset and time read from the fixed part.
const u::Error kNotZip("zip: not a valid zip file");

struct DirectoryLocation {
  std::uint64_t count = 0;
  std::uint64_t size = 0;
  std::uint64_t offset = 0;
};

// The last end record in the archive's final 64 KiB + 22 bytes.
u::Error findEnd(ByteSource& source, std::uint64_t& endOffset, std::vector<char>& record) {
  const std::uint64_t total = source.size();
  if (total < kEndSize) {
    return kNotZip;
  }
  // The record is followed by a comment whose length is a 16-bit number, so it cannot start
  // further from the end than this.
  const std::uint64_t span = std::min<std::uint64_t>(total, kEndSize + 0xFFFF);
  std::vector<char> tail(static_cast<std::size_t>(span));
  if (u::Error e = source.readAt(total - span, tail.data(), tail.size())) {
    return e;
  }
  // Runs backwards from the last position where a whole record fits. A tail of exactly kEndSize
  // bytes is tested once, at index 0.
  for (std::size_t i = tail.size() - kEndSize + 1; i-- > 0;) {
    if (le32(&tail[i]) == kEndOfDirectory) {
      endOffset = total - span + i;
      record.assign(tail.begin() + static_cast<std::ptrdiff_t>(i),
                    tail.begin() + static_cast<std::ptrdiff_t>(i + kEndSize));
      return {};
    }
  }
  return kNotZip;
}

u::Error readZip64End(ByteSource& source, std::uint64_t endOffset, DirectoryLocation& where) {
  // The locator lies directly before the end record; without this test the subtraction below would
  // wrap.
  if (endOffset < kZip64LocatorSize) {
    return kNotZip;
  }
  char locator[kZip64LocatorSize];
  if (u::Error e = source.readAt(endOffset - kZip64LocatorSize, locator, sizeof locator)) {
    return e;
  }
  if (le32(locator) != kZip64Locator) {
    return {};  // a plain archive whose fields merely hold the maximum values
  }
  char record[kZip64EndSize];
  if (u::Error e = source.readAt(le64(locator + 8), record, sizeof record)) {
    return e;
  }
  if (le32(record) != kZip64End) {
    return kNotZip;
  }
  where.count = le64(record + 32);
  where.size = le64(record + 40);
  where.offset = le64(record + 48);
  return {};
}

u::Error locateDirectory(ByteSource& source, DirectoryLocation& where) {
  std::uint64_t endOffset = 0;
  std::vector<char> end;
  if (u::Error e = findEnd(source, endOffset, end)) {
    return e;
  }
  where.count = le16(&end[10]);
  where.size = le32(&end[12]);
  where.offset = le32(&end[16]);
  // A single field at its maximum is enough to look for the zip64 record, which then replaces all
  // three values.
  if (where.count == 0xFFFF || where.size == 0xFFFFFFFF || where.offset == 0xFFFFFFFF) {
    if (u::Error e = readZip64End(source, endOffset, where)) {
      return e;
    }
  }
  // The offset is compared first so that the subtraction cannot wrap. Each record takes at least
  // kCentralHeaderSize bytes, so the last test keeps a false count from driving a huge reserve
  // later.
  if (where.offset > source.size() || where.size > source.size() - where.offset ||
      where.count > where.size / kCentralHeaderSize) {
    return kNotZip;
  }
  return {};
}

// Values of the zip64 extra field replace the 32-bit fields that hold 0xFFFFFFFF.
u::Error applyZip64(ZipEntry& entry, const char* data, std::size_t size) {
  // The extra field stores only the values that were at their maximum, in this order. If just the
  // header offset is, its value is the first 8 bytes.
  std::uint64_t* fields[] = {&entry.uncompressedSize, &entry.compressedSize, &entry.localHeaderOffset};
  std::size_t at = 0;
  for (std::uint64_t* field : fields) {
    if (*field != 0xFFFFFFFF) {
      continue;
    }
    if (at + 8 > size) {
      return u::Error("zip: bad zip64 field in " + entry.name);
    }
    *field = le64(data + at);
    at += 8;
  }
  return {};
}

u::Error applyExtras(ZipEntry& entry, const char* extra, std::size_t size) {
  while (size >= 4) {
    const std::uint16_t tag = le16(extra);
    // A length running past the area is cut to what is left, which brings size to 0 and ends the
    // loop.
    const std::size_t length = std::min<std::size_t>(le16(extra + 2), size - 4);
    const char* body = extra + 4;
    if (tag == kZip64Extra) {
      if (u::Error e = applyZip64(entry, body, length)) {
        return e;
      }
    } else if (tag == kTimestampExtra && length >= 5 && (body[0] & 1) != 0) {
      // Bit 0 of the first byte says that a modification time follows. It is in UTC seconds and
      // replaces the coarser DOS time.
      entry.modified = static_cast<std::int32_t>(le32(body + 1));
    }
    extra = body + length;
    size -= 4 + length;
  }
  return {};
}

// Permission bits: Unix creators store them in the high half of the external
// attributes; others get 0666, less write for the DOS read-only bit.
std::uint32_t entryMode(std::uint16_t madeBy, std::uint32_t external, bool directory) {
  constexpr std::uint8_t kUnix = 3;
  const std::uint32_t unixMode = (external >> 16) & 0777;
  if ((madeBy >> 8) == kUnix && (external >> 16) != 0) {
    return unixMode;
  }
  std::uint32_t mode = directory ? 0777 : 0666;
  if ((external & 0x01) != 0) {
    // A read-only file gets 0444, a read-only directory 0555.
    mode &= ~0222u;
  }
  return mode;
}

u::Error parseEntry(const char* p, std::size_t available, ZipEntry& entry, std::size_t& length) {
  if (available < kCentralHeaderSize || le32(p) != kCentralHeader) {
    return kNotZip;
  }
  const std::size_t nameLength = le16(p + 28), extraLength = le16(p + 30), commentLength = le16(p + 32);
  length = kCentralHeaderSize + nameLength + extraLength + commentLength;
  if (length > available) {
    return kNotZip;
  }
  // The name has to be set before the mode is worked out, since isDirectory looks at its last
  // character.
  entry.name.assign(p + kCentralHeaderSize, nameLength);
  entry.flags = le16(p + 8);
  entry.method = le16(p + 10);
  entry.modified = DosTimeToUnix(le16(p + 14), le16(p + 12));
  entry.crc32 = le32(p + 16);
  entry.compressedSize = le32(p + 20);
  entry.uncompressedSize = le32(p + 24);
  entry.localHeaderOffset = le32(p + 42);
  entry.mode = entryMode(le16(p + 4), le32(p + 38), entry.isDirectory());
  return applyExtras(entry, p + kCentralHeaderSize + nameLength, extraLength);
}

}  // namespace

// The fields carry no zone and are taken as UTC. Date 0x5821 splits into year 44, month 1, day 1,
// thus 2024-01-01, which gives 19723 days.
std::int64_t zipfmt::DosTimeToUnix(std::uint16_t date, std::uint16_t time) {
  const std::int64_t year = 1980 + (date >> 9);
  // Stored months run from 0 to 15; 0 becomes January and 13 to 15 become December, so the day
  // formula gets a real month.
  const std::int64_t month = std::clamp<std::int64_t>((date >> 5) & 0x0f, 1, 12);
  const std::int64_t day = std::clamp<std::int64_t>(date & 0x1f, 1, 31);
  // Days from 1970-01-01 to the civil date (proleptic Gregorian).
  const std::int64_t y = year - (month <= 2 ? 1 : 0);
  const std::int64_t era = y / 400;
  const std::int64_t yoe = y - era * 400;
  // Months are counted from March, which puts the leap day at the end of the counted year. January
  // is month 10 of the previous one: (153 * 10 + 2) / 5 = 306 days in.
  const std::int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t days = era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
  return days * 86400 + (time >> 11) * 3600 + ((time >> 5) & 0x3f) * 60 + (time & 0x1f) * 2;
}

u::Error ReadCentralDirectory(ByteSource& source, std::vector<ZipEntry>& entries) {
  DirectoryLocation where;
  if (u::Error e = locateDirectory(source, where)) {
    return e;
  }
  std::vector<char> directory(static_cast<std::size_t>(where.size));
  if (u::Error e = source.readAt(where.offset, directory.data(), directory.size())) {
    return e;
  }
  // The caller's list is untouched if locating or loading fails, but after a bad record it holds
  // the entries parsed before it.
  entries.clear();
  entries.reserve(static_cast<std::size_t>(where.count));
  std::size_t at = 0;
  for (std::uint64_t i = 0; i < where.count; ++i) {
    ZipEntry entry;
    std::size_t length = 0;
    if (u::Error e = parseEntry(directory.data() + at, directory.size() - at, entry, length)) {
      return e;
    }
    at += length;
    entries.push_back(std::move(entry));
  }
  return {};
}

}  // namespace fileman

/*
 * Streams entries into a sink without knowing their sizes beforehand. An entry's local header goes
 * out first with zero CRC and sizes, the content follows while both are counted, and the header is
 * then patched in place with the true values. Finished entries are remembered with their offsets,
 * and finish() turns that list into the central directory and end records, so it is called once,
 * after the last entry. Offsets come from the sink's position(), which patching must leave
 * unchanged.
 */
#include "tools/qvrepo/zip_writer.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "qvpm/fileman/fs.h"

namespace qvrepo {
namespace {

// In a 32-bit size or offset field this value means "see the zip64 field", so a real value equal
// to it needs zip64 as well; hence the >= comparisons.
constexpr std::uint32_t kMax32 = 0xFFFFFFFF;

// Low byte first on any host, as zip demands: 0x0800 becomes 00 08.
void put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xff);
  out += static_cast<char>((v >> 8) & 0xff);
}
void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xffff);
  put16(out, v >> 16);
}
void put64(std::string& out, std::uint64_t v) {
  put32(out, static_cast<std::uint32_t>(v));
  put32(out, static_cast<std::uint32_t>(v >> 32));
}

// MS-DOS date and time (UTC) of seconds since 1970; before 1980 gives 1980-01-01.
void dosTime(std::int64_t seconds, std::uint16_t& date, std::uint16_t& time) {
  if (seconds < 315532800) {
    date = (1 << 5) | 1;
    time = 0;
    return;
  }
  const std::int64_t days = seconds / 86400, rest = seconds % 86400;
  // Civil date of a day count (proleptic Gregorian).
  const std::int64_t z = days + 719468, era = z / 146097, doe = z - era * 146097;
  // Years are counted from 1 March, which puts the leap day last; January and February (`mp` 10
  // and 11) therefore get one year added below.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100), mp = (5 * doy + 2) / 153;
  const std::int64_t day = doy - (153 * mp + 2) / 5 + 1, month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  // Example: 1700000000 is day 19675 plus 80000 s; `yoe` is 23, `doy` 258 and `mp` 8, giving
  // 2023-11-14, 22:13:20. The year is stored as 43, counted from 1980.
  date = static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day);
  // DOS time counts in steps of two seconds, so an odd second is lost here; timestampExtra keeps
  // the exact one.
  time = static_cast<std::uint16_t>(((rest / 3600) << 11) | (((rest / 60) % 60) << 5) | ((rest % 60) / 2));
}

std::string timestampExtra(std::int64_t modified) {
  std::string extra;
  // The "extended timestamp" field: its id, 5 bytes of data, a flag byte saying that just the
  // modification time follows, and that time as 32 bits.
  put16(extra, 0x5455);
  put16(extra, 5);
  extra += '\x01';
  put32(extra, static_cast<std::uint32_t>(modified));
  return extra;
}

bool needsZip64(const ZipItem& item, std::uint64_t size) { return item.zip64 || size >= kMax32; }

bool seekTo(std::FILE* file, std::uint64_t offset) {
#ifdef _WIN32
  // Plain fseek takes a long, which has 32 bits on Windows and could not reach offsets beyond 2
  // GiB.
  return _fseeki64(file, static_cast<long long>(offset), SEEK_SET) == 0;
#else
  return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

}  // namespace

u::Error StringSink::append(const char* data, std::size_t size) {
  bytes.append(data, size);
  return {};
}

u::Error StringSink::patch(std::uint64_t offset, const char* data, std::size_t size) {
  // Replaces as many bytes as it removes, so position() stays the same as long as the range lies
  // inside what was appended.
  bytes.replace(static_cast<std::size_t>(offset), size, data, size);
  return {};
}

u::Error FileSink::create(const std::string& path, std::unique_ptr<FileSink>& sink) {
  auto made = std::make_unique<FileSink>();
  if (u::Error e = fileman::OpenFile(path, "wb+", made->file_)) {
    return e;
  }
  // Handed over after the open succeeded; on failure the caller's pointer is untouched.
  sink = std::move(made);
  return {};
}

FileSink::~FileSink() { (void)close(); }  // a destructor has no one to tell

// Success here may just mean buffered; a full disk can show up as late as close(), so callers
// check that result too.
u::Error FileSink::append(const char* data, std::size_t size) {
  if (std::fwrite(data, 1, size, file_) != size) {
    return u::Error(std::string("write: ") + std::strerror(errno));
  }
  position_ += size;
  return {};
}

u::Error FileSink::patch(std::uint64_t offset, const char* data, std::size_t size) {
  const bool written = seekTo(file_, offset) && std::fwrite(data, 1, size, file_) == size;
  // Returns to the end even after a failed write, since the next append would otherwise land in
  // the middle of the archive.
  const bool back = seekTo(file_, position_);
  return written && back ? u::Error() : u::Error("zip: cannot patch the header");
}

u::Error FileSink::close() { return fileman::CloseFile(file_); }

// The fields local and central headers share, from "version needed" to the extra length.
void ZipWriter::putSharedFields(std::string& header, const Written& entry, bool zip64, std::size_t extraSize) {
  std::uint16_t date = 0, time = 0;
  dosTime(entry.item.modified, date, time);
  put16(header, zip64 ? 45 : 20);
  put16(header, 0x0800);  // names in UTF-8
  put16(header, entry.item.deflate ? 8 : 0);
  put16(header, time);
  put16(header, date);
  put32(header, entry.crc);
  // With zip64 both sizes are masked together, and the real ones stand in the extra field.
  put32(header, zip64 ? kMax32 : static_cast<std::uint32_t>(entry.compressed));
  put32(header, zip64 ? kMax32 : static_cast<std::uint32_t>(entry.uncompressed));
  put16(header, static_cast<std::uint32_t>(entry.item.name.size()));
  put16(header, static_cast<std::uint32_t>(extraSize));
}

// Runs twice per entry, and both headers must have the same length or the second would overwrite
// content. "main.repo" takes 30 + 9 + 9 = 48 bytes, with zip64 20 more.
u::Error ZipWriter::writeLocalHeader(const Written& entry) {
  const bool zip64 = needsZip64(entry.item, entry.uncompressed);
  std::string extra = timestampExtra(entry.item.modified);
  if (zip64) {
    put16(extra, 0x0001);
    put16(extra, 16);
    put64(extra, entry.uncompressed);
    put64(extra, entry.compressed);
  }
  std::string header;
  put32(header, 0x04034b50);
  putSharedFields(header, entry, zip64, extra.size());
  header += entry.item.name;
  header += extra;
  // True just for the first call: once the header is appended, the position has moved past the
  // entry's offset.
  if (entry.offset == sink_.position()) {
    return sink_.append(header.data(), header.size());
  }
  return sink_.patch(entry.offset, header.data(), header.size());
}

u::Error ZipWriter::copyContent(Written& entry, fileman::Reader& content) {
  z_stream stream{};
  // Negative window bits select raw deflate, without the zlib header and checksum that a zip entry
  // must not contain.
  if (entry.item.deflate &&
      deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    return u::Error("zip: deflate unavailable");
  }
  std::vector<char> in(256 * 1024), out(256 * 1024);
  u::Error failure;
  for (bool ended = false; !ended && !failure;) {
    std::size_t got = 0;
    if ((failure = content.read(in.data(), in.size(), got))) {
      break;
    }
    // A read of 0 bytes marks the end, but the round still runs so that deflate gets Z_FINISH and
    // writes its final block, even for empty content.
    ended = got == 0;
    entry.crc =
        static_cast<std::uint32_t>(crc32(entry.crc, reinterpret_cast<Bytef*>(in.data()), static_cast<uInt>(got)));
    entry.uncompressed += got;
    if (!entry.item.deflate) {
      entry.compressed += got;
      failure = sink_.append(in.data(), got);
      continue;
    }
    stream.next_in = reinterpret_cast<Bytef*>(in.data());
    stream.avail_in = static_cast<uInt>(got);
    // A completely filled output buffer means deflate may hold more, so it is called again until
    // space is left over.
    do {
      stream.next_out = reinterpret_cast<Bytef*>(out.data());
      stream.avail_out = static_cast<uInt>(out.size());
      deflate(&stream, ended ? Z_FINISH : Z_NO_FLUSH);
      const std::size_t produced = out.size() - stream.avail_out;
      entry.compressed += produced;
      failure = sink_.append(out.data(), produced);
    } while (!failure && stream.avail_out == 0);
  }
  if (entry.item.deflate) {
    deflateEnd(&stream);
  }
  return failure;
}

u::Error ZipWriter::addStream(const ZipItem& item, fileman::Reader& content) {
  Written entry{item, 0, 0, 0, sink_.position()};
  if (u::Error e = writeLocalHeader(entry)) {
    return e;
  }
  if (u::Error e = copyContent(entry, content)) {
    return e;
  }
  // The first header had no room for zip64 sizes, and they cannot be squeezed in now. Callers set
  // `zip64` on an item that may reach 4294967295 bytes.
  if (!needsZip64(item, 0) && entry.uncompressed >= kMax32) {
    return u::Error("zip: entry too large without zip64: " + item.name);
  }
  // Changed after copying, so the content stays intact while local and central header agree on the
  // wrong value.
  if (item.corruptCrc) {
    entry.crc ^= 0x5a5a5a5a;
  }
  if (u::Error e = writeLocalHeader(entry)) {
    return e;
  }
  written_.push_back(entry);
  return {};
}

namespace {

// Holds a view, not a copy: the bytes must outlive the reader. Once they are used up it reports 0,
// which copyContent takes as the end.
class StringReader : public fileman::Reader {
 public:
  explicit StringReader(std::string_view bytes) : bytes_(bytes) {}
  u::Error read(char* buffer, std::size_t capacity, std::size_t& got) override {
    got = std::min(capacity, bytes_.size());
    std::copy_n(bytes_.data(), got, buffer);
    bytes_.remove_prefix(got);
    return {};
  }

 private:
  std::string_view bytes_;
};

}  // namespace

u::Error ZipWriter::addBytes(const ZipItem& item, std::string_view bytes) {
  StringReader reader(bytes);
  return addStream(item, reader);
}

u::Error ZipWriter::addDirectory(ZipItem item) {
  // The trailing slash is what marks a folder; writeCentralHeader goes by it.
  if (item.name.empty() || item.name.back() != '/') {
    item.name += '/';
  }
  item.deflate = false;
  // The file default 0644 lacks the execute bits needed to enter a folder, so it becomes 0755;
  // another mode, such as 0700, is kept.
  item.mode = item.mode == 0644 ? 0755 : item.mode;
  return addBytes(item, {});
}

u::Error ZipWriter::writeCentralHeader(const Written& entry) {
  // A small entry that starts beyond 4 GiB needs zip64 here for its offset, though its local
  // header does without.
  const bool zip64 = needsZip64(entry.item, entry.uncompressed) || entry.offset >= kMax32;
  std::string extra;
  if (zip64) {
    put16(extra, 0x0001);
    put16(extra, 24);
    put64(extra, entry.uncompressed);
    put64(extra, entry.compressed);
    put64(extra, entry.offset);
  }
  extra += timestampExtra(entry.item.modified);
  const bool directory = entry.item.name.ends_with('/');
  std::string header;
  put32(header, 0x02014b50);
  // The high byte 3 says "made on Unix", which tells readers to take permissions from the upper
  // half of the attributes below.
  put16(header, (3 << 8) | 45);
  putSharedFields(header, entry, zip64, extra.size());
  put16(header, 0);
  put16(header, 0);
  put16(header, 0);
  const std::uint32_t type = directory ? 0040000 : 0100000;
  // A 0644 file gives 0x81A40000; a 0755 folder gives 0x41ED0010, where 0x10 is the DOS folder
  // flag.
  put32(header, ((type | (entry.item.mode & 0777)) << 16) | (directory ? 0x10 : 0));
  put32(header, zip64 ? kMax32 : static_cast<std::uint32_t>(entry.offset));
  header += entry.item.name;
  header += extra;
  return sink_.append(header.data(), header.size());
}

u::Error ZipWriter::finish(bool zip64End) {
  const std::uint64_t start = sink_.position();
  for (const Written& entry : written_) {
    if (u::Error e = writeCentralHeader(entry)) {
      return e;
    }
  }
  const std::uint64_t size = sink_.position() - start, count = written_.size();
  const bool zip64 = zip64End || count >= 0xFFFF || start >= kMax32 || size >= kMax32;
  std::string tail;
  if (zip64) {
    const std::uint64_t recordAt = sink_.position();
    put32(tail, 0x06064b50);
    // Counts the bytes of this record after the length field itself: 2 + 2 + 4 + 4 + 4 * 8 = 44.
    put64(tail, 44);
    put16(tail, (3 << 8) | 45);
    put16(tail, 45);
    put32(tail, 0);
    put32(tail, 0);
    put64(tail, count);
    put64(tail, count);
    put64(tail, size);
    put64(tail, start);
    // The locator: readers start from the end record, find this just before it and learn from it
    // where the zip64 record lies.
    put32(tail, 0x07064b50);
    put32(tail, 0);
    put64(tail, recordAt);
    put32(tail, 1);
  }
  put32(tail, 0x06054b50);
  put32(tail, 0);
  // With zip64 all four values are masked, even small ones, which sends readers to the zip64
  // record.
  put16(tail, zip64 ? 0xFFFF : static_cast<std::uint32_t>(count));
  put16(tail, zip64 ? 0xFFFF : static_cast<std::uint32_t>(count));
  put32(tail, zip64 ? kMax32 : static_cast<std::uint32_t>(size));
  put32(tail, zip64 ? kMax32 : static_cast<std::uint32_t>(start));
  put16(tail, 0);
  return sink_.append(tail.data(), tail.size());
}

}  // namespace qvrepo

// Reading one entry: stored bytes are passed through, deflated ones inflated
// (raw deflate) into the caller's buffer. The CRC-32 and the size are checked
// once the content has been read to its end.
#include <zlib.h>

#include <algorithm>
#include <vector>

#include "qvpm/fileman/zip_format.h"
#include "qvpm/fileman/zip_reader.h"

namespace fileman {

using namespace zipfmt;

namespace {

// Streams the content of one entry while verifying it. openEntry rejects what cannot be decoded,
// finds the data behind the local header and creates an EntryReader. Each read call gets a piece
// through readStored or readDeflated and adds it to the running checksum and length. A piece of
// zero bytes marks the end and leads to finish, so a caller that stops earlier has not had the
// content verified.
constexpr std::size_t kInputChunk = 64 * 1024;
constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflated = 8;

// Keeps a copy of the entry but only a reference to the source, which must therefore outlive the
// reader.
class EntryReader : public ReadCloser {
 public:
  EntryReader(ByteSource& source, const ZipEntry& entry, std::uint64_t dataOffset)
      : source_(source), entry_(entry), position_(dataOffset), remaining_(entry.compressedSize) {
    if (entry.method == kDeflated) {
      input_.resize(kInputChunk);
      // Negative window bits select raw deflate, without zlib header or trailer. If the setup
      // fails, the flag stays false and the first read reports it.
      inflating_ = inflateInit2(&stream_, -MAX_WBITS) == Z_OK;
    }
  }
  ~EntryReader() override { (void)close(); }  // a destructor has no one to tell

  u::Error read(char* buffer, std::size_t capacity, std::size_t& got) override {
    got = 0;
    if (failed_) {
      return error_;
    }
    // An empty buffer has to return here: its zero bytes would otherwise count as the end and set
    // off the final checks too early.
    if (finished_ || capacity == 0) {
      return {};
    }
    u::Error e = entry_.method == kStored ? readStored(buffer, capacity, got) : readDeflated(buffer, capacity, got);
    if (!e && got > 0) {
      crc_ = crc32(crc_, reinterpret_cast<const Bytef*>(buffer), static_cast<uInt>(got));
      produced_ += got;
      // Tested on each piece, so an entry that inflates far beyond its recorded size is stopped
      // early. got is still set then, so callers must look at the error first.
      if (produced_ > entry_.uncompressedSize) {
        e = fail("zip: entry longer than recorded: " + entry_.name);
      }
    }
    if (!e && got == 0) {
      e = finish();
    }
    return e;
  }

  u::Error close() override {
    // The flag makes a second close harmless, as happens when the destructor follows an explicit
    // one.
    if (inflating_) {
      inflateEnd(&stream_);
      inflating_ = false;
    }
    return {};
  }

 private:
  // Makes the failure permanent: later reads return the same error instead of going on from a
  // broken state.
  u::Error fail(const std::string& text) {
    failed_ = true;
    error_ = u::Error(text);
    return error_;
  }

  u::Error finish() {
    finished_ = true;
    if (produced_ != entry_.uncompressedSize) {
      return fail("zip: entry shorter than recorded: " + entry_.name);
    }
    if (crc_ != entry_.crc32) {
      return fail("zip: checksum error: " + entry_.name);
    }
    return {};
  }

  u::Error readStored(char* buffer, std::size_t capacity, std::size_t& got) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(capacity, remaining_));
    if (n > 0) {
      if (u::Error e = source_.readAt(position_, buffer, n)) {
        return fail(e.text());
      }
    }
    position_ += n;
    remaining_ -= n;
    got = n;
    return {};
  }

  // Call only when avail_in is 0, because the buffer is overwritten. Having nothing left to load
  // means that the compressed data stopped before the deflate stream did.
  u::Error refill() {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(input_.size(), remaining_));
    if (n == 0) {
      return fail("zip: unexpected EOF in " + entry_.name);
    }
    if (u::Error e = source_.readAt(position_, input_.data(), n)) {
      return fail(e.text());
    }
    position_ += n;
    remaining_ -= n;
    stream_.next_in = reinterpret_cast<Bytef*>(input_.data());
    stream_.avail_in = static_cast<uInt>(n);
    return {};
  }

  u::Error readDeflated(char* buffer, std::size_t capacity, std::size_t& got) {
    if (!inflating_) {
      return fail("zip: cannot inflate " + entry_.name);
    }
    stream_.next_out = reinterpret_cast<Bytef*>(buffer);
    // avail_out is narrower than size_t on 64-bit platforms. A larger buffer is simply filled in
    // part.
    stream_.avail_out = static_cast<uInt>(std::min<std::size_t>(capacity, 1u << 30));
    // Each pass consumes input or produces output, and the input is finite.
    while (stream_.avail_out > 0 && !streamEnded_) {
      if (stream_.avail_in == 0) {
        if (u::Error e = refill()) {
          return e;
        }
      }
      const int rc = inflate(&stream_, Z_NO_FLUSH);
      if (rc == Z_STREAM_END) {
        streamEnded_ = true;
      } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
        return fail("zip: corrupt deflate data in " + entry_.name);
      }
      // Input may be consumed without giving output yet. The loop must go on then, since returning
      // zero bytes would be taken as the end of the entry.
      if (stream_.next_out != reinterpret_cast<Bytef*>(buffer)) {
        break;  // hand out what we have
      }
    }
    got = static_cast<std::size_t>(stream_.next_out - reinterpret_cast<Bytef*>(buffer));
    return {};
  }

  ByteSource& source_;
  ZipEntry entry_;
  std::uint64_t position_;
  // Compressed bytes not yet fetched from the source; those waiting in input_ are already
  // subtracted.
  std::uint64_t remaining_;
  std::vector<char> input_;
  z_stream stream_{};
  bool inflating_ = false;
  bool streamEnded_ = false;
  bool finished_ = false;
  bool failed_ = false;
  u::Error error_;
  std::uint32_t crc_ = 0;
  std::uint64_t produced_ = 0;
};

}  // namespace

std::unique_ptr<ReadCloser> EntryStream(ByteSource& source, const ZipEntry& entry, std::uint64_t dataOffset) {
  return std::make_unique<EntryReader>(source, entry, dataOffset);
}

u::Error ZipArchive::openEntry(const ZipEntry& entry, std::unique_ptr<ReadCloser>& reader) {
  if ((entry.flags & 1) != 0) {
    return u::Error("zip: encrypted entry not supported: " + entry.name);
  }
  if (entry.method != kStored && entry.method != kDeflated) {
    return u::Error("zip: unsupported compression algorithm: " + entry.name);
  }
  char header[kLocalHeaderSize];
  if (u::Error e = source_->readAt(entry.localHeaderOffset, header, sizeof header)) {
    return e;
  }
  if (le32(header) != kLocalHeader) {
    return u::Error("zip: not a valid zip file");
  }
  // The local header has its own name and extra lengths, which may differ from the directory's.
  // With the header at 100, a 5-byte name and no extras, the data starts at 100 + 30 + 5 = 135.
  const std::uint64_t dataOffset = entry.localHeaderOffset + kLocalHeaderSize + le16(header + 26) + le16(header + 28);
  if (dataOffset > source_->size() || entry.compressedSize > source_->size() - dataOffset) {
    return u::Error("zip: not a valid zip file");
  }
  reader = EntryStream(*source_, entry, dataOffset);
  return {};
}

}  // namespace fileman

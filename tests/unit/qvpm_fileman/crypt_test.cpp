/*
 * Checks the stream cipher and its key derivation, the URL and exclusion list helpers, and the
 * copy that prints progress dots, all in memory. StringReader and StringWriter are the two ends of
 * a stream, and the ciphering reader or writer is put around one of them. The cipher tests rest on
 * its symmetry: the same key and the same operation serve both directions.
 */
#include <gtest/gtest.h>

#include "deploy_settings.h"
#include "qvpm/fileman/crypt.h"
#include "qvpm/fileman/download.h"
#include "qvpm/fileman/helpers.h"

namespace fileman {
namespace {

// Keeps whatever is written and never fails, so an error seen in a test comes from the layer above
// it.
class StringWriter : public Writer {
 public:
  u::Error write(const char* data, std::size_t size) override {
    bytes.append(data, size);
    return {};
  }
  std::string bytes;
};

class StringReader : public Reader {
 public:
  explicit StringReader(std::string bytes) : bytes_(std::move(bytes)) {}
  // At the end it gives zero bytes and no error, which is how a caller learns that the data is
  // over. `at_` never passes the size, so the subtraction cannot wrap.
  u::Error read(char* buffer, std::size_t capacity, std::size_t& got) override {
    got = std::min(capacity, bytes_.size() - at_);
    std::copy_n(bytes_.data() + at_, got, buffer);
    at_ += got;
    return {};
  }

 private:
  std::string bytes_;
  std::size_t at_ = 0;
};

TEST(CryptReader, DeciphersAsCryptWriterDoes) {
  std::string plain;
  for (int i = 0; i < 30000; ++i) {
    plain += static_cast<char>(i * 13);
  }
  StringWriter written;
  ASSERT_FALSE(CryptWriter(written, "0123abcd")->write(plain.data(), plain.size()));
  // The reader is given the plain bytes, not the ciphered ones: as both directions do the same, it
  // must yield exactly what the writer put out in one call.
  auto reader = CryptReader(std::make_unique<StringReader>(plain), "0123abcd");
  std::string read;
  char buffer[1000];  // many reads, so the keystream must carry on from one to the next
  // `got` starts at 1 only to enter the loop; the read that gives 0 appends nothing and ends it.
  for (std::size_t got = 1; got > 0;) {
    ASSERT_FALSE(reader->read(buffer, sizeof buffer, got));
    read.append(buffer, got);
  }
  EXPECT_EQ(read, written.bytes);
}

// Base and name are combined by XOR, the shorter repeating until the longer is used up. "ab" runs
// three times over the six base bytes; "abcdefgh" outlasts them, so its seventh byte, g, meets
// 0x01 again.
TEST(CipherKey, DerivedFromBaseAndName) {
  const std::string base = "\x01\x02\x03\x04\x05\x06";
  struct Row {
    std::string name, expected;
  } rows[] = {
      {"", base},
      {"ab", std::string{0x01 ^ 'a', 0x02 ^ 'b', 0x03 ^ 'a', 0x04 ^ 'b', 0x05 ^ 'a', 0x06 ^ 'b'}},
      {"abcdefgh",
       std::string{0x01 ^ 'a', 0x02 ^ 'b', 0x03 ^ 'c', 0x04 ^ 'd', 0x05 ^ 'e', 0x06 ^ 'f', 0x01 ^ 'g', 0x02 ^ 'h'}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(DeriveCipherKey(base, row.name), row.expected) << row.name;
  }
  const std::string deployed(deploy::kCipherBaseKey.begin(), deploy::kCipherBaseKey.end());
  // The key is cut at 255 bytes; the name alone would otherwise make it 300 long.
  EXPECT_EQ(DeriveCipherKey(deployed, std::string(300, 'x')).size(), 255u);
  EXPECT_EQ(DeriveCipherKey(deployed, "abc").size(), 255u);
}

TEST(CipherKey, CipherIsItsOwnInverse) {
  std::string plain;
  for (int i = 0; i < 100000; ++i) {
    plain += static_cast<char>(i * 7);
  }
  StringWriter once, twice;
  ASSERT_FALSE(CryptWriter(once, "da39a3ee")->write(plain.data(), plain.size()));
  EXPECT_NE(once.bytes, plain);
  // A new writer starts the keystream from its beginning; going on with the first one would not
  // give the plain bytes back.
  ASSERT_FALSE(CryptWriter(twice, "da39a3ee")->write(once.bytes.data(), once.bytes.size()));
  EXPECT_EQ(twice.bytes, plain);
  StringWriter other;
  ASSERT_FALSE(CryptWriter(other, "another")->write(plain.data(), plain.size()));
  EXPECT_NE(other.bytes, once.bytes);
}

// The query is not split off, so a slash inside it counts too. Slashes alone give "/" and an empty
// URL gives ".".
TEST(UrlBaseName, LastPathElement) {
  const std::pair<std::string, std::string> rows[] = {
      {"http://h/files/abc/", "abc"},
      {"http://h/files/abc", "abc"},
      {"http://h/r?x=/y", "y"},
      {"abc", "abc"},
      {"///", "/"},
      {"", "."},
  };
  for (const auto& [url, base] : rows) {
    EXPECT_EQ(UrlBaseName(url), base) << url;
  }
}

// SplitList trims and lowercases the entries, and StartsWithL ignores the case of the name.
// Entries are plain prefixes, so "b" matches "Bin/x".
TEST(ExclusionLists, SplitListAndStartsWithL) {
  const u::StringList list = SplitList(" A.txt , b ");
  EXPECT_EQ(list, (u::StringList{"a.txt", "b"}));
  EXPECT_TRUE(StartsWithL(list, "A.TXT.bak"));
  EXPECT_TRUE(StartsWithL(list, "Bin/x"));
  EXPECT_FALSE(StartsWithL(list, "c.txt"));
  EXPECT_FALSE(StartsWithL({}, "a.txt"));
  EXPECT_FALSE(StartsWithL(list, ""));
  EXPECT_FALSE(StartsWithL(SplitList(" , "), "anything"));  // empty prefixes never match
}

// The count is size / 262144 + 1: 262143 bytes give one dot, 262144 already two, and three full
// chunks four.
TEST(CopyProgress, OneDotPerChunkAndOneForTheEnd) {
  const std::pair<std::size_t, std::string> rows[] = {
      {0, "."}, {1, "."}, {262143, "."}, {262144, ".."}, {262145, ".."}, {3 * 262144, "...."},
  };
  for (const auto& [size, dots] : rows) {
    StringReader reader(std::string(size, 'z'));
    StringWriter writer;
    testing::internal::CaptureStdout();
    const CopyResult result = CopyProgress(writer, reader, u::Console());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), dots) << size;
    EXPECT_FALSE(result.error);
    EXPECT_EQ(result.count, size);
    EXPECT_EQ(writer.bytes.size(), size);
  }
}

// The dots of a copy on a thread of its own go to the output it is handed.
TEST(CopyProgress, DotsGoWhereTheyAreTold) {
  StringReader reader(std::string(262144, 'z'));
  StringWriter writer;
  u::Transcript dots;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(CopyProgress(writer, reader, dots).error);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(dots.pieces(), (std::vector<std::pair<bool, std::string>>{{false, ".."}}));
}

}  // namespace
}  // namespace fileman

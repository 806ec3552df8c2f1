/*
 * Tests the SHA-1 of a file as hex text and as raw bytes, which must agree with each other and
 * with known digests.
 */
#include <gtest/gtest.h>

#include "qvpm/fileman/hash.h"
#include "test_support.h"

namespace fileman {
namespace {

TEST(Hashfile, DigestsOfFiles) {
  fileman_test::ScratchDir dir;
  const std::pair<std::string, std::string> rows[] = {
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  for (const auto& [content, digest] : rows) {
    // The same path is rewritten for each row, so the digest must follow the current content.
    fileman_test::WriteBytes(dir.path("f"), content);
    EXPECT_EQ(Hashfile(dir.path("f")), digest);
    const auto raw = hashfileB(dir.path("f"));
    ASSERT_TRUE(raw);
    EXPECT_EQ(HexLower(raw->data(), raw->size()), digest);
  }
  // A file that cannot be read gives an empty text or an empty result.
  EXPECT_EQ(Hashfile(dir.path("missing")), "");
  EXPECT_FALSE(hashfileB(dir.path("missing")));
}

}  // namespace
}  // namespace fileman

#include "qvpm/fileman/sha256_check.h"

#include <gtest/gtest.h>

#include <cctype>

#include "qvpm/fileman/gcrypt_calls.h"
#include "qvpm/fileman/helpers.h"

namespace fileman {
namespace {

std::string hexSha256(const std::string& bytes) {
  Sha256 sha;
  // In two pieces: the digest is incremental, as a download feeds it.
  sha.update(bytes.data(), bytes.size() / 2);
  sha.update(bytes.data() + bytes.size() / 2, bytes.size() - bytes.size() / 2);
  const Sha256Digest digest = sha.finish();
  return HexLower(digest.data(), digest.size());
}

TEST(Sha256, DigestsOfKnownTexts) {
  const std::pair<std::string, std::string> rows[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& [content, digest] : rows) {
    EXPECT_EQ(hexSha256(content), digest);
  }
}

TEST(CheckSha256, OnlyAGivenDigestIsChecked) {
  const std::string abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  std::string upper = abc;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const struct {
    std::string actual, expected, error;
  } rows[] = {
      {abc, "", ""},  // no key: as before
      {"", "", ""},
      {abc, abc, ""},                                      // matches
      {abc, upper, "не сопадает хэш!"},                    // compared byte for byte, like the SHA-1
      {abc, abc.substr(0, 63) + "e", "не сопадает хэш!"},  // another file with the same SHA-1
      {abc, abc + " ", "не сопадает хэш!"},
      {"", abc, "не сопадает хэш!"},  // no digest computed never matches
  };
  for (const auto& row : rows) {
    EXPECT_EQ(CheckSha256(row.actual, row.expected).text(), row.error) << row.expected;
  }
}

}  // namespace
}  // namespace fileman

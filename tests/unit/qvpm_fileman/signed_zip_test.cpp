/*
 * Archives are built in memory, signed with the seed of the test deployment and read back through
 * the signed reader, whose result is compared by its error text and content. What gets signed is
 * the raw SHA-1 of the payload entry, and the signature travels in an entry named after the
 * payload with ".sig" added. The seed has to belong to the public key compiled into the program,
 * so one test checks that pair by itself. The last test leaves the reader aside and looks at the
 * note that explains a failed verification, for which a second key pair is generated.
 */
#include <gtest/gtest.h>

#include "deploy_settings.h"
#include "qvpm/fileman/gcrypt_calls.h"
#include "qvpm/fileman/signed_zip.h"
#include "qvpm/fileman/signer_note.h"
#include "test_support.h"
#include "tools/qvrepo/signing.h"

namespace fileman {
namespace {

using fileman_test::Item;
using fileman_test::MakeZip;

// Built from the whole array by its two ends, so a zero byte inside the key does not cut the
// string short.
std::string deployedPublicKey() { return std::string(deploy::kRepoPublicKey.begin(), deploy::kRepoPublicKey.end()); }

// The 20 digest bytes themselves, not their hex text: this is the message the signatures cover.
std::string rawSha1(const std::string& bytes) {
  const Sha1Digest d = Sha1Of(bytes);
  return std::string(d.begin(), d.end());
}

// EXPECT is used since gtest's ASSERT macros need a function returning void. After a failure the
// test goes on with whatever the signature holds.
std::string sign(const std::string& message) {
  std::string signature;
  const u::Error e = qvrepo::SignMessage(fileman_test::DeployFixture("repo_signing.seed"), message, signature);
  EXPECT_FALSE(e) << e.text();
  return signature;
}

// Counts how often the archive's bytes were closed.
class CountingSource : public ByteSource {
 public:
  // The counter is held by reference and must outlive the source, which moves into the archive and
  // from there into the reader.
  CountingSource(const std::string& bytes, int& closes)
      : inner_(MemorySource(bytes.data(), bytes.size())), closes_(closes) {}
  std::uint64_t size() const override { return inner_->size(); }
  u::Error readAt(std::uint64_t offset, char* buffer, std::size_t count) override {
    return inner_->readAt(offset, buffer, count);
  }
  // Counts each call, so a second close shows up as 2 instead of passing unnoticed.
  u::Error close() override {
    ++closes_;
    return {};
  }

 private:
  std::unique_ptr<ByteSource> inner_;
  int& closes_;
};

// The content stays empty when opening failed, as nothing is read then.
struct Opened {
  u::Error error;
  std::string content;
  int closes = 0;
};

// Ownership passes from the source to the archive and on to ReadZipSignedFrom. When that fails
// there is no reader to close, so a count of 1 can only come from the failing path itself; on
// success it comes by way of the reader.
Opened openSigned(const std::string& archiveBytes) {
  Opened result;
  std::unique_ptr<ZipArchive> archive;
  EXPECT_FALSE(ZipArchive::open(std::make_unique<CountingSource>(archiveBytes, result.closes), archive));
  std::unique_ptr<ReadCloser> reader;
  result.error = ReadZipSignedFrom(std::move(archive), "main.repo", deployedPublicKey(), reader);
  if (!result.error) {
    // Smaller than the payload on purpose of the loop: the 27 bytes of the repo text in Cases need
    // at least four reads, and a further one that gives 0 ends the loop.
    char buffer[7];
    for (std::size_t got = 1; got > 0;) {
      EXPECT_FALSE(reader->read(buffer, sizeof buffer, got));
      result.content.append(buffer, got);
    }
    EXPECT_FALSE(reader->close());
  }
  return result;
}

// Three forms of the key have to agree: the one derived from the seed, the one compiled in and the
// fixture file. If they drift apart, the other tests here fail with "verify failed", which does
// not point to the cause. The one changed letter in "massage" shows that the message takes part in
// the check.
TEST(TestDeployment, SeedMatchesThePublicKey) {
  std::string publicKey;
  ASSERT_FALSE(qvrepo::PublicKeyOf(fileman_test::DeployFixture("repo_signing.seed"), publicKey));
  EXPECT_EQ(publicKey, deployedPublicKey());
  EXPECT_EQ(fileman_test::DeployFixture("repo_public.key"), deployedPublicKey());
  EXPECT_TRUE(Ed25519Verify(deployedPublicKey(), "message", sign("message")));
  EXPECT_FALSE(Ed25519Verify(deployedPublicKey(), "massage", sign("message")));
}

TEST(ReadZipSigned, Cases) {
  const std::string repo = "[_meta]\nsources = http://x\n";
  const std::string digest = rawSha1(repo);
  const std::string good = sign(digest);
  // A valid signature by the right key, but over the 40 hex characters of the digest, so it must
  // not pass for one over the 20 raw bytes.
  std::string hexSigned = sign(HexLower(reinterpret_cast<const std::uint8_t*>(digest.data()), digest.size()));
  // An Ed25519 signature has 64 bytes, which places two rows on either side of the size limit: 64
  // + 449 = 513 bytes are not read at all, while 64 + 448 = 512 are read and then fail to verify.
  // The empty payload carries a correct signature, so its error is about the entry and not about
  // the signature.
  struct Row {
    const char* label;
    std::vector<Item> items;
    const char* error;  // empty: opens and yields the payload
  } rows[] = {
      {"good", {{{"main.repo"}, repo}, {{"main.repo.sig", 0644, 0, false}, good}}, ""},
      {"sig first", {{{"main.repo.sig"}, good}, {{"main.repo"}, repo}}, ""},
      {"no sig", {{{"main.repo"}, repo}}, "can't read sig"},
      {"sig over 512", {{{"main.repo"}, repo}, {{"main.repo.sig"}, good + std::string(449, 'x')}}, "can't read sig"},
      {"sig of 512", {{{"main.repo"}, repo}, {{"main.repo.sig"}, good + std::string(448, 'x')}}, "verify failed"},
      {"hex digest signed", {{{"main.repo"}, repo}, {{"main.repo.sig"}, hexSigned}}, "verify failed"},
      {"tampered", {{{"main.repo"}, repo + "x"}, {{"main.repo.sig"}, good}}, "verify failed"},
      {"short sig", {{{"main.repo"}, repo}, {{"main.repo.sig"}, good.substr(0, 63)}}, "verify failed"},
      {"no payload", {{{"main.repo.sig"}, good}}, "unzip error"},
      {"empty payload", {{{"main.repo"}, ""}, {{"main.repo.sig"}, sign(rawSha1(""))}}, "unzip error"},
  };
  for (const Row& row : rows) {
    const Opened opened = openSigned(MakeZip(row.items));
    EXPECT_EQ(opened.error.text(), row.error) << row.label;
    EXPECT_EQ(opened.closes, 1) << row.label;  // the archive is closed once on every path
    if (!opened.error) {
      EXPECT_EQ(opened.content, repo) << row.label;
    }
  }
}

// The call runs in a child process, which has to end with exit code 1; the test process itself
// carries on. A suite name ending in DeathTest makes gtest run it ahead of the other suites.
TEST(ReadZipFileSignedDeathTest, UnreadableArchiveEndsTheProcess) {
  fileman_test::ScratchDir dir;
  fileman_test::WriteBytes(dir.path("repo.zip"), "garbage");
  std::unique_ptr<ReadCloser> reader;
  EXPECT_EXIT((void)ReadZipFileSigned(dir.path("repo.zip"), "main.repo", reader), testing::ExitedWithCode(1), "");
}

// No key is passed here, so the function has to find the deployed one by itself.
TEST(ReadZipFileSigned, FromAFileWithTheDeployedKey) {
  fileman_test::ScratchDir dir;
  const std::string repo = "[a]\nsha1 = 00\n";
  fileman_test::WriteBytes(dir.path("repo.zip"),
                           MakeZip({{{"main.repo"}, repo}, {{"main.repo.sig"}, sign(rawSha1(repo))}}));
  std::unique_ptr<ReadCloser> reader;
  ASSERT_FALSE(ReadZipFileSigned(dir.path("repo.zip"), "main.repo", reader));
  // Has room for the whole 14-byte payload, which one read is expected to deliver.
  char buffer[64];
  std::size_t got = 0;
  ASSERT_FALSE(reader->read(buffer, sizeof buffer, got));
  EXPECT_EQ(std::string(buffer, got), repo);
  EXPECT_FALSE(reader->close());
  // Windows refuses to delete a file that is still open, so there the removal proves that closing
  // the reader let go of the archive. Elsewhere it succeeds either way.
  std::error_code ec;
  EXPECT_TRUE(std::filesystem::remove(dir.path("repo.zip"), ec)) << ec.message();  // no handle left open
}

// What the client adds to "verify failed": the signer's key beside the
// signatures tells another deployment's catalogue from a changed one.
TEST(SignatureMismatchNote, NamesAnotherKeyOnlyWhenTheArchiveShowsIt) {
  std::string otherSeed, otherKey;
  ASSERT_FALSE(qvrepo::GenerateKeyPair(otherSeed, otherKey));
  const std::string payload = "[a]\nname = A\n";
  std::string byOther;
  // Signed over the raw digest like sign() does, so only the key differs from a genuine signature.
  ASSERT_FALSE(qvrepo::SignMessage(otherSeed, rawSha1(payload), byOther));
  const std::string byTrusted = sign(rawSha1(payload));
  const std::string otherLine = "the catalogue is signed by another key than this program trusts";
  const std::string changedLine = "the catalogue does not match its signature: it was changed after it was signed";
  const std::string unknownLine = "the catalogue's signature does not verify with the key this program trusts";
  // The flag keeps an archive without a key entry apart from one whose key entry is unusable.
  struct Row {
    std::string payload, signature, key;
    bool withKey;
    std::string expected;
  };
  const Row rows[] = {
      {payload, byOther, otherKey, true, otherLine},
      {payload, byOther, "", false, unknownLine},             // older archives carry no key
      {payload + "x", byOther, otherKey, true, unknownLine},  // the other key does not sign this either
      {payload + "x", byTrusted, deployedPublicKey(), true, changedLine},
      {payload, byOther, otherKey.substr(1), true, unknownLine},      // a key of the wrong length
      {payload, std::string(600, 's'), otherKey, true, unknownLine},  // a signature too large to read
  };
  // To blame another key, the note needs a key beside the signature that really verifies it. With
  // the trusted key in that place and a payload that grew by "x", the signer is known and the
  // content must have changed. Where neither can be shown, the neutral line is expected.
  for (const Row& row : rows) {
    std::vector<Item> items = {{{"main.repo"}, row.payload}, {{"main.repo.sig"}, row.signature}};
    if (row.withKey) {
      items.push_back({{"main.repo.key"}, row.key});
    }
    const std::string bytes = MakeZip(items);
    std::unique_ptr<ZipArchive> archive;
    ASSERT_FALSE(ZipArchive::open(MemorySource(bytes.data(), bytes.size()), archive));
    const std::string note = SignatureMismatchNote(*archive, "main.repo", deployedPublicKey());
    // Just the beginning is compared, so the note may continue with further details.
    EXPECT_EQ(note.substr(0, row.expected.size()), row.expected) << note;
  }
}

}  // namespace
}  // namespace fileman

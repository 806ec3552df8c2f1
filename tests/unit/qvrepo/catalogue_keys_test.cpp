/*
 * Checks how a catalogue is prepared and published. The first tests edit catalogue text: digests
 * and lengths go beside the sha1 keys, the icon database gets its digest and [_meta] gets a
 * serial. The last one publishes into a temporary folder, decrypts and unpacks the served archive,
 * and puts the result through the package manager's own check. Two publications in a row show that
 * serials grow and that the older catalogue is then refused.
 */
#include "tools/qvrepo/catalogue_keys.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "deploy_settings.h"
#include "qvpm/fileman/crypt.h"
#include "qvpm/fileman/gcrypt_calls.h"
#include "qvpm/fileman/signed_zip.h"
#include "qvpm/pkgman/catalogue_trust.h"
#include "tools/qvrepo/publish.h"

namespace qvrepo {
namespace {

namespace fs = std::filesystem;

TEST(CatalogueKeys, Sha256BesideEverySha1ItKnows) {
  // The map leads from an archive's sha1 to its sha256.
  const std::map<std::string, std::string> digests = {{"aa", "A256"}, {"bb", "B256"}};
  // The new line goes directly below the sha1 line, and an old sha256 is removed whether it stood
  // above or below. The inserted line ends in a plain newline even in a text with "\r\n", and a
  // last line without a newline gets one first.
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"[p]\nsha1 = aa\nname = P\n", "[p]\nsha1 = aa\nsha256 = A256\nname = P\n"},
      {"[p]\r\n  sha1=bb  \r\n", "[p]\r\n  sha1=bb  \r\nsha256 = B256\n"},
      // an earlier publication's digest is replaced, an unknown archive gets none
      {"[p]\nsha256 = old\nsha1 = aa\n[q]\nsha1 = cc\nsha256 = stale\n",
       "[p]\nsha1 = aa\nsha256 = A256\n[q]\nsha1 = cc\n"},
      {"[p]\nsha1 =\n", "[p]\nsha1 =\n"},
      // lines of a multi-line value and comments are text, not keys
      {"[p]\nnote = \"\"\"\nsha1 = aa\nsha256 = x\n\"\"\"\n; sha1 = aa\n",
       "[p]\nnote = \"\"\"\nsha1 = aa\nsha256 = x\n\"\"\"\n; sha1 = aa\n"},
      {"[p]\nsha1 = aa", "[p]\nsha1 = aa\nsha256 = A256\n"},
      {"", ""},
  };
  for (const auto& [in, out] : rows) {
    EXPECT_EQ(WithSha256(in, digests), out) << in;
  }
}

TEST(CatalogueKeys, LengthAndSha256BesideEverySha1ItKnows) {
  // A length of 0 is a known value and is written out, as the row for "bb" shows.
  const std::map<std::string, ArchiveFacts> facts = {{"aa", {"A256", 1234}}, {"bb", {"B256", 0}}};
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"[p]\nsha1 = aa\nname = P\n", "[p]\nsha1 = aa\nsha256 = A256\nbytes = 1234\nname = P\n"},
      // an earlier publication's values are replaced, an unknown archive gets none
      {"[p]\nbytes = 9\nsha1 = bb\nsha256 = old\n[q]\nsha1 = cc\nbytes = 7\n",
       "[p]\nsha1 = bb\nsha256 = B256\nbytes = 0\n[q]\nsha1 = cc\n"},
      {"[p]\nnote = \"\"\"\nbytes = 3\n\"\"\"\n", "[p]\nnote = \"\"\"\nbytes = 3\n\"\"\"\n"},
  };
  for (const auto& [in, out] : rows) {
    EXPECT_EQ(WithArchiveFacts(in, facts), out) << in;
  }
}

TEST(CatalogueKeys, PartNamesAndTheIconDatabasesDigest) {
  // "aa" is used by two sections, "cc" stands inside a multi-line value and "old" belongs to the
  // icons, so only "aa" and "bb" count as parts.
  const std::string text =
      "[ed]\nsha1 = aa\n[ed.doc]\nsha1 = bb\n[fx]\nsha1 = aa\nnote = \"\"\"\nsha1 = cc\n\"\"\"\n"
      "[_icons]\nsha1 = old\n";
  EXPECT_EQ(CataloguePartNames(text), (u::StringList{"aa", "bb"}));  // once each; not the icons, not a text
  EXPECT_EQ(WithIconsDigest(text, "new"),
            "[ed]\nsha1 = aa\n[ed.doc]\nsha1 = bb\n[fx]\nsha1 = aa\nnote = \"\"\"\nsha1 = cc\n\"\"\"\n"
            "[_icons]\nsha1 = new\n");
  // Without an [_icons] section one is added at the end. The text already ends in a blank line, so
  // no second one is put in.
  EXPECT_EQ(WithIconsDigest("[ed]\nsha1 = aa\n\n", "new"), "[ed]\nsha1 = aa\n\n[_icons]\nsha1 = new\n");
}

TEST(CatalogueKeys, SerialInTheLastMetaSection) {
  // The serial becomes the first key of the last [_meta] section and replaces the one there. A
  // "serial" key in another section is left alone. If there is no [_meta], one is appended after a
  // blank line, or without one when the catalogue is empty.
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"[_meta]\nsources = a\n", "[_meta]\nserial = 7\nsources = a\n"},
      {"[_meta]\nserial = 3\nsources = a\n[p]\nserial = 3\n", "[_meta]\nserial = 7\nsources = a\n[p]\nserial = 3\n"},
      {"[_meta]\nsources = a\n[p]\n[_meta]\nserial = 1\n", "[_meta]\nsources = a\n[p]\n[_meta]\nserial = 7\n"},
      {"[p]\nname = P\n", "[p]\nname = P\n\n[_meta]\nserial = 7\n"},
      {"[p]\nname = P\n\n", "[p]\nname = P\n\n[_meta]\nserial = 7\n"},
      {"", "[_meta]\nserial = 7\n"},
  };
  for (const auto& [in, out] : rows) {
    const std::string text = WithSerial(in, 7);
    EXPECT_EQ(text, out) << in;
    std::optional<std::string> serial;
    // Reading the serial back ties the writer to the reader: with two [_meta] sections both must
    // settle on the last.
    EXPECT_FALSE(pkgman::CatalogueSerialText(text, serial));
    EXPECT_EQ(serial, "7");  // what the package manager reads
  }
}

TEST(CatalogueKeys, SerialGrowsWithTheClockAndPastThePrevious) {
  // The serial is the UTC time written as one decimal number, year first. 3723 seconds after
  // midnight are 1 h 2 min 3 s, which gives 20250301010203.
  const std::int64_t march2025 = 1740787200 + 3723;  // 2025-03-01 01:02:03 UTC
  // The result is the clock's value or the previous serial plus one, whichever is greater. The
  // step is plain arithmetic on the number, so 20990101000000 becomes 20990101000001.
  const std::vector<std::tuple<std::optional<std::uint64_t>, std::int64_t, std::uint64_t>> rows = {
      {std::nullopt, march2025, 20250301010203ULL},
      {20250301010202ULL, march2025, 20250301010203ULL},
      {20250301010203ULL, march2025, 20250301010204ULL},  // twice in one second
      {20990101000000ULL, march2025, 20990101000001ULL},  // a clock set back
      {std::nullopt, 0, 19700101000000ULL},
      {std::nullopt, 951782400, 20000229000000ULL},  // a leap day
  };
  for (const auto& [previous, now, serial] : rows) {
    EXPECT_EQ(NextSerial(previous, now), serial);
  }
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeFile(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// GoogleTest makes a new fixture object for each test, so each one gets its own randomly numbered
// folder. "part" holds the loose files of a package and "parts" the packed archives the publisher
// looks up.
struct Publishing : ::testing::Test {
  fs::path dir = fs::temp_directory_path() / ("qvrepo_keys_" + std::to_string(std::random_device{}()));
  std::string baseKey{deploy::kCipherBaseKey.begin(), deploy::kCipherBaseKey.end()};
  void SetUp() override {
    fs::create_directories(dir / "part");
    fs::create_directories(dir / "parts");
  }
  void TearDown() override { fs::remove_all(dir); }

  // The publisher signs with this seed, and the test below expects its public key to be
  // deploy::kRepoPublicKey, so the two can only change together.
  std::string seedFile() const {
    // ctest names the source folder; run by hand, from there.
    const char* source = std::getenv("QV_SOURCE_DIR");
    return (fs::path(source ? source : ".") / "tests" / "fixtures" / "deploy" / "repo_signing.seed").string();
  }

  // Publishes `catalogue` and returns the entries of the served "repo" archive.
  std::vector<std::pair<std::string, std::string>> publish(const std::string& catalogue) {
    writeFile(dir / "main.repo", catalogue);
    writeFile(dir / "icons", "icon bytes");
    // The values are matched by position: catalogue, folder of parts, icon file, seed file, output
    // folder, cipher key.
    PublishOptions options{(dir / "main.repo").string(), (dir / "parts").string(),
                           (dir / "icons").string(),     seedFile(),
                           (dir / "out").string(),       baseKey};
    std::string warning;
    const u::Error e = Publish(options, warning);
    EXPECT_FALSE(e) << e.text();
    std::string bytes = readFile(dir / "out" / "repo");
    std::unique_ptr<fileman::Rc4> cipher;
    // The served file is encrypted with a key derived from the base key and the name "repo". It
    // has to be decrypted in place before it can be opened as a ZIP archive.
    EXPECT_FALSE(fileman::Rc4::create(fileman::DeriveCipherKey(baseKey, "repo"), cipher));
    cipher->apply(bytes.data(), bytes.size());
    std::unique_ptr<fileman::ZipArchive> archive;
    EXPECT_FALSE(fileman::ZipArchive::open(fileman::MemorySource(bytes.data(), bytes.size()), archive));
    std::vector<std::pair<std::string, std::string>> entries;
    for (const fileman::ZipEntry& entry : archive->entries()) {
      std::unique_ptr<fileman::ReadCloser> reader;
      EXPECT_FALSE(archive->openEntry(entry, reader));
      // The buffer has the size the entry declares, and the text is then cut to the number of
      // bytes the read reports.
      std::string content(entry.uncompressedSize, '\0');
      std::size_t got = 0;
      EXPECT_FALSE(reader->read(content.data(), content.size(), got));
      entries.emplace_back(entry.name, content.substr(0, got));
    }
    return entries;
  }
};

std::string sha256Hex(const std::string& bytes) {
  const fileman::Sha256Digest d = fileman::Sha256Of(bytes);
  return fileman::HexLower(d.data(), d.size());
}

TEST_F(Publishing, WritesDigestsSerialAndBothSignatures) {
  writeFile(dir / "part" / "a.txt", "part content");
  std::string sha1;
  ASSERT_FALSE(PackFolder((dir / "part").string(), (dir / "parts").string(), baseKey, sha1));
  // The expected sha256 comes from a ZIP of the same folder made without the key. This relies on
  // packing one folder twice giving the same bytes.
  ASSERT_FALSE(ZipFolder((dir / "part").string(), (dir / "plain.zip").string()));
  const std::string partSha256 = sha256Hex(readFile(dir / "plain.zip"));

  std::string filler;  // over 64 KiB, more than libgcrypt takes as one signed message
  // Each section takes at least 53 bytes: 5 for "[f0]" and its newline, 48 for the name line. 2000
  // of them make at least 106000, well over 65536.
  for (int i = 0; i < 2000; ++i) {
    filler += "[f" + std::to_string(i) + "]\nname = " + std::string(40, 'f') + "\n";
  }
  // The stale digest goes in on purpose, to show below that publishing replaces it.
  const auto first =
      publish("[_meta]\nsources = http://a\n[p]\nname = P\nsha1 = " + sha1 + "\nsha256 = stale\n" + filler);
  // This proves that the catalogue really is past the 64 KiB mark. at() throws if the archive came
  // back empty, where [] would be undefined.
  ASSERT_GT(first.at(0).second.size(), 65536u);
  ASSERT_EQ(first.size(), 4u);
  EXPECT_EQ(first[0].first, "main.repo");
  EXPECT_EQ(first[1].first, "main.repo.sig");
  EXPECT_EQ(first[2].first, "main.repo.sig2");
  EXPECT_EQ(first[3].first, "main.repo.key");  // the signer's public key
  EXPECT_EQ(first[3].second, std::string(deploy::kRepoPublicKey.begin(), deploy::kRepoPublicKey.end()));
  const std::string& catalogue = first[0].second;
  EXPECT_NE(catalogue.find("[p]\nname = P\nsha1 = " + sha1 + "\nsha256 = " + partSha256 + "\n"), std::string::npos);
  EXPECT_EQ(catalogue.find("stale"), std::string::npos);
  // The catalogue went in without an icon section, so this digest can only come from the icon
  // file's bytes.
  EXPECT_NE(catalogue.find("sha256 = " + sha256Hex("icon bytes") + "\n"), std::string::npos);
  const std::string publicKey(deploy::kRepoPublicKey.begin(), deploy::kRepoPublicKey.end());
  // The signature covers what SecondSignatureMessage makes of the catalogue, so the check has to
  // build the same message.
  EXPECT_TRUE(fileman::Ed25519Verify(publicKey, pkgman::SecondSignatureMessage(catalogue), first[2].second));
  pkgman::CatalogueTrust accepted;
  // The fourth argument is the trust already held, empty on a first visit, and the last one
  // receives the new trust.
  EXPECT_FALSE(pkgman::CheckCatalogue(catalogue, first[2].second, publicKey, {}, accepted));
  // The serial is optional and is dereferenced below, so the test must stop here if it is missing.
  ASSERT_TRUE(accepted.highestSerial);

  // The next publication into the same folder has a greater serial, however fast it comes.
  const auto second = publish("[_meta]\nsources = http://a\n[p]\nname = P\nsha1 = " + sha1 + "\n");
  pkgman::CatalogueTrust next;
  EXPECT_FALSE(pkgman::CheckCatalogue(second[0].second, second[2].second, publicKey, accepted, next));
  EXPECT_GT(*next.highestSerial, *accepted.highestSerial);
  // The older catalogue still has its valid signature and is refused for its serial alone.
  // "accepted" is the output here and also supplies the expected text, so a refused check must
  // leave its serial as it was.
  EXPECT_EQ(pkgman::CheckCatalogue(catalogue, first[2].second, publicKey, next, accepted).text(),
            "catalogue serial " + std::to_string(*accepted.highestSerial) + " is older than " +
                std::to_string(*next.highestSerial));
}

}  // namespace
}  // namespace qvrepo

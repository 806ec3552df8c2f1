/*
 * Checks the rules by which a downloaded catalogue is accepted: its second signature, its serial
 * number and what was accepted earlier. CheckCatalogue decides from values in memory,
 * CatalogueSerialText and ReadSecondSignature supply its inputs, and FormatTrust and ParseTrust
 * carry the remembered state to a file and back. The last test joins them through CatalogueGate,
 * which reads an archive and keeps its state beside main.repo. Signatures are made here with the
 * fixture seed and checked against the deployed public key, so the two must belong together.
 */
#include "qvpm/pkgman/catalogue_trust.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "deploy_settings.h"
#include "qvpm/fileman/gcrypt_calls.h"
#include "qvpm/uini/fsys.h"
#include "tools/qvrepo/signing.h"
#include "tools/qvrepo/zip_writer.h"

namespace pkgman {

// Lets gtest print a readable state when a comparison fails. It is found by argument-dependent
// lookup, so it has to stand in the type's own namespace and not in the unnamed one below.
void PrintTo(const CatalogueTrust& t, std::ostream* os) {
  *os << "{sig2 " << t.secondSignatureSeen << ", serial "
      << (t.highestSerial ? std::to_string(*t.highestSerial) : "none") << "}";
}

namespace {

namespace fs = std::filesystem;

// Reads the bytes unchanged; a file that can't be opened gives an empty string, so a missing seed
// first shows as a signing error.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeFile(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string seed() {
  // ctest names the source folder; run by hand, from there.
  const char* source = std::getenv("QV_SOURCE_DIR");
  return readFile(fs::path(source ? source : ".") / "tests" / "fixtures" / "deploy" / "repo_signing.seed");
}

std::string publicKey() { return std::string(deploy::kRepoPublicKey.begin(), deploy::kRepoPublicKey.end()); }

// A failed signing is recorded as a test failure, so a later mismatch can be traced to it.
std::string sign(const std::string& message) {
  std::string signature;
  const u::Error e = qvrepo::SignMessage(seed(), message, signature);
  EXPECT_FALSE(e) << e.text();
  return signature;
}

// The digest as raw bytes, not as hex text; this is the message the first signature covers.
std::string rawSha1(const std::string& bytes) {
  const fileman::Sha1Digest d = fileman::Sha1Of(bytes);
  return std::string(d.begin(), d.end());
}

// Builds a small catalogue around the given serial. The text goes in as it is, so malformed
// serials such as "12a" can be tested, and an empty string leaves the key out instead of writing
// an empty value.
std::string catalogue(const std::string& serial) {
  const std::string meta = serial.empty() ? "[_meta]\nsources = http://a\n" : "[_meta]\nserial = " + serial + "\n";
  return "[_cat:t]\nname = T\n" + meta + "[ed]\nname = Ed\nsha1 = 0123\n";
}

// The ways a second signature can come with a catalogue. Apart from None and Short, the wrong
// kinds are well-formed signatures by the right key over the wrong message, so a check of the key
// alone would let them through.
enum class Sig2 { None, Valid, OtherPayload, FirstSignature, OfTheBytes, Short };

std::optional<std::string> secondSignature(Sig2 kind, const std::string& payload) {
  switch (kind) {
    case Sig2::None: return std::nullopt;
    case Sig2::Valid: return sign(SecondSignatureMessage(payload));
    case Sig2::OtherPayload: return sign(SecondSignatureMessage(payload + "\n"));
    case Sig2::FirstSignature: return sign(rawSha1(payload));  // the first signature is no second one
    case Sig2::OfTheBytes: return sign(payload);
    // One byte less than the 64 a full signature has.
    case Sig2::Short: return sign(SecondSignatureMessage(payload)).substr(0, 63);
  }
  return std::nullopt;
}

// One decision: the state remembered from before, the catalogue that arrives, and either the error
// text or the new state.
struct Row {
  const char* what;
  CatalogueTrust remembered;
  std::string serial;  // "_meta"'s serial, "" for none
  Sig2 sig2;
  std::string error;        // "" when accepted
  CatalogueTrust accepted;  // when accepted
};

// Once a second signature or a serial has been accepted, later catalogues may not come without it,
// and the serial may stay equal or grow but not fall. With nothing remembered, a catalogue that
// has neither still passes.
TEST(CatalogueTrust, DecidesByWhatWasAcceptedBefore) {
  // Serials are limited by digits, not by overflow: 12345678901234567890 would fit into 64
  // unsigned bits but has 20 digits and is refused. The largest accepted one, 19 nines, is above
  // the signed 64-bit range, so the value has to be held unsigned.
  const std::vector<Row> rows = {
      {"old format, nothing seen", {}, "", Sig2::None, "", {}},
      {"new format, nothing seen", {}, "5", Sig2::Valid, "", {true, 5}},
      {"serial only", {}, "5", Sig2::None, "", {false, 5}},
      {"second signature only", {}, "", Sig2::Valid, "", {true, std::nullopt}},
      {"second signature of other bytes", {}, "5", Sig2::OtherPayload, "sig2 verify failed", {}},
      {"first signature as the second", {}, "5", Sig2::FirstSignature, "sig2 verify failed", {}},
      {"second signature of the bytes, not their digest", {}, "5", Sig2::OfTheBytes, "sig2 verify failed", {}},
      {"short second signature", {}, "5", Sig2::Short, "sig2 verify failed", {}},
      {"second signature stripped", {true, 5}, "5", Sig2::None, "sig2 missing", {}},
      {"older serial", {true, 7}, "5", Sig2::Valid, "catalogue serial 5 is older than 7", {}},
      {"older serial, no signature seen", {false, 7}, "6", Sig2::None, "catalogue serial 6 is older than 7", {}},
      {"same serial again", {true, 5}, "5", Sig2::Valid, "", {true, 5}},
      {"newer serial", {true, 5}, "20250301120000", Sig2::Valid, "", {true, 20250301120000}},
      {"serial stripped", {false, 3}, "", Sig2::None, "catalogue serial missing", {}},
      {"serial not a number", {}, "12a", Sig2::Valid, "bad catalogue serial: 12a", {}},
      {"negative serial", {}, "-4", Sig2::Valid, "bad catalogue serial: -4", {}},
      {"serial of 20 digits",
       {},
       "12345678901234567890",
       Sig2::Valid,
       "bad catalogue serial: 12345678901234567890",
       {}},
      {"largest serial", {true, 1}, "9999999999999999999", Sig2::Valid, "", {true, 9999999999999999999ULL}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string payload = catalogue(row.serial);
    // No row accepts this state, so if a refusal wrote to the output the comparison below would
    // show it.
    const CatalogueTrust untouched{false, 42};
    CatalogueTrust accepted = untouched;  // left alone on refusal
    const u::Error e =
        CheckCatalogue(payload, secondSignature(row.sig2, payload), publicKey(), row.remembered, accepted);
    EXPECT_EQ(e.text(), row.error);
    EXPECT_EQ(accepted, row.error.empty() ? row.accepted : untouched);
  }
}

TEST(CatalogueTrust, LargeCataloguesAreChecked) {
  std::string payload = catalogue("9");
  // Grows the text to at least 4 MiB. The current size goes into the section name, which keeps the
  // names distinct.
  while (payload.size() < (4u << 20)) {
    payload += "[p" + std::to_string(payload.size()) + "]\nname = " + std::string(200, 'n') + "\n";
  }
  CatalogueTrust accepted;
  // The remembered serial is 9 as well, so this also passes through the equal-serial case.
  EXPECT_FALSE(CheckCatalogue(payload, sign(SecondSignatureMessage(payload)), publicKey(), {true, 9}, accepted));
  EXPECT_EQ(accepted, (CatalogueTrust{true, 9}));
  // One space added after signing must break the signature. Nothing is remembered here, so the
  // signature alone causes the refusal.
  EXPECT_EQ(CheckCatalogue(payload + " ", sign(SecondSignatureMessage(payload)), publicKey(), {}, accepted).text(),
            "sig2 verify failed");
}

// The serial has to be the one the loader would see, otherwise the check and the catalogue in use
// could disagree. Hence a repeated key takes its last value, while a repeated section replaces the
// earlier one as a whole and can take the serial away with it.
TEST(CatalogueTrust, SerialIsReadAsTheLoaderReadsSections) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> rows = {
      {"[_meta]\nserial = 7\n", "7"},
      {"[_meta]\r\n  serial  =  7  \r\n", "7"},
      {"[a]\nserial = 7\n", std::nullopt},                           // another section's key
      {"[_meta]\nserial = 7\nserial = 8\n", "8"},                    // a later key wins
      {"[_meta]\nserial = 7\n[a]\n[_meta]\nx = 1\n", std::nullopt},  // a later section replaces
      {"[_meta]\n; serial = 7\n", std::nullopt},
      {"[_meta]\nnote = \"\"\"\nserial = 7\n\"\"\"\n", std::nullopt},  // inside a multi-line value
      {"", std::nullopt},
  };
  for (const auto& [text, expected] : rows) {
    SCOPED_TRACE(text);
    std::optional<std::string> serial;
    // A missing serial is not an error at this level; whether it may be missing is decided in
    // CheckCatalogue.
    EXPECT_FALSE(CatalogueSerialText(text, serial));
    EXPECT_EQ(serial, expected);
  }
  std::optional<std::string> serial;
  // The multi-line value is not closed, so where the section's keys end is unknown. This gives an
  // error and not "no serial".
  EXPECT_EQ(CatalogueSerialText("[_meta]\nnote = \"\"\"x\nserial = 1\n", serial).text(),
            "catalogue serial: неправильный многострочный ключ:note");
  // A value of 70000 digits is refused already while reading, before it is looked at as a number.
  EXPECT_TRUE(CatalogueSerialText("[_meta]\nserial = " + std::string(70000, '1') + "\n", serial));
}

// What is written must read back as the same state, including the cases where just one of the two
// facts is known. Text that can't be understood gives the default state, nothing seen, and no
// error.
TEST(CatalogueTrust, StateFileRoundTripsAndForgivesDamage) {
  const std::vector<CatalogueTrust> states = {{}, {true, std::nullopt}, {false, 3}, {true, 20250301120000}};
  for (const CatalogueTrust& state : states) {
    EXPECT_EQ(ParseTrust(FormatTrust(state)), state);
  }
  EXPECT_EQ(FormatTrust({true, 12}), "[catalogue]\nsecond_signature = true\nserial = 12\n");
  // Carriage returns and missing spaces around the equals sign don't change the meaning.
  EXPECT_EQ(ParseTrust("[catalogue]\r\nsecond_signature=true\r\nserial = 12\r\n"), (CatalogueTrust{true, 12}));
  EXPECT_EQ(ParseTrust("second_signature = yes\nserial = twelve\n"), CatalogueTrust{});
  // The length is passed because the literal starts with a null byte, where the plain constructor
  // would stop and give an empty string.
  EXPECT_EQ(ParseTrust(std::string("\0\xff garbage = \n=\n", 15)), CatalogueTrust{});
}

// Builds an archive in memory from the items in the given order. The same name may come more than
// once, which the test of repeated entries needs.
std::string zipOf(const std::vector<std::pair<qvrepo::ZipItem, std::string>>& items) {
  qvrepo::StringSink sink;
  qvrepo::ZipWriter zip(sink);
  for (const auto& [item, content] : items) {
    EXPECT_FALSE(zip.addBytes(item, content));
  }
  // finish() writes the directory at the end of the archive, so the bytes may be taken only after
  // it.
  EXPECT_FALSE(zip.finish());
  return sink.bytes;
}

// Keeps the error and the signature apart, so that a missing entry, an empty one and an unreadable
// one can be told from one another.
struct Read {
  u::Error error;
  std::optional<std::string> signature;
};

// The archive is opened over the caller's bytes and is used and destroyed within this call, while
// those bytes still exist.
Read readSig2(const std::string& zipBytes) {
  std::unique_ptr<fileman::ZipArchive> archive;
  EXPECT_FALSE(fileman::ZipArchive::open(fileman::MemorySource(zipBytes.data(), zipBytes.size()), archive));
  Read result;
  result.error = ReadSecondSignature(*archive, result.signature);
  return result;
}

// A missing entry leaves nullopt without an error, while an entry of zero length gives an empty
// string; a signature that is present but empty is thus not mistaken for an old archive.
TEST(CatalogueTrust, ReadsTheSecondSignatureEntry) {
  const std::string sig(64, 's');
  Read r = readSig2(zipOf({{{"main.repo"}, "x"}, {{"main.repo.sig"}, sig}}));
  EXPECT_FALSE(r.error);
  EXPECT_EQ(r.signature, std::nullopt);
  r = readSig2(zipOf({{{"main.repo"}, "x"}, {{"main.repo.sig2"}, sig}, {{"main.repo.sig2"}, "later"}}));
  EXPECT_FALSE(r.error);
  EXPECT_EQ(r.signature, sig);  // the first entry of the name
  r = readSig2(zipOf({{{"main.repo.sig2"}, ""}}));
  EXPECT_FALSE(r.error);
  EXPECT_EQ(r.signature, "");
  // 512 bytes are still read and 513 are refused, so the size of the entry is bounded well above
  // the 64 bytes of a signature.
  EXPECT_EQ(readSig2(zipOf({{{"main.repo.sig2"}, std::string(513, 's')}})).error.text(), "can't read sig2");
  EXPECT_FALSE(readSig2(zipOf({{{"main.repo.sig2"}, std::string(512, 's')}})).error);
  qvrepo::ZipItem damaged{"main.repo.sig2"};
  // The content is a plausible signature, but its checksum doesn't match, so the entry counts as
  // unreadable.
  damaged.corruptCrc = true;
  EXPECT_EQ(readSig2(zipOf({{damaged, sig}})).error.text(), "can't read sig2");
}

// A temporary folder with a random number in its name, so that tests running at the same time
// don't share files.
struct Folder : ::testing::Test {
  fs::path dir = fs::temp_directory_path() / ("qvpm_trust_" + std::to_string(std::random_device{}()));
  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override { fs::remove_all(dir); }

  // The archive as downloaded (deciphered) beside the repository files.
  std::string archive(const std::string& payload, bool withSig2) {
    std::vector<std::pair<qvrepo::ZipItem, std::string>> items = {{{"main.repo"}, payload},
                                                                  {{"main.repo.sig"}, sign(rawSha1(payload))}};
    if (withSig2) {
      items.push_back({{"main.repo.sig2"}, sign(SecondSignatureMessage(payload))});
    }
    // The name is fixed, so each call replaces the archive of the call before; a test must check
    // one before it builds the next.
    const fs::path path = dir / "repo";
    writeFile(path, zipOf(items));
    return path.string();
  }
  // The gate is given the path of main.repo in the form uini uses. The file itself is not created
  // in these tests; its folder is where the archive and catalogue.trust lie.
  std::string mainRepo() const { return uini::fsys::FromNativePath((dir / "main.repo").string()); }
};

// Each block makes a new gate, so what it knows about earlier catalogues must have come from the
// file. Check() decides and Remember() writes, which lets a caller hold back the state until the
// catalogue is really in place.
TEST_F(Folder, GateRemembersWhatItAcceptedOnlyWhenToldTo) {
  {
    CatalogueGate gate(mainRepo());
    const std::string payload = catalogue("");
    EXPECT_FALSE(gate.Check(archive(payload, false), payload));
    gate.Remember();
    // The accepted catalogue had no serial and no second signature, so the state is still the
    // default one.
    EXPECT_FALSE(fs::exists(dir / "catalogue.trust"));  // nothing new to remember: no file
  }
  {
    CatalogueGate gate(mainRepo());
    const std::string payload = catalogue("9");
    EXPECT_FALSE(gate.Check(archive(payload, true), payload));
    EXPECT_FALSE(fs::exists(dir / "catalogue.trust"));
    gate.Remember();
    EXPECT_EQ(readFile(dir / "catalogue.trust"), "[catalogue]\nsecond_signature = true\nserial = 9\n");
  }
  {
    CatalogueGate gate(mainRepo());
    std::string payload = catalogue("8");
    // The signature is valid, so the refusal rests on the remembered serial 9 alone.
    EXPECT_EQ(gate.Check(archive(payload, true), payload).text(), "catalogue serial 8 is older than 9");
    payload = catalogue("10");
    // Serial 10 is newer than 9, but the file says a second signature was seen before, so its
    // absence is enough to refuse.
    EXPECT_EQ(gate.Check(archive(payload, false), payload).text(), "sig2 missing");
    EXPECT_FALSE(gate.Check(archive(payload, true), payload));
    // Two refusals came before the accepted catalogue in this gate, and just the accepted one is
    // written.
    gate.Remember();
    EXPECT_EQ(readFile(dir / "catalogue.trust"), "[catalogue]\nsecond_signature = true\nserial = 10\n");
  }
  writeFile(dir / "repo", "not a zip");
  CatalogueGate gate(mainRepo());
  // Serial 10 equals the remembered one and would pass, so the error comes from the archive that
  // can't be opened.
  EXPECT_TRUE(gate.Check((dir / "repo").string(), catalogue("10")));
}

}  // namespace
}  // namespace pkgman

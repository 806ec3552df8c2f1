// Addresses split the same way on every platform.
#include <gtest/gtest.h>

#include "qvpm/fileman/url_parts.h"

namespace fileman {
namespace {

TEST(SplitUrl, Forms) {
  struct Row {
    const char* url;
    bool secure;
    const char* host;
    std::uint16_t port;
    const char* target;
  };
  const Row rows[] = {
      {"http://[::1]:8080/repo", false, "::1", 8080, "/repo"},
      {"http://[2001:db8::7]/a/b", false, "2001:db8::7", 80, "/a/b"},
      {"HTTPS://mirror.example:8443", true, "mirror.example", 8443, "/"},
      {"http://127.0.0.1:9/x?y=1#frag", false, "127.0.0.1", 9, "/x?y=1"},
      {"http://host", false, "host", 80, "/"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.url);
    UrlParts parts;
    ASSERT_FALSE(SplitUrl(row.url, parts));
    EXPECT_EQ(parts.secure, row.secure);
    EXPECT_EQ(parts.host, row.host);
    EXPECT_EQ(parts.port, row.port);
    EXPECT_EQ(parts.target, row.target);
  }
  // Ports 0 and 65536 lie just outside the valid 1 to 65535. The others lack a host, a closing
  // bracket, a port number or a supported scheme, or carry a user name or a malformed IPv6
  // address.
  for (const char* bad : {"ftp://h/x", "http://", "http://[::1/x", "http://[]:80/", "http://h:0/", "http://h:65536/",
                          "http://h:/", "http://h:8x/", "http://user@h/", "http://[zz::1]/", "//h/x", "h/x"}) {
    UrlParts parts;
    EXPECT_TRUE(SplitUrl(bad, parts)) << bad;
  }
}

// Usable addresses keep their order, and each refused one must be named in the message.
TEST(UsableSources, AQueryOrAFragmentIsRefusedOnTheErrorStream) {
  testing::internal::CaptureStderr();
  const u::StringList usable = UsableSources({"http://a/x", "http://b/?page=1", "http://c/#top", "http://d"});
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(usable, (u::StringList{"http://a/x", "http://d"}));
  EXPECT_NE(err.find("http://b/?page=1"), std::string::npos);
  EXPECT_NE(err.find("http://c/#top"), std::string::npos);
}

}  // namespace
}  // namespace fileman

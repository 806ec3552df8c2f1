/*
 * Checks how the text of a proxy setting is parsed and how failed transfers are put into words.
 * One table runs accepted and refused values through ParseProxySetting and looks at the verdict,
 * the kind and the URL read back; the second test compares whole messages.
 */
#include "qvpm/fileman/http_proxy.h"

#include <gtest/gtest.h>

#include "qvpm/fileman/http_errors.h"

namespace fileman {
namespace {

using Kind = ProxySetting::Kind;

struct Row {
  const char* value;
  bool valid;
  Kind kind;
  const char* url;  // what a named proxy reads back as
};

TEST(ProxySetting, ValuesAndRefusals) {
  const Row rows[] = {
      {"", true, Kind::kDirect, ""},
      {"  \t", true, Kind::kDirect, ""},
      {"system", true, Kind::kSystem, ""},
      {" SYSTEM ", true, Kind::kSystem, ""},
      {"http://proxy.corp:8080", true, Kind::kNamed, "http://proxy.corp:8080"},
      {"HTTP://10.0.0.1:3128/", true, Kind::kNamed, "http://10.0.0.1:3128"},
      {"http://[::1]:3128", true, Kind::kNamed, "http://[::1]:3128"},
      {"http://proxy.corp", false, Kind::kDirect, ""},  // no port
      {"http://proxy.corp:0", false, Kind::kDirect, ""},
      {"http://proxy.corp:65536", false, Kind::kDirect, ""},
      {"http://:8080", false, Kind::kDirect, ""},
      {"http://user:pw@proxy:8080", false, Kind::kDirect, ""},  // credentials are not ours to keep
      {"https://proxy.corp:8080", false, Kind::kDirect, ""},
      {"socks5://proxy.corp:1080", false, Kind::kDirect, ""},
      {"proxy.corp:8080", false, Kind::kDirect, ""},
      {"http://proxy.corp:8080/path", false, Kind::kDirect, ""},
      {"http://[::1:3128", false, Kind::kDirect, ""},
      {"systems", false, Kind::kDirect, ""},
  };
  for (const Row& row : rows) {
    ProxySetting setting;
    // Starting from kSystem shows that the parser writes the kind itself: a refused value must
    // leave kDirect and an empty url, not the earlier setting.
    setting.kind = Kind::kSystem;  // whatever was there before
    EXPECT_EQ(ParseProxySetting(row.value, setting), row.valid) << row.value;
    EXPECT_EQ(setting.kind, row.kind) << row.value;
    EXPECT_EQ(setting.url(), row.url) << row.value;
  }
}

TEST(TransferFailure, WordsStandBesideTheClientsText) {
  // A known reason puts its words first and the client's text in brackets; kOther adds no words,
  // so the client's text stands alone.
  EXPECT_EQ(TransferFailure("https://m/repo", NetReason::kWrongHost, "curl 60"),
            "Get \"https://m/repo\": the server's certificate is for another host name (curl 60)");
  EXPECT_EQ(TransferFailure("https://m/repo", NetReason::kOther, "Timeout was reached"),
            "Get \"https://m/repo\": Timeout was reached");
  EXPECT_EQ(ProxyAuthFailure("http://m/repo", 407),
            "Get \"http://m/repo\": the proxy wants authentication (407 Proxy Authentication Required)");
}

}  // namespace
}  // namespace fileman

#include "tools/qvrepo/json_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
  std::string input;
  std::string expected;  // between the quotes
};

TEST(JsonText, EscapesAndRepairs) {
  const Case cases[] = {
      {"", ""},
      {"plain text 1.2", "plain text 1.2"},
      {"say \"hi\" \\ back", "say \\\"hi\\\" \\\\ back"},
      {"a\nb\r\tc", "a\\nb\\r\\tc"},
      {std::string("nul\0x", 5), "nul\\u0000x"},
      {"\x01\x1f\x7f", "\\u0001\\u001f\\u007f"},
      // Markup characters never appear raw: the text cannot end a <script>
      // element or open a comment where a page embeds it.
      {"</script><!--&", "\\u003c/script\\u003e\\u003c!--\\u0026"},
      {"Редактор", "Редактор"},
      {"\xE2\x82\xAC \xF0\x9F\x98\x80", "\xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"\xE2\x80\xA8|\xE2\x80\xA9", "\\u2028|\\u2029"},
      // Not UTF-8: each byte that starts no valid sequence becomes U+FFFD.
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                                  // overlong "/"
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},                  // a surrogate
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // past U+10FFFF
      {"cut \xD0", "cut \xEF\xBF\xBD"},
      {"\xE2\x82"
       "x",
       "\xEF\xBF\xBD\xEF\xBF\xBD"
       "x"},
  };
  for (const Case& c : cases) {
    std::string out = "[";
    qvrepo::AppendJsonString(out, c.input);
    EXPECT_EQ(out, "[\"" + c.expected + "\"") << c.input;
  }
}

}  // namespace

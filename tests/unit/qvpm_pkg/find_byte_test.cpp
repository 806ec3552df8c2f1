#include "qvpm/uini/find_byte.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Every place of the byte in texts shorter, as long as and longer than the
// 16 bytes taken at once, against the standard search; bytes past the text
// (here a longer buffer's) are never taken.
TEST(FindByte, FindsTheFirstPlaceAsTheStandardSearchDoes) {
  const std::string filler(70, 'a');
  for (const char byte : {'\n', '=', '\xD0'}) {
    for (std::size_t length = 0; length <= filler.size(); ++length) {
      for (std::size_t at = 0; at <= length; ++at) {
        std::string text = filler.substr(0, length);
        if (at < length) {
          text[at] = byte;
          if (at + 3 < length) {
            text[at + 3] = byte;  // a later one must not win
          }
        }
        const std::string buffer = text + std::string(16, byte);
        const std::string_view view(buffer.data(), text.size());
        EXPECT_EQ(uini::FindByte(view, byte), view.find(byte)) << length << " " << at;
      }
    }
  }
}

}  // namespace

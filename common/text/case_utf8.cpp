/*
 * Lower-cases UTF-8 by way of UTF-16, so ill-formed input comes back as U+FFFD.
 */
#include "common/text/case.h"
#include "common/text/utf.h"

namespace text {

std::string LowerCaseUtf8(std::string_view s) { return Utf16ToUtf8(LowerCase(Utf8ToUtf16(s))); }

}  // namespace text

// The first place of a byte in a text, for the parser's two searches on every
// line: a line's end and its "=". Lines are short, so the search is inline and
// takes 16 bytes at a time: a call to the C library's memchr per search cost
// more natively than the search, and the Windows C runtime under wine looks at
// one byte at a time.
#pragma once
#include <bit>
#include <cstddef>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace uini {

inline std::size_t FindByte(std::string_view text, char byte) {
#if defined(__SSE2__)
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const char* at = begin;
  const __m128i wanted = _mm_set1_epi8(byte);
  for (; end - at >= 16; at += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const auto marks = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, wanted)));
    if (marks != 0) {
      return static_cast<std::size_t>(at - begin) + static_cast<std::size_t>(std::countr_zero(marks));
    }
  }
  for (; at < end; ++at) {
    if (*at == byte) {
      return static_cast<std::size_t>(at - begin);
    }
  }
  return std::string_view::npos;
#else
  return text.find(byte);  // a build for processors without SSE2
#endif
}

}  // namespace uini

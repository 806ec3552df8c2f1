// Binary layouts shared with extension libraries (64-bit, little-endian, texts
// zero-terminated UTF-16). They are read and written by libraries built apart.
#pragma once
#include <cstddef>
#include <cstdint>

namespace oncue {

// Macro function of a computed variable: fills `buffer` (capacity in characters);
// 0 means the buffer holds the value.
using TVarFunc = std::int32_t (*)(char16_t* buffer, std::int32_t capacity, std::int32_t reserved);

struct TPluginCallRec {
  std::int32_t StructSize;  // 32
  std::int32_t Padding;
  const char16_t* Params;
  char16_t* Result;
  std::int32_t MaxLen;  // 65535
  std::int32_t ErrorCode;
};

using TRecordFunc = std::int32_t (*)(TPluginCallRec* rec);

using TCallbackFunc = std::intptr_t (*)(std::int32_t request, void* data);

struct TPluginInitRec {
  std::int32_t StructSize;  // 24
  std::int32_t Padding;
  std::uintptr_t HostWnd;
  TCallbackFunc Callback;
};

using TPluginInitFunc = void (*)(TPluginInitRec* rec);

// One 32-byte block read differently per request; see extension.cpp.
struct TCallbackData {
  std::uint8_t bytes[32];
};

#if UINTPTR_MAX == 0xFFFFFFFFFFFFFFFFu
static_assert(sizeof(TPluginCallRec) == 32);
static_assert(offsetof(TPluginCallRec, Params) == 8);
static_assert(offsetof(TPluginCallRec, Result) == 16);
static_assert(offsetof(TPluginCallRec, MaxLen) == 24);
static_assert(offsetof(TPluginCallRec, ErrorCode) == 28);
static_assert(sizeof(TPluginInitRec) == 24);
static_assert(offsetof(TPluginInitRec, HostWnd) == 8);
static_assert(offsetof(TPluginInitRec, Callback) == 16);
#endif

inline constexpr std::int32_t kResultCapacity = 65535;

}  // namespace oncue

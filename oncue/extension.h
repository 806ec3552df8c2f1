// Extension libraries: the LoadLibrary command and the callback through which a
// library registers functions and reaches the script's state.
#pragma once
#include <cstdint>

#include "oncue/engine.h"

namespace oncue {

// Handles one callback request; `data` points at a TCallbackData block.
// Results: see the request table in extension.cpp.
std::intptr_t HandleCallback(TEngine& engine, std::int32_t request, void* data);

}  // namespace oncue

// File names of INI access: special folders and environment variables in paths,
// and the file that holds a section of the host's configuration.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "ravlin/engine/run_context.h"

namespace ravlin {

// "%$PERSONAL%", "%$APPDATA%", "%$LOCAL_APPDATA%" at the start name special
// folders; environment variables are expanded. A result that does not fit a
// path buffer (1023 characters) is refused: nothing.
std::optional<std::u16string> ExpandPath(RunContext& ctx, std::u16string_view text);

// Follows the section's "RedirectSection" key; nothing when the file named
// there does not fit a path buffer.
std::optional<std::u16string> ResolveHostSectionFile(RunContext& ctx, std::u16string_view section);

}  // namespace ravlin

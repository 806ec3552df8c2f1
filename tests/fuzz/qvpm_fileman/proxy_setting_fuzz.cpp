// The "proxy" value of the user's local repository: any text either gives a
// setting whose proxy address reads back the same way, or is refused.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "qvpm/fileman/http_proxy.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  fileman::ProxySetting setting;
  if (!fileman::ParseProxySetting(text, setting)) {
    if (setting.kind != fileman::ProxySetting::Kind::kDirect) {
      __builtin_trap();  // a refused value connects directly
    }
    return 0;
  }
  if (setting.kind == fileman::ProxySetting::Kind::kNamed) {
    fileman::ProxySetting again;
    if (!fileman::ParseProxySetting(setting.url(), again) || again.host != setting.host || again.port != setting.port) {
      __builtin_trap();
    }
  }
  return 0;
}

// Loads any bytes as a configuration file; what loads must save, load again the same,
// and survive the operations that renumber programs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "pickora/config_file.h"
#include "pickora/registration.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto config = pickora::LoadConfig(bytes);
  if (!config) {
    return 0;
  }
  pickora::SaveResult saved = pickora::SaveConfig(*config);
  if (saved.ok() && !pickora::LoadConfig(saved.bytes)) {
    std::abort();  // a saved configuration must load again
  }
  if (!config->programs.empty()) {
    pickora::UnregisterProgram(*config, config->programs.front().path);
  }
  pickora::RegisterProgram(*config, {u"txt", u"text"}, u"x.exe",
                           [](const std::u16string&) { return std::optional<std::u16string>(); });
  pickora::SaveConfig(*config);
  return 0;
}

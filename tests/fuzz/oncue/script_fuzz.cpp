// Any script loads and runs both sections against a system that only records,
// through the same guarded entry the plug-in's thread and unload use; whatever
// it nests, its evaluations stay within the nesting budget.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fake_system.h"
#include "oncue/commands.h"
#include "oncue/engine.h"
#include "oncue/plugin_core.h"
#include "oncue/text_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  oncue::testing::FakeSystem sys;
  sys.env[u"PATH"] = u"C:\\bin";
  sys.files[u"C:\\x.dll64"] = "";
  oncue::TEngine engine(sys);
  oncue::RegisterBuiltins(engine);
  engine.commandTable = {{u"cm_A", 1}};
  const std::u16string text =
      oncue::DecodeText(std::string_view(reinterpret_cast<const char*>(data), size),
                        [](std::string_view b, unsigned) { return std::u16string(b.begin(), b.end()); });
  engine.LoadScriptText(text);
  oncue::RunStartSection(engine);
  oncue::RunFinishSection(engine);
  if (engine.PeakNesting() > oncue::kMaxNesting + 4) std::abort();
  return 0;
}

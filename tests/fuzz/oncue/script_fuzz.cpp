// Any script loads and runs both sections against a system that only records.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fake_system.h"
#include "oncue/commands.h"
#include "oncue/engine.h"
#include "oncue/text_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  oncue::testing::FakeSystem sys;
  sys.env[u"PATH"] = u"C:\\bin";
  sys.files[u"C:\\x.dll64"] = "";
  oncue::TEngine engine(sys);
  oncue::RegisterBuiltins(engine);
  engine.commandTable = {{u"cm_A", 1}};
  const std::u16string text = oncue::DecodeText(std::string_view(reinterpret_cast<const char*>(data), size),
                                                [](std::string_view b, unsigned) {
                                                  return std::u16string(b.begin(), b.end());
                                                });
  engine.LoadScriptText(text);
  engine.RunLines(engine.script.onInit);
  engine.RunLines(engine.script.onFinish);
  return 0;
}

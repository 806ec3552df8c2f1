// Any output of qvpm, read as each kind of run would read it, must not crash or hang
// the window's readers, and the model built from it must filter.
#include <cstddef>
#include <cstdint>
#include <string>

#include "qvpm-gui/filter.h"
#include "qvpm-gui/session.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string output(reinterpret_cast<const char*>(data), size);
  qvgui::Session session;
  session.Refresh();
  session.ShowDetails("ed");
  // The refresh, its two listings and the details, each fed the same output.
  for (int run = 0; run < 4; ++run) {
    if (!session.Next()) {
      break;
    }
    (void)session.Finish(run == 0 ? 0 : 1 - (run % 2), output);
  }
  qvgui::Details details;
  (void)qvgui::ParseDetails(output, output.substr(0, output.size() / 2), details);
  (void)qvgui::FilterRows(session.GetModel(), {}, output.substr(0, 64));
  return 0;
}

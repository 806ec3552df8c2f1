// Loading the script file: numbering, block comments, pragmas and the two sections.
#include "oncue/args.h"
#include "oncue/engine.h"
#include "oncue/text_file.h"

namespace oncue {
namespace {

// Lives for one LoadScriptText call, so another load starts outside comments and in the first
// section again.
struct TLoadState {
  int depth = 0;  // block-comment depth; a stray "#}" makes it negative
  bool finalize = false;
  bool subprocess = false;
};

}  // namespace

std::u16string TEngine::ReadTextFile(const std::u16string& path) {
  const auto bytes = sys.ReadFile(path);
  // An unreadable file gives empty text, which LoadScript turns into no script lines and a false
  // result.
  if (!bytes) return {};
  return DecodeText(*bytes, [this](std::string_view b, unsigned cp) { return sys.DecodeAnsi(b, cp); });
}

void TEngine::Language(const std::u16string& section) {
  messages.Language(paths.LangFile, section,
                    [this](const std::u16string& f, const std::u16string& s, const std::u16string& k,
                           const std::u16string& d) { return sys.IniRead(f, s, k, d); });
}

bool TEngine::LoadScript(const std::u16string& path) { return LoadScriptText(ReadTextFile(path)); }

bool TEngine::LoadScriptText(const std::u16string& text) {
  TLoadState state;
  std::int32_t number = 0;
  size_t start = 0;
  while (start <= text.size()) {
    size_t lf = text.find(u'\n', start);
    if (lf == std::u16string::npos) lf = text.size();
    size_t end = lf;
    if (lf < text.size() && end > start && text[end - 1] == u'\r') --end;
    ++number;
    const std::u16string line = TrimControl(std::u16string_view(text).substr(start, end - start));
    start = lf + 1;
    if (line.empty()) continue;
    if (line[0] == u'#') {
      if (line.size() > 1 && line[1] == u'{') ++state.depth;
      if (line.size() > 1 && line[1] == u'}') --state.depth;
      continue;
    }
    if (state.depth != 0) continue;
    if (StartsWithNoCase(line, u"Pragma")) {
      size_t i = 6;
      while (i < line.size() && line[i] == u' ') ++i;
      const std::u16string name = line.substr(i);
      if (EqualNoCase(name, u"OncueFinalizeSection"))
        state.finalize = true;
      else if (EqualNoCase(name, u"OncueAllowWriteEnv"))
        allowWriteEnv = true;
      else if (EqualNoCase(name, u"OncueBlockUnload"))
        sys.PinModule();
      else if (EqualNoCase(name, u"OncueLoadInSubprocess"))
        state.subprocess = true;
      // The pragma's own name is the section of the translation file it selects.
      else if (EqualNoCase(name, u"OncueLanguage"))
        Language(name);
      continue;
    }
    (state.finalize ? script.onFinish : script.onInit).push_back(TScriptLine{number, line});
  }
  return state.subprocess;
}

}  // namespace oncue

/*
 * Holds the numbered message texts and turns them into error boxes. The texts start as the
 * built-in English ones and can be replaced from a translation file. A numbered report is filled
 * with its arguments first, then gets a header with the current script line and goes to the box
 * function. Without a box function, reports are dropped silently.
 */
#include "oncue/messages.h"

#include "oncue/number_text.h"

namespace oncue {
namespace {

// The position is the message code and also the key in the translation file, so entries must not
// be moved. Texts 1 and 2 serve as caption and header of the boxes. The list must fill the array:
// a missing entry would be a null pointer, which the constructor cannot turn into a string.
constexpr const char16_t* kDefaultTexts[kMessageCount] = {
    u"",
    u"Oncue plugin error",
    u"Error in command at line [%d]:",
    u"Error converting to integer:",
    u"Unsupported parameter: %s",
    u"Missing closing quote for string: %s",
    u"Unexpected quote %s in string: %s",
    u"Error retrieving command value: %s",
    u"Error executing command.",
    u"Can't find the command: %s",
    u"Name of variable must be set.",
    u"Filename, section or key is empty!",
    u"Error writing ini information.",
    u"Filename or section is empty!",
    u"Error deleting ini information.",
    u"Can't load library: %s",
    u"Library has not such function: %s",
    u"Can't redefine constant: %s",
    u"This function can't be used here: %s",
    u"\"If\" found but \"Then\" missed.",
    u"\"%s\" keyword has not opening \"If\"",
    u"Unknown command: %s",
    u"Can't find the file: %s",
    u"Invalid variable name: %s",
    u"Incorrect brackets in expression: %s",
    u"Incorrect quotes in expression: %s",
    u"Incorrect syntax in expression: %s",
    u"Registry key name is empty!",
    u"Unsupported registry key type.",
    u"Incorrect registry key.",
    u"Unknown error in plugin function: %s",
    u"Filename is empty.",
    u"One or more mandatory parameters are empty.",
    u"Incorrect registry value type.",
    u"Incorrect hex value.",
    u"Bad variable in expression: %s",
    u"Undefined variable: %s",
    u"Left value conversion error: %s",
    u"Right value conversion error: %s",
    u"Left value is not boolean: %s",
    u"Right value is not boolean: %s",
    u"Division by zero in operation: %s",
};

}  // namespace

std::u16string FormatMessageText(std::u16string text, const std::vector<TMessageArg>& args) {
  // Text inserted by an argument is never searched again for placeholders.
  std::vector<bool> inserted(text.size(), false);
  // With the arguments "%s" and "a", "quote %s in %s" becomes "quote %s in a": the first inserted
  // text is marked, so the second search passes over it.
  for (const TMessageArg& arg : args) {
    const bool isInt = std::holds_alternative<std::int64_t>(arg);
    const char16_t* placeholder = isInt ? u"%d" : u"%s";
    size_t at = text.find(placeholder);
    while (at != std::u16string::npos && (inserted[at] || inserted[at + 1])) at = text.find(placeholder, at + 1);
    // Goes on instead of stopping, because a later argument of the other kind may still have its
    // placeholder.
    if (at == std::u16string::npos) continue;
    std::u16string value = isInt ? IntToText(std::get<std::int64_t>(arg)) : std::get<std::u16string>(arg);
    text.replace(at, 2, value);
    // The marks must change together with the text, or they would point at the wrong characters
    // for the next argument.
    inserted.erase(inserted.begin() + at, inserted.begin() + at + 2);
    inserted.insert(inserted.begin() + at, value.size(), true);
  }
  return text;
}

TMessages::TMessages() {
  for (int i = 0; i < kMessageCount; ++i) texts_[i] = kDefaultTexts[i];
}

// A code outside the table gives an empty text instead of reading past the array. A returned table
// entry changes when Language loads new texts.
const std::u16string& TMessages::Text(int code) const {
  static const std::u16string kEmpty;
  return code >= 0 && code < kMessageCount ? texts_[code] : kEmpty;
}

void TMessages::ReportText(const std::u16string& message) const {
  // The header is formatted on its own, so a "%d" in the message is not mistaken for the line
  // number.
  const std::u16string header = FormatMessageText(texts_[2] + u"\r\r", {std::int64_t{lineNumber_}});
  if (showBox_) showBox_(owner_, header + message, texts_[1]);
}

void TMessages::ReportError(int code, const std::vector<TMessageArg>& args) const {
  ReportText(FormatMessageText(Text(code), args));
}

void TMessages::Language(const std::u16string& langFile, const std::u16string& section, const TIniLookup& read) {
  if (!read) return;
  for (int code = 0; code < kMessageCount; ++code) {
    // The current text is the default, so a missing key keeps it. After a second call, gaps are
    // filled by the first translation, not by the built-in text.
    texts_[code] = read(langFile, section, IntToText(code), texts_[code]);
  }
}

}  // namespace oncue

// Registration of a program for file types, as the package manager asks for it with
// "/add keys path" and "/del path".
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pickora/config.h"

namespace pickora {

// The description of a program file (its version resource), if it has one.
using DescribeFile = std::function<std::optional<std::u16string>(const std::u16string& path)>;

// The comma-separated key list; an empty key between two commas stays in the list.
// Nothing when the list begins with a comma (such a list is refused as a whole).
std::optional<std::vector<std::u16string>> SplitKeys(std::u16string_view keys);

// Adds the program (found by path, or appended with its description as name) to each
// type (found or added by its lower-cased key; "text" means "(text file)"). The first
// program of a type becomes its default; a second one leaves the type without default,
// so that its files open the menu.
void RegisterProgram(ChooserConfig& config, const std::vector<std::u16string>& keys, const std::u16string& path,
                     const DescribeFile& describe);

// Removes the program found by path (case-insensitively) together with the types it
// alone served; the others are renumbered. False when no program has that path.
bool UnregisterProgram(ChooserConfig& config, const std::u16string& path);

}  // namespace pickora

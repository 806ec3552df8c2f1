// Which rows the list shows: those of the chosen group (all, installed, with an update,
// one category) whose id, name or description holds every word of the filter text,
// without regard to case.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "qvpm-gui/model.h"

namespace qvgui {

enum class Group { all, installed, updates, category };

struct View {
  Group group = Group::all;
  std::string category;  // the category id for Group::category
};

// The filter's words in small letters; blanks, tabs and line breaks separate them.
std::vector<std::string> FilterWords(std::string_view query);

bool RowMatches(const PackageRow& row, const View& view, const std::vector<std::string>& words);

// Indexes into model.Rows(), in the model's order.
std::vector<int> FilterRows(const Model& model, const View& view, std::string_view query);

}  // namespace qvgui

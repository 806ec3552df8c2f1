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
  bool operator==(const View&) const = default;
};

// The filter's words in small letters; blanks, tabs and line breaks separate them.
std::vector<std::string> FilterWords(std::string_view query);

bool RowMatches(const PackageRow& row, const View& view, const std::vector<std::string>& words);

// Indexes into model.Rows(), in the model's order.
std::vector<int> FilterRows(const Model& model, const View& view, std::string_view query);

// Whether every row that holds the words `after` also holds the words `before`: each
// word before lies inside a word after ("to" inside "tool"), so a query that only grows
// can look at the rows it showed last instead of the whole model.
bool Narrows(const std::vector<std::string>& before, const std::vector<std::string>& after);

// FilterRows that remembers its last answer: a query that narrows the last one, in the
// same view, walks only the rows shown last. Forget() when the model is rebuilt, since
// the indexes then name other rows.
class RowFilter {
 public:
  const std::vector<int>& Apply(const Model& model, const View& view, std::string_view query);
  void Forget() { known_ = false; }

 private:
  bool known_ = false;
  View view_;
  std::vector<std::string> words_;
  std::vector<int> shown_;
};

}  // namespace qvgui

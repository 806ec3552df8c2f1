/*
 * Picks the model rows to show by group and by the words of the query. The query is lowered and
 * split once, then each row is tested for its group first and its words second. RowFilter keeps
 * the last words, view and indexes, and reuses them when the new query can only remove rows.
 */
#include "qvpm-gui/filter.h"

#include <utility>

#include "common/text/case.h"

namespace qvgui {
namespace {

bool isSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool inGroup(const PackageRow& row, const View& view) {
  switch (view.group) {
    case Group::all: return true;
    // A package with an update waiting counts as installed too.
    case Group::installed: return row.state != PackageState::notInstalled;
    case Group::updates: return row.state == PackageState::updateAvailable;
    case Group::category: return row.category == view.category;
  }
  return false;
}

}  // namespace

std::vector<std::string> FilterWords(std::string_view query) {
  const std::string lowered = text::LowerCaseUtf8(query);
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < lowered.size()) {
    while (i < lowered.size() && isSeparator(lowered[i])) {
      ++i;
    }
    const std::size_t begin = i;
    while (i < lowered.size() && !isSeparator(lowered[i])) {
      ++i;
    }
    // Leading, trailing and repeated separators give no empty words: " a  b " yields "a" and "b".
    if (i > begin) {
      words.push_back(lowered.substr(begin, i - begin));
    }
  }
  return words;
}

bool RowMatches(const PackageRow& row, const View& view, const std::vector<std::string>& words) {
  if (!inGroup(row, view)) {
    return false;
  }
  for (const std::string& word : words) {
    // A plain byte search, so the haystack must already be in small letters like the words.
    // Without words each row of the group matches.
    if (row.haystack.find(word) == std::string::npos) {
      return false;
    }
  }
  return true;
}

namespace {

std::vector<int> matchingRows(const Model& model, const View& view, const std::vector<std::string>& words) {
  std::vector<int> shown;
  const std::vector<PackageRow>& rows = model.Rows();
  shown.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (RowMatches(rows[i], view, words)) {
      shown.push_back(static_cast<int>(i));
    }
  }
  return shown;
}

}  // namespace

std::vector<int> FilterRows(const Model& model, const View& view, std::string_view query) {
  return matchingRows(model, view, FilterWords(query));
}

// {"to"} narrows to {"tool", "x"}, but {"tool"} does not narrow to {"to"}. An empty `before`
// narrows to anything.
bool Narrows(const std::vector<std::string>& before, const std::vector<std::string>& after) {
  for (const std::string& word : before) {
    bool inside = false;
    for (const std::string& longer : after) {
      inside = inside || longer.find(word) != std::string::npos;
    }
    if (!inside) {
      return false;
    }
  }
  return true;
}

// The result refers to the filter's own vector, which the next call changes.
const std::vector<int>& RowFilter::Apply(const Model& model, const View& view, std::string_view query) {
  std::vector<std::string> words = FilterWords(query);
  const std::vector<PackageRow>& rows = model.Rows();
  // The view must be equal as well: another group may hold rows that are not in shown_.
  if (known_ && view == view_ && Narrows(words_, words)) {
    // Kept in place: the rows that still match keep their order.
    std::erase_if(shown_, [&](int i) { return !RowMatches(rows[static_cast<std::size_t>(i)], view, words); });
  } else {
    shown_ = matchingRows(model, view, words);
  }
  known_ = true;
  view_ = view;
  words_ = std::move(words);
  return shown_;
}

}  // namespace qvgui

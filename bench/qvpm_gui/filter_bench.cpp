// The filter on a catalogue of 20,000 packages, a keystroke at a time, against the
// baseline of walking the same rows without a word to look for (the least any filter
// costs). Also the reading of a 20,000-line listing into the model, against splitting
// the same text into lines.
#include <benchmark/benchmark.h>

#include <string>

#include "qvpm-gui/filter.h"
#include "qvpm-gui/listing_parse.h"
#include "qvpm-gui/model.h"

namespace {

constexpr int kPackages = 20000;

std::string listingText() {
  std::string text;
  for (int i = 0; i < kPackages; ++i) {
    const std::string n = std::to_string(i);
    text += "pkg" + n + " | Пакет номер " + n + " 1." + n + " [" + std::to_string(i % 50) + ".5 МБ] " +
            (i % 7 == 0 ? "Текстовый редактор с подсветкой " : "Утилита для файлов ") + n + " (2026-01-0" +
            std::to_string(i % 9 + 1) + ")\n";
  }
  return text;
}

const qvgui::Model& model() {
  static const qvgui::Model built = [] {
    qvgui::Model m;
    m.Build(qvgui::ParseListing(listingText()), {}, nullptr);
    return m;
  }();
  return built;
}

void BM_Baseline_NoWords(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(qvgui::FilterRows(model(), {}, ""));
  }
}

// The words typed so far: "р", "ре", ... "редактор 7".
std::vector<std::string> typedPrefixes() {
  const std::u32string letters = U"редактор 7";
  std::string prefix;
  std::vector<std::string> prefixes;
  for (char32_t c : letters) {
    prefix += c < 0x80 ? std::string(1, static_cast<char>(c))
                       : std::string{static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
    prefixes.push_back(prefix);
  }
  return prefixes;
}

void BM_Filter_Keystroke(benchmark::State& state) {
  const std::vector<std::string> prefixes = typedPrefixes();
  std::size_t keystroke = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(qvgui::FilterRows(model(), {}, prefixes[keystroke++ % prefixes.size()]));
  }
}

// The same keys through the filter the window uses: each narrows the last but the
// first of a round, which walks the whole model again.
void BM_RowFilter_Keystroke(benchmark::State& state) {
  const std::vector<std::string> prefixes = typedPrefixes();
  std::size_t keystroke = 0;
  qvgui::RowFilter filter;
  for (auto _ : state) {
    benchmark::DoNotOptimize(filter.Apply(model(), {}, prefixes[keystroke++ % prefixes.size()]).data());
  }
}

void BM_Baseline_SplitLines(benchmark::State& state) {
  const std::string text = listingText();
  for (auto _ : state) {
    benchmark::DoNotOptimize(qvgui::SplitLines(text));
  }
}

void BM_ListingToModel(benchmark::State& state) {
  const std::string text = listingText();
  for (auto _ : state) {
    qvgui::Model m;
    m.Build(qvgui::ParseListing(text), {}, nullptr);
    benchmark::DoNotOptimize(m.Rows().data());
  }
}

}  // namespace

BENCHMARK(BM_Baseline_NoWords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Filter_Keystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RowFilter_Keystroke)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_SplitLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListingToModel)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

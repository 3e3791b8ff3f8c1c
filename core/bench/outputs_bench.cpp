// The parts list on the large generated board (bench_boards.h kLarge): its lines, groups and device
// rows as the dialog recomputes them after every edit, and the XLSX workbook's bytes.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench_boards.h"
#include "catalog/catalog.h"
#include "outputs/spec_export.h"

namespace tarvel::bench {
namespace {

const Document& largeBoard() {
  static const std::shared_ptr<const Document> board = boardDocument(kLarge);
  return *board;
}

void BM_SpecLinesGroupsAndDeviceRows(benchmark::State& state) {
  const Document& d = largeBoard();
  const Catalog& catalog = builtinCatalog();
  const i18n::Messages& messages = benchMessages();
  std::size_t rows = 0;
  for (auto _ : state) {
    outputs::SpecView view = outputs::buildSpecView(d, catalog, messages);
    rows = 0;
    for (const auto& t : view.devices) rows += t.rows.size();
    benchmark::DoNotOptimize(view);
  }
  state.counters["deviceRows"] = static_cast<double>(rows);
}
BENCHMARK(BM_SpecLinesGroupsAndDeviceRows)->Unit(benchmark::kMillisecond);

// The parts of the whole: priced lines with their groups, and the label connections the device rows
// start from.
void BM_SpecLinesAndGroups(benchmark::State& state) {
  const Document& d = largeBoard();
  const i18n::Messages& messages = benchMessages();
  for (auto _ : state) {
    std::vector<outputs::SpecLine> lines = outputs::specLines(d);
    outputs::priceSpecLines(lines, d, builtinCatalog());
    auto groups = outputs::specGroups(lines, messages);
    benchmark::DoNotOptimize(groups);
  }
}
BENCHMARK(BM_SpecLinesAndGroups)->Unit(benchmark::kMillisecond);

void BM_LabelTopology(benchmark::State& state) {
  const Document& d = largeBoard();
  for (auto _ : state) {
    outputs::LabelTopology topology = outputs::labelTopology(d);
    benchmark::DoNotOptimize(topology);
  }
}
BENCHMARK(BM_LabelTopology)->Unit(benchmark::kMillisecond);

void BM_SpecWorkbookBytes(benchmark::State& state) {
  const i18n::Messages& messages = benchMessages();
  const outputs::SpecView view = outputs::buildSpecView(largeBoard(), builtinCatalog(), messages);
  const auto columns = outputs::defaultDeviceColumns();
  std::size_t size = 0;
  for (auto _ : state) {
    const std::string bytes = outputs::specWorkbook(view, columns, messages);
    size = bytes.size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_SpecWorkbookBytes)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvel::bench

BENCHMARK_MAIN();

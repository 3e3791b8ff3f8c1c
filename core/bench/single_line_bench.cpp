// Single-line diagram benchmarks on the large generated board (bench_boards.h kLarge): the graph,
// the layout, and the whole drawing as the dialog asks for it (graph, layout, texts and SVG text).
// The dialog's budget for the three together: under 5 ms (a figure to read, never asserted).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench_boards.h"
#include "catalog/catalog.h"
#include "i18n/messages.h"
#include "outputs/single_line_export.h"
#include "outputs/single_line_svg.h"

namespace {

using tarvel::Document;
namespace outputs = tarvel::outputs;

const Document& sldLargeBoard() {
  static const std::shared_ptr<const Document> doc = tarvel::bench::boardDocument(tarvel::bench::kLarge);
  return *doc;
}

const outputs::CatalogLookup& sldCatalog() {
  static const outputs::CatalogLookup lookup = [](std::string_view slug) {
    return tarvel::builtinCatalog().find(slug);
  };
  return lookup;
}

void BM_SingleLineGraph(benchmark::State& state) {
  const Document& d = sldLargeBoard();
  for (auto _ : state) benchmark::DoNotOptimize(outputs::singleLineGraph(d));
  const auto graph = outputs::singleLineGraph(d);
  state.counters["nodes"] = static_cast<double>(graph.nodes.size());
  state.counters["edges"] = static_cast<double>(graph.edges.size());
}
BENCHMARK(BM_SingleLineGraph)->Unit(benchmark::kMicrosecond);

void BM_SingleLineLayout(benchmark::State& state) {
  const auto graph = outputs::singleLineGraph(sldLargeBoard());
  for (auto _ : state) benchmark::DoNotOptimize(outputs::singleLineLayout(graph));
}
BENCHMARK(BM_SingleLineLayout)->Unit(benchmark::kMicrosecond);

// What the dialog's call does: graph, layout, texts and the SVG text.
void BM_SingleLineDiagramSvg(benchmark::State& state) {
  const Document& d = sldLargeBoard();
  tarvel::bench::benchMessages();
  sldCatalog();
  for (auto _ : state) benchmark::DoNotOptimize(outputs::singleLineDiagramSvg(d, tarvel::bench::benchMessages(), sldCatalog()));
  state.counters["bytes"] = static_cast<double>(outputs::singleLineDiagramSvg(d, tarvel::bench::benchMessages(), sldCatalog()).size());
}
BENCHMARK(BM_SingleLineDiagramSvg)->Unit(benchmark::kMicrosecond);

void BM_SingleLineExportSvg(benchmark::State& state) {
  const Document& d = sldLargeBoard();
  for (auto _ : state) benchmark::DoNotOptimize(outputs::singleLineExportSvg(d, tarvel::bench::benchMessages(), sldCatalog()));
}
BENCHMARK(BM_SingleLineExportSvg)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// Editing commands on the large generated board (bench_boards.h kLarge): deleting a selection of
// every device, wire and line in one step, and saving a variant beside eleven others. Each
// iteration builds, validates and applies, as executing from the editor does. Also the right-click
// menus of a wire, a rail and empty space, with every dry run their entries need.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench_boards.h"
#include "editing/clipboard.h"
#include "editing/command_table.h"
#include "editing/command_texts.h"
#include "editing/context_menu.h"
#include "editing/project_commands.h"

namespace tarvel::bench {
namespace {

const Document& largeBoard() {
  static const std::shared_ptr<const Document> board = boardDocument(kLarge);
  return *board;
}

void BM_RemoveSelectionOfEverything(benchmark::State& state) {
  const Document& d = largeBoard();
  std::vector<editing::SelectionItem> items;
  for (const auto& rail : d.panel.rails) {
    for (const auto& device : rail.devices) items.push_back({device.id, "device"});
  }
  for (const auto& w : d.wires) items.push_back({w.id, "wire"});
  for (const auto& l : d.lines) items.push_back({l.id, "line"});
  const editing::CommandTexts texts;
  for (auto _ : state) {
    const editing::CommandPtr command = editing::removeSelection(texts, d, items);
    const bool ok = command && command->validate(d).ok;
    Document next = command->apply(d);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(next);
  }
  state.counters["items"] = static_cast<double>(items.size());
}
BENCHMARK(BM_RemoveSelectionOfEverything)->Unit(benchmark::kMillisecond);

void BM_SaveVariantBesideEleven(benchmark::State& state) {
  Document d = largeBoard();
  const editing::CommandTexts texts;
  for (int i = 0; i < 11; ++i) {
    d = editing::SaveVariant(texts, "Variant " + std::to_string(i), "2026-12-16T05:30:00Z").apply(d);
  }
  for (auto _ : state) {
    const editing::SaveVariant save(texts, "Twelfth", "2026-12-16T06:00:00Z");
    const bool ok = save.validate(d).ok;
    Document next = save.apply(d);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(next);
  }
}
BENCHMARK(BM_SaveVariantBesideEleven)->Unit(benchmark::kMillisecond);

void BM_ContextMenuWithItsDryRuns(benchmark::State& state) {
  const Document& d = largeBoard();
  editing::CommandContext context;
  context.findItem = editing::builtinCatalogLookup();
  editing::MenuOptions options;
  options.selection = {{d.wires.front().id, "wire"}};
  const std::vector<std::optional<editing::SelectionItem>> targets = {
      editing::SelectionItem{d.wires.front().id, "wire"}, editing::SelectionItem{d.panel.rails.front().id, "rail"},
      std::nullopt};
  std::size_t i = 0;
  for (auto _ : state) {
    const editing::Menu menu = editing::contextMenu(d, targets[i++ % targets.size()], options, context);
    benchmark::DoNotOptimize(menu);
  }
}
BENCHMARK(BM_ContextMenuWithItsDryRuns)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvel::bench

BENCHMARK_MAIN();

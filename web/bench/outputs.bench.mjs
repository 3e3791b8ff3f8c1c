// The parts list, the single-line diagram and the inspector in WebAssembly under Node, on the
// boards of core/bench: milliseconds for the parts list's model (lines, groups, device rows), its
// XLSX bytes, the diagram (graph, layout, SVG), a price edit with the model built again (what a
// typed price costs before the dialog repaints), and a device's inspector model. Goals on the
// large board: model < 3 ms, XLSX < 5 ms, diagram < 5 ms, inspector < 2 ms (native figures).

import { boardSizes, makeBoard } from './boards.mjs';
import { loadBenchCore } from './wasm_core.mjs';

const core = await loadBenchCore({ english: true });

function median(samples) {
  const sorted = [...samples].sort((a, b) => a - b);
  return sorted[sorted.length >> 1];
}

function timed(runs, work) {
  const samples = [];
  for (let i = 0; i < runs; i++) {
    const t0 = performance.now();
    work(i);
    samples.push(performance.now() - t0);
  }
  return median(samples);
}

function measure(name, size, report) {
  const documentJson = JSON.stringify(makeBoard(size));
  const document = JSON.parse(documentJson);
  const request = JSON.stringify({ document });
  const model = JSON.parse(core.specModel(request));
  if (model.error) throw new Error(`${name}: ${model.error}`);
  const modelMs = timed(20, () => JSON.parse(core.specModel(request)));
  const xlsxMs = timed(20, () => core.specExport(JSON.stringify({ document, format: 'xlsx' })));
  const diagramMs = timed(20, () => JSON.parse(core.singleLineDiagram(documentJson)));

  // A typed price: the command, the document handed over again, the model rebuilt.
  const session = new core.Session();
  session.load(documentJson, 'en');
  const key = model.lines[0]?.key;
  const priceMs = timed(20, (i) => {
    session.apply('SetSpecPrice', JSON.stringify({ key, price: 100 + i }));
    JSON.parse(session.specModel('{}'));
  });
  // The dialog asks the session, whose document is already read.
  const sessionModelMs = timed(20, () => JSON.parse(session.specModel('{}')));
  const sessionDiagramMs = timed(20, () => JSON.parse(session.singleLineDiagram()));
  const device = document.panel?.rails?.[0]?.devices?.[0]?.id ?? document.rails?.[0]?.devices?.[0]?.id;
  const inspectorMs = device ? timed(20, () => JSON.parse(session.inspector(JSON.stringify([{ id: device, kind: 'device' }]), '[]'))) : NaN;
  session.delete();
  if (!report) return;
  console.log(
    `${name.padEnd(6)} parts list ${modelMs.toFixed(2)} ms from JSON, ${sessionModelMs.toFixed(2)} ms from the session ` +
      `(${model.lines.length} lines) | XLSX ${xlsxMs.toFixed(2)} ms | diagram ${diagramMs.toFixed(2)} ms from JSON, ` +
      `${sessionDiagramMs.toFixed(2)} ms from the session | price edit → model ${priceMs.toFixed(2)} ms | inspector ${inspectorMs.toFixed(2)} ms`,
  );
}

for (const report of [false, true]) {
  for (const [name, size] of Object.entries(boardSizes)) measure(name, size, report);
}

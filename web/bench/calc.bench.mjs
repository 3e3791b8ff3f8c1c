// The design calculation in WebAssembly under Node: milliseconds for the calculation table of the
// current document (the board switched on, every circuit worked out, the model written as JSON)
// and for the design check with its findings, on the same three boards as
// core/bench/engine_bench.cpp. The goal on the large board (60 lines): the table under 15 ms, the
// check well within the editor's 250 ms pause.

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
    work();
    samples.push(performance.now() - t0);
  }
  return median(samples);
}

function measure(name, size, report) {
  const session = new core.Session();
  const loaded = JSON.parse(session.load(JSON.stringify(makeBoard(size)), 'en'));
  if (!loaded.ok) throw new Error(`${name}: ${loaded.error}`);
  let rows = 0;
  const calcMs = timed(20, () => {
    const table = JSON.parse(session.designCalculations());
    if (!table.ok) throw new Error(`${name}: ${table.error}`);
    rows = table.rows.length;
  });
  const checkMs = timed(10, () => JSON.parse(session.designCheck()));
  session.delete();
  if (!report) return;
  console.log(
    `${name.padEnd(6)} calculation table ${calcMs.toFixed(2)} ms (${rows} circuits) | design check ${checkMs.toFixed(1)} ms`,
  );
}

// A first pass warms the JavaScript side up; the second is reported.
for (const report of [false, true]) {
  for (const [name, size] of Object.entries(boardSizes)) measure(name, size, report);
}

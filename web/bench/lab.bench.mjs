// The energy lab in WebAssembly under Node: a week on the flat and large engine boards with a
// two-hour outage every 8 hours, in wall time, with the ticks actually computed against the
// 6,048,000 of ticking through it. The goal: under 5 s on the large board.

import { boardSizes, makeBoard } from './boards.mjs';
import { loadBenchCore } from './wasm_core.mjs';

const core = await loadBenchCore({ english: false });

for (const name of ['flat', 'large']) {
  const doc = makeBoard(boardSizes[name]);
  const cfg = {
    durationS: 604800,
    appliancesOn: doc.appliances.map((a) => a.id),
    outage: { gridId: 'grid', firstAtS: 28800, offS: 7200, onS: 21600 },
    scenarioId: null,
    seed: 1,
  };
  const t0 = performance.now();
  const answer = JSON.parse(core.labRun(JSON.stringify({ doc, cfg }), null));
  const ms = performance.now() - t0;
  if (answer.error) throw new Error(answer.error);
  console.log(
    `${name.padEnd(6)} week with outages ${ms.toFixed(0)} ms | ${answer.report.ticks} ticks computed of 6048000 | ` +
      `${answer.report.samples.length} samples, ${answer.report.events.length} events | ${answer.summary.kwh.toFixed(1)} kWh`,
  );
}

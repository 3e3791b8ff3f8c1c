// The live engine in WebAssembly under Node: milliseconds per 50 ms timer step at speed 600 (300
// ticks and one snapshot written and parsed) and microseconds per tick, on the same three boards
// as core/bench/engine_bench.cpp. The goal: a quarter of the step, 12.5 ms (40 µs per tick), on
// the large board.

import { boardSizes, makeBoard } from './boards.mjs';
import { loadBenchCore } from './wasm_core.mjs';

const core = await loadBenchCore({ english: false });

function answers(text) {
  const list = JSON.parse(text);
  for (const a of list) if (a.type === 'error') throw new Error(a.message);
  return list;
}

const boards = Object.entries(boardSizes);

function median(samples) {
  const sorted = [...samples].sort((a, b) => a - b);
  return sorted[sorted.length >> 1];
}

function measure(name, size, report) {
  const engine = new core.Engine();
  const doc = makeBoard(size);
  let t0 = performance.now();
  answers(engine.handle(JSON.stringify({ type: 'load', doc, options: {} })));
  const loadMs = performance.now() - t0;

  // The 50 ms timer step at speed 600: 300 ticks, then the snapshot written, passed out and parsed.
  engine.handle(JSON.stringify({ type: 'play', speed: 600 }));
  for (let i = 0; i < 10; i++) answers(engine.timerStep(0.05));
  const steps = [];
  let bytes = 0;
  for (let i = 0; i < 60; i++) {
    t0 = performance.now();
    const text = engine.timerStep(0.05);
    const list = answers(text);
    steps.push(performance.now() - t0);
    bytes = text.length;
    if (list.length !== 1 || list[0].type !== 'snapshot') throw new Error('expected one snapshot per step');
  }

  // A command while paused: one tick and its snapshot.
  engine.handle(JSON.stringify({ type: 'pause' }));
  const singles = [];
  for (let i = 0; i < 100; i++) {
    t0 = performance.now();
    answers(engine.handle(JSON.stringify({ type: 'dispatch', command: { type: 'device.toggle', target: `qf${(i % size.lines) + 1}` } })));
    singles.push(performance.now() - t0);
  }
  engine.dispose();
  engine.delete();
  if (!report) return;
  const step = median(steps);
  console.log(
    `${name.padEnd(6)} step at 600× ${step.toFixed(2)} ms (best ${Math.min(...steps).toFixed(2)}) = ` +
      `${((step / 300) * 1000).toFixed(1)} µs/tick with its snapshot | switching tick + snapshot ` +
      `${median(singles).toFixed(2)} ms | load ${loadMs.toFixed(1)} ms | snapshot ${(bytes / 1024).toFixed(0)} KiB`,
  );
}

// A first pass warms the JavaScript side up; the second is reported.
for (const report of [false, true]) {
  for (const [name, size] of boards) measure(name, size, report);
}

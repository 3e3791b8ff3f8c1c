// The live engine in WebAssembly under Node: milliseconds per 50 ms timer step at speed 600 (300
// ticks and one snapshot written and parsed) and microseconds per tick, on the same three boards
// as core/bench/engine_bench.cpp. The goal: a quarter of the step, 12.5 ms (40 µs per tick), on
// the large board.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

import { boardSizes, makeBoard } from './boards.mjs';

const buildDir = new URL('../../build-wasm/web/', import.meta.url);
// The module of this emscripten expects CommonJS globals when it runs under Node.
globalThis.__dirname = fileURLToPath(buildDir);
globalThis.require = createRequire(import.meta.url);
const { default: createTarvelCore } = await import(new URL('tarvel-core.js', buildDir).href);
const core = await createTarvelCore({ wasmBinary: readFileSync(fileURLToPath(new URL('tarvel-core.wasm', buildDir))) });

function answers(text) {
  const list = JSON.parse(text);
  for (const a of list) if (a.type === 'error') throw new Error(a.message);
  return list;
}

for (const [name, size] of Object.entries(boardSizes)) {
  const engine = new core.Engine();
  const doc = makeBoard(size);
  let t0 = performance.now();
  answers(engine.handle(JSON.stringify({ type: 'load', doc, options: {} })));
  const loadMs = performance.now() - t0;

  engine.handle(JSON.stringify({ type: 'play', speed: 600 }));
  for (let i = 0; i < 5; i++) answers(engine.timerStep(0.05)); // warm up
  const steps = name === 'large' ? 40 : 80;
  let stepMs = 0;
  let snapshotBytes = 0;
  for (let i = 0; i < steps; i++) {
    t0 = performance.now();
    const text = engine.timerStep(0.05);
    const list = answers(text);
    stepMs += performance.now() - t0;
    snapshotBytes = text.length;
    if (list.length !== 1 || list[0].type !== 'snapshot') throw new Error('expected one snapshot per step');
  }
  stepMs /= steps;

  // The ticks alone: a step's cost less what one snapshot costs on its own (dispatch while paused
  // runs one tick and writes one snapshot).
  engine.handle(JSON.stringify({ type: 'pause' }));
  const singles = 200;
  t0 = performance.now();
  for (let i = 0; i < singles; i++) {
    answers(engine.handle(JSON.stringify({ type: 'dispatch', command: { type: 'solar.clouds', target: 'none', value: 0 } })));
  }
  const singleMs = (performance.now() - t0) / singles;
  const perTickUs = ((stepMs - singleMs) / 299) * 1000;

  console.log(
    `${name.padEnd(6)} load ${loadMs.toFixed(2)} ms | step at 600× (300 ticks + snapshot) ${stepMs.toFixed(2)} ms ` +
      `= ${((stepMs / 300) * 1000).toFixed(1)} µs/tick all in | one tick + snapshot ${singleMs.toFixed(3)} ms | ` +
      `ticks alone ≈ ${perTickUs.toFixed(1)} µs/tick | snapshot ${(snapshotBytes / 1024).toFixed(0)} KiB`,
  );
  engine.dispose();
  engine.delete();
}

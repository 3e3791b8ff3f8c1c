// The live engine in WebAssembly under Node: milliseconds per 50 ms timer step at speed 600 (300
// ticks and one snapshot written and parsed) and microseconds per tick, on the same three boards
// as core/bench/engine_bench.cpp. The goal: a quarter of the step, 12.5 ms (40 µs per tick), on
// the large board.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const buildDir = new URL('../../build-wasm/web/', import.meta.url);
// The module of this emscripten expects CommonJS globals when it runs under Node.
globalThis.__dirname = fileURLToPath(buildDir);
globalThis.require = createRequire(import.meta.url);
const { default: createTarvelCore } = await import(new URL('tarvel-core.js', buildDir).href);
const core = await createTarvelCore({ wasmBinary: readFileSync(fileURLToPath(new URL('tarvel-core.wasm', buildDir))) });

function makeBoard({ devices: deviceCount, lines: lineCount, appliances: applianceCount }) {
  const rails = [];
  const wires = [];
  const lines = [];
  const fixtures = [];
  const appliances = [];
  let position = 0;
  const wire = (from, to) => wires.push({ id: `w${wires.length + 1}`, from, to, crossSectionMm2: 2.5, color: 'brown' });
  const place = (id, spec, width) => {
    if (rails.length === 0 || position + width > 36) {
      rails.push({ id: `r${rails.length + 1}`, name: 'Rail', modules: 36, devices: [] });
      position = 0;
    }
    rails.at(-1).devices.push({ id, catalogRef: 'bench', spec, position, state: 'on' });
    position += width;
  };
  const breaker = (poles, ratedA) => ({ kind: 'breaker', ratedA, poles, curve: 'C' });

  let devices = 0;
  place('qf0', breaker('3P', 63), 3);
  devices++;
  for (const p of ['L1', 'L2', 'L3']) wire(`grid:${p}`, `qf0:${p}.in`);
  wire('grid:N', 'nbus:N.1');
  wire('grid:PE', 'pebus:PE.1');
  let appliance = 0;
  let rcd = '';
  for (let l = 0; l < lineCount; l++) {
    if (l % 6 === 0) {
      rcd = `rcd${l / 6 + 1}`;
      place(rcd, { kind: 'rcd', ratedA: 40, poles: '2P', residualMa: 30 }, 2);
      devices++;
      wire(`qf0:L${((l / 6) % 3) + 1}.out`, `${rcd}:L.in`);
      wire(`nbus:N.${l / 6 + 2}`, `${rcd}:N.in`);
    }
    const qf = `qf${l + 1}`;
    place(qf, breaker('1P+N', 16), 2);
    devices++;
    wire(`${rcd}:L.out`, `${qf}:L.in`);
    wire(`${rcd}:N.out`, `${qf}:N.in`);
    const line = `l${l + 1}`;
    lines.push({ id: line, name: `Circuit ${l + 1}`, cable: { cores: 3, crossSectionMm2: 2.5, lengthM: 10 + (l % 7) * 5 } });
    wire(`${qf}:L.out`, `${line}:L.start`);
    wire(`${qf}:N.out`, `${line}:N.start`);
    wire(`pebus:PE.${(l % 60) + 2}`, `${line}:PE.start`);
    const here = Math.floor(applianceCount / lineCount) + (l < applianceCount % lineCount ? 1 : 0);
    for (let k = 0; k < here; k++) {
      appliance++;
      const out = `out${appliance}`;
      fixtures.push({ id: out, kind: 'outlet', lineId: line, ratedA: 16 });
      const a = {
        id: `load-${appliance}`,
        catalogRef: 'bench',
        fixtureId: out,
        powerW: 100 + ((appliance * 37) % 1900),
        powerFactor: appliance % 3 === 0 ? 0.85 : 1,
        inrush: { multiplier: 3, ms: 300 },
        state: 'on',
      };
      if (appliance % 4 === 0) a.profile = { type: 'cycle', onS: 600, offS: 1200 };
      appliances.push(a);
    }
  }
  for (let i = 0; devices < deviceCount; i++, devices++) {
    const hl = `hl${i + 1}`;
    place(hl, { kind: 'indicator', ratedA: 2 }, 1);
    wire(`qf0:L${(i % 3) + 1}.out`, `${hl}:L`);
    wire(`nbus:N.${64 - (i % 50)}`, `${hl}:N`);
  }
  return {
    schemaVersion: 1,
    meta: { name: 'Bench board', nominalVoltageV: 230, phaseSystem: 'three' },
    sources: [{ id: 'grid', type: 'grid', voltageV: 230, frequencyHz: 50, impedanceOhm: 0.3, available: true, phases: 3 }],
    panel: {
      rails,
      busbars: [
        { id: 'nbus', kind: 'bus', conductor: 'N', pins: 64 },
        { id: 'pebus', kind: 'bus', conductor: 'PE', pins: 64 },
      ],
    },
    wires,
    lines,
    fixtures,
    appliances,
    rooms: [],
    scenarios: [],
  };
}

function answers(text) {
  const list = JSON.parse(text);
  for (const a of list) if (a.type === 'error') throw new Error(a.message);
  return list;
}

const boards = [
  ['small', { devices: 10, lines: 4, appliances: 8 }],
  ['flat', { devices: 40, lines: 15, appliances: 30 }],
  ['large', { devices: 150, lines: 60, appliances: 120 }],
];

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

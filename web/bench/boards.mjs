// Generated boards for the WebAssembly benchmarks, the same as core/bench/bench_boards.cpp builds:
// a three-phase grid, a 3P main breaker, RCD groups of six 1P+N breakers, one cable line per
// breaker with its outlets and appliances, and indicator lamps filling up the device count.

export function makeBoard({ devices: deviceCount, lines: lineCount, appliances: applianceCount }) {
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
        powerW: 50 + ((appliance * 37) % 400),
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

export const boardSizes = {
  small: { devices: 10, lines: 4, appliances: 8 },
  flat: { devices: 40, lines: 15, appliances: 30 },
  large: { devices: 150, lines: 60, appliances: 120 },
};

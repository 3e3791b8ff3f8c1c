// A small board the engine and lab tests share: a grid, a C16 breaker, a 20 m line of 2.5 mm² and a
// 2 kW kettle switched on, with a scenario that takes the grid away at 1 s.

/** The board; `gridId` renames the grid (and the wires from it). */
export function kettleBoard(gridId = 'grid') {
  const wire = (id: string, from: string, to: string) => ({ id, from, to, crossSectionMm2: 2.5, color: 'brown' });
  return {
    schemaVersion: 1,
    meta: { name: 'Kettle', nominalVoltageV: 230, phaseSystem: 'single' },
    sources: [{ id: gridId, type: 'grid', voltageV: 230, frequencyHz: 50, impedanceOhm: 0.4, available: true }],
    panel: {
      rails: [
        {
          id: 'r1',
          name: 'Rail 1',
          modules: 18,
          devices: [
            {
              id: 'qf1',
              catalogRef: 'breaker.c16.1pn',
              spec: { kind: 'breaker', ratedA: 16, poles: '1P+N', curve: 'C' },
              position: 0,
              state: 'on',
            },
          ],
        },
      ],
      busbars: [],
    },
    wires: [
      wire('w1', `${gridId}:L`, 'qf1:L.in'),
      wire('w2', `${gridId}:N`, 'qf1:N.in'),
      wire('w3', 'qf1:L.out', 'l1:L.start'),
      wire('w4', 'qf1:N.out', 'l1:N.start'),
    ],
    lines: [{ id: 'l1', name: 'Kitchen', cable: { cores: 3, crossSectionMm2: 2.5, lengthM: 20 } }],
    fixtures: [{ id: 'out1', kind: 'outlet', lineId: 'l1', ratedA: 16 }],
    appliances: [
      {
        id: 'kettle-1',
        catalogRef: 'appliance.kettle',
        fixtureId: 'out1',
        powerW: 2000,
        powerFactor: 1,
        inrush: { multiplier: 1, ms: 0 },
        state: 'on',
      },
    ],
    rooms: [],
    scenarios: [{ id: 'sc1', name: 'Outage', events: [{ atS: 1, type: 'source.availability', target: gridId, value: false }] }],
  };
}

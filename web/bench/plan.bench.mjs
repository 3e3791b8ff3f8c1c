// The floor plan in WebAssembly under Node: milliseconds for one storey's view model (ten rooms with
// doors, twenty circuits, a hundred points, the board placed, a route highlighted), for a drag
// preview round trip (the rule's answer and the preview's model, as one pointer move costs), and for
// a placement rule alone. The goals: the view under 5 ms, a preview round trip under 8 ms.

import { loadBenchCore, timed } from './wasm_core.mjs';

const core = await loadBenchCore({ english: true });

const empty = {
  schemaVersion: 1,
  meta: { name: 'Plan', nominalVoltageV: 230, phaseSystem: 'single' },
  sources: [],
  panel: { rails: [], busbars: [] },
  wires: [],
  lines: [],
  fixtures: [],
  appliances: [],
  rooms: [],
};

function storey(session) {
  const apply = (name, args) => {
    const r = JSON.parse(session.apply(name, JSON.stringify(args)));
    if (!r.ok) throw new Error(`${name}: ${r.reason}`);
    return r;
  };
  for (let i = 0; i < 10; i++) {
    const x = (i % 5) * 400;
    const y = Math.floor(i / 5) * 300;
    apply('AddRoom', { a: { x, y }, b: { x: x + 400, y: y + 300 } });
    if (i % 5 !== 4) apply('AddOpening', { roomId: `room${i + 1}`, kind: 'door', at: { x: x + 400, y: y + 150 } });
  }
  apply('PlaceBoardOnPlan', { panelId: 'main', position: { x: 10, y: 20 } });
  const lines = [];
  for (let i = 0; i < 20; i++) lines.push(apply('AddLine', { name: `C${i + 1}`, withOutlet: false }).id);
  for (let i = 0; i < 100; i++) {
    const room = i % 10;
    const x = (room % 5) * 400;
    const y = Math.floor(room / 5) * 300;
    const k = Math.floor(i / 10);
    apply('AddPoint', { lineId: lines[i % 20], kind: 'outlet', position: { x: x + 2, y: y + 20 + k * 25 } });
  }
  return lines;
}

function measure(report) {
  const session = new core.Session();
  session.load(JSON.stringify(empty), 'en');
  const lines = storey(session);
  const options = (i) => JSON.stringify({ zoom: 0.6, highlightedLine: lines[i % lines.length], selectedRoom: 'room3' });
  const viewMs = timed(30, (i) => JSON.parse(session.floorView(options(i))));
  const previewMs = timed(30, (i) => {
    const answer = JSON.parse(session.gesture('plan.roomMove', JSON.stringify({ roomId: 'room10', dx: 40 + (i % 5) * 10, dy: 120, zoom: 0.6 })));
    const command = answer.command ?? { name: 'UpdateRoom', args: { roomId: 'room10', patch: { move: { x: 0, y: 100 } } } };
    JSON.parse(session.floorPreview(command.name, JSON.stringify(command.args), options(i)));
  });
  const ruleMs = timed(100, (i) => JSON.parse(session.gesture('plan.place', JSON.stringify({ kind: 'outlet', x: 100 + i, y: 150, zoom: 0.6 }))));
  session.delete();
  if (!report) return;
  console.log(
    `storey (10 rooms, 20 circuits, 100 points) view ${viewMs.toFixed(2)} ms | drag preview round trip ${previewMs.toFixed(2)} ms | ` +
      `placement rule ${ruleMs.toFixed(3)} ms`,
  );
}

// A first pass warms the JavaScript side up; the second is reported.
for (const report of [false, true]) measure(report);

// The right-click menus in WebAssembly under Node on the large generated board: a wire's (its
// cross-section and colour entries each checked by a dry run), a rail's and empty space's, as the
// editor asks for them. Goal: under 16 ms each.
import { boardSizes, makeBoard } from './boards.mjs';
import { loadBenchCore, timed } from './wasm_core.mjs';

const core = await loadBenchCore({ english: true });
const document = makeBoard(boardSizes.large);
const session = new core.Session();
session.load(JSON.stringify(document), 'en');
const options = JSON.stringify({ mode: 'edit', selection: [], clipboard: null, apple: false });
const targets = {
  wire: { id: document.wires[0].id, kind: 'wire' },
  rail: { id: document.panel.rails[0].id, kind: 'rail' },
  'empty space': null,
};
for (const [name, target] of Object.entries(targets)) {
  const text = JSON.stringify(target);
  const ms = timed(30, () => JSON.parse(session.contextMenu(text, options)));
  console.log(`context menu, large board, ${name}: ${ms.toFixed(2)} ms`);
}
session.delete();

// Building the built-in templates in WebAssembly under Node: milliseconds for each template's first
// build (later ones come from the page's cache), the document written as a project text. The goal:
// each under 400 ms, the two largest (cottage-3d, stress-test) apart.

import { loadBenchCore } from './wasm_core.mjs';

const core = await loadBenchCore({ english: true });
const list = JSON.parse(core.templatesList());
let slowest = { id: '', ms: 0 };
for (const { id } of list) {
  const t0 = performance.now();
  const build = JSON.parse(core.templatesBuild(id));
  const ms = performance.now() - t0;
  if (!build.ok) throw new Error(`${id}: ${build.error}`);
  if (ms > slowest.ms) slowest = { id, ms };
  console.log(`${id.padEnd(20)} ${ms.toFixed(1).padStart(7)} ms  (${(build.document.length / 1024).toFixed(0)} KB)`);
}
console.log(`slowest: ${slowest.id} ${slowest.ms.toFixed(1)} ms`);

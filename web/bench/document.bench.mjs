// Reading and writing the benchmark's 5 MB project file in the WebAssembly core under Node. The
// native benchmark writes the file (TARVEL_BENCH_DOCUMENT); this one times the same text.
import { existsSync, readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { performance } from 'node:perf_hooks';
import { fileURLToPath } from 'node:url';

const root = fileURLToPath(new URL('../../', import.meta.url));
const path = process.env.TARVEL_BENCH_DOCUMENT ?? `${root}build-release/bench-document.tarvel.json`;
if (!existsSync(path)) {
  console.log(`document.bench: ${path} is missing (the native benchmark writes it)`);
  process.exit(0);
}
// The module was built for browsers and Node alike; as an ES module under plain Node it still looks
// for CommonJS names, which are given here.
globalThis.require = createRequire(import.meta.url);
globalThis.__dirname = `${root}build-wasm/web`;
const { default: createTarvelCore } = await import(`${root}build-wasm/web/tarvel-core.js`);
const core = await createTarvelCore({ wasmBinary: readFileSync(`${root}build-wasm/web/tarvel-core.wasm`) });
const text = readFileSync(path, 'utf8');

function time(label, runs, fn) {
  fn();
  const samples = [];
  for (let i = 0; i < runs; i++) {
    const t0 = performance.now();
    fn();
    samples.push(performance.now() - t0);
  }
  samples.sort((a, b) => a - b);
  console.log(`${label}: median ${samples[runs >> 1].toFixed(1)} ms, best ${samples[0].toFixed(1)} ms (${runs} runs)`);
}

console.log(`document: ${(Buffer.byteLength(text) / 1e6).toFixed(2)} MB`);
let written = '';
time('wasm readDocument (text → document JSON)', 10, () => {
  const answer = JSON.parse(core.readDocument(text, 'en'));
  if (!answer.ok) throw new Error(answer.error);
  written = JSON.stringify(answer.document);
});
time('wasm writeDocument (document JSON → file text)', 10, () => {
  if (core.writeDocument(written).length === 0) throw new Error('write failed');
});

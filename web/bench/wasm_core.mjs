// The WebAssembly core for the benchmarks under Node: the module of build-wasm/web, loaded once,
// with the English messages when a benchmark words anything.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const buildDir = new URL('../../build-wasm/web/', import.meta.url);

export async function loadBenchCore({ english = false } = {}) {
  // The module of this emscripten expects CommonJS globals when it runs under Node.
  globalThis.__dirname = fileURLToPath(buildDir);
  globalThis.require = createRequire(import.meta.url);
  const { default: createTarvelCore } = await import(new URL('tarvel-core.js', buildDir).href);
  const core = await createTarvelCore({ wasmBinary: readFileSync(fileURLToPath(new URL('tarvel-core.wasm', buildDir))) });
  if (english) {
    core.messagesLoad('en', readFileSync(new URL('../../assets/locales/en.json', import.meta.url), 'utf8'));
    core.messagesSetLocale('en');
  }
  return core;
}

/** The middle of the samples. */
export function median(samples) {
  const sorted = [...samples].sort((a, b) => a - b);
  return sorted[sorted.length >> 1];
}

/** The median milliseconds of `runs` calls of `work(i)`. */
export function timed(runs, work) {
  const samples = [];
  for (let i = 0; i < runs; i++) {
    const t0 = performance.now();
    work(i);
    samples.push(performance.now() - t0);
  }
  return median(samples);
}

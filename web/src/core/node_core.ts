// Loads the WebAssembly core in Node (tests, benchmarks): the module's bytes are read from the
// build folder and handed over, since the module cannot fetch them itself there.
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

import { type Core, loadCore } from './core';

export const coreWasmPath = fileURLToPath(new URL('../../../build-wasm/web/tarvel-core.wasm', import.meta.url));

export function loadCoreInNode(): Promise<Core> {
  return loadCore({ wasmBinary: readFileSync(coreWasmPath) });
}

// Vite build of the editor client. The core comes from the WebAssembly build (build-wasm/web),
// imported as the module `tarvel-core`; the desktop host's web view is Chromium 102.
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vitest/config';

const coreDir = fileURLToPath(new URL('../build-wasm/web/', import.meta.url));

export default defineConfig({
  resolve: {
    alias: { 'tarvel-core': `${coreDir}tarvel-core.js` },
  },
  oxc: { jsx: { runtime: 'automatic' } },
  build: {
    target: 'chrome102',
    outDir: 'dist',
    emptyOutDir: true,
    assetsInlineLimit: 0,
  },
  server: { fs: { allow: ['..'] } },
  test: {
    include: ['src/**/*.test.ts', 'src/**/*.test.tsx'],
    environment: 'node',
    testTimeout: 30000,
  },
});

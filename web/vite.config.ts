// Vite build of the editor client. The core comes from the WebAssembly build (build-wasm/web),
// imported as the module `tarvel-core`; the desktop host's web view is Chromium 102.
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import type { Plugin } from 'vite';
import { defineConfig } from 'vitest/config';

const coreDir = fileURLToPath(new URL('../build-wasm/web/', import.meta.url));
const localesDir = fileURLToPath(new URL('../assets/locales/', import.meta.url));
const version = '1.6.0';

function pad(n: number): string {
  return String(n).padStart(2, '0');
}

// Build identity: the source revision's short hash and the build time (yyyyMMddHHmm, UTC); a tree
// without git history builds as `dev`.
function buildIdentity(now: Date): string {
  try {
    const hash = execFileSync('git', ['rev-parse', '--short', 'HEAD'], { encoding: 'utf8' }).trim();
    const stamp = `${now.getUTCFullYear()}${pad(now.getUTCMonth() + 1)}${pad(now.getUTCDate())}${pad(now.getUTCHours())}${pad(now.getUTCMinutes())}`;
    return `${hash}-${stamp}`;
  } catch {
    return 'dev';
  }
}

function versionFile(build: string, builtAt: string): Plugin {
  return {
    name: 'tarvel-version',
    apply: 'build',
    generateBundle() {
      this.emitFile({
        type: 'asset',
        fileName: 'version.json',
        source: `${JSON.stringify({ version, build, builtAt }, null, 2)}\n`,
      });
    },
  };
}

// The message catalogues are served as /locales/<code>.json from the one copy under assets/.
function localeFiles(): Plugin {
  const files = () => readdirSync(localesDir).filter((f) => /^[a-z]{2}\.json$/.test(f));
  return {
    name: 'tarvel-locales',
    configureServer(server) {
      server.middlewares.use((req, res, next) => {
        const m = /^\/locales\/([a-z]{2})\.json$/.exec(req.url ?? '');
        if (!m || !files().includes(`${m[1]}.json`)) return next();
        res.setHeader('Content-Type', 'application/json; charset=utf-8');
        res.end(readFileSync(`${localesDir}${m[1]}.json`));
      });
    },
    generateBundle() {
      for (const f of files()) {
        this.emitFile({ type: 'asset', fileName: `locales/${f}`, source: readFileSync(`${localesDir}${f}`) });
      }
    },
  };
}

export default defineConfig(({ command }) => {
  const now = new Date();
  const build = command === 'build' ? buildIdentity(now) : 'dev';
  return {
    resolve: {
      alias: { 'tarvel-core': `${coreDir}tarvel-core.js` },
    },
    define: {
      __TARVEL_VERSION__: JSON.stringify(version),
      __TARVEL_BUILD__: JSON.stringify(build),
    },
    oxc: { jsx: { runtime: 'automatic' } },
    plugins: [versionFile(build, now.toISOString()), localeFiles()],
    build: {
      target: 'chrome102',
      outDir: 'dist',
      emptyOutDir: true,
      assetsInlineLimit: 0,
      // The editor, and the desktop host's print window.
      rollupOptions: {
        input: {
          index: fileURLToPath(new URL('./index.html', import.meta.url)),
          print: fileURLToPath(new URL('./print.html', import.meta.url)),
        },
      },
    },
    server: { port: 5174, strictPort: true, fs: { allow: ['..'] } },
    test: {
      include: ['src/**/*.test.ts', 'src/**/*.test.tsx'],
      environment: 'node',
      testTimeout: 30000,
    },
  };
});

// End-to-end harness: serves the built client on 127.0.0.1 and drives Debian's Chromium through
// playwright-core (never a downloaded browser).
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { after, before } from 'node:test';
import { fileURLToPath } from 'node:url';

import { chromium } from 'playwright-core';

export const webDir = resolve(dirname(fileURLToPath(import.meta.url)), '..');
export const repoDir = resolve(webDir, '..');
export const fixture = (name) => join(webDir, 'e2e', 'fixtures', name);

export function freePort() {
  return new Promise((ok, fail) => {
    const s = createServer();
    s.on('error', fail);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => ok(port));
    });
  });
}

async function waitForHttp(url, child, ms = 30000) {
  const until = Date.now() + ms;
  for (;;) {
    if (child.exitCode !== null) throw new Error(`server exited with ${child.exitCode}`);
    try {
      const r = await fetch(url);
      if (r.ok) return;
    } catch {
      // not listening yet
    }
    if (Date.now() > until) throw new Error(`server at ${url} did not answer`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

/**
 * Starts the product's service on a free port with a fresh data folder, serving web/dist; `bin` is
 * the service program (the native build's by default), `logs` where its log lines go.
 */
export async function startService({ bin = join(repoDir, 'build', 'bin', 'tarvel-server'), logs = 'inherit', args = [] } = {}) {
  const port = await freePort();
  const data = mkdtempSync(join(tmpdir(), 'tarvel-e2e-'));
  const child = spawn(
    bin,
    [
      '--listen', '127.0.0.1',
      '--port', String(port),
      '--db', join(data, 'tarvel.sqlite'),
      '--mail-dir', join(data, 'mail'),
      '--web-root', join(webDir, 'dist'),
      ...args,
    ],
    { stdio: ['ignore', 'ignore', logs] },
  );
  const url = `http://127.0.0.1:${port}`;
  await waitForHttp(`${url}/version.json`, child);
  return {
    url,
    async stop() {
      child.kill('SIGTERM');
      await new Promise((r) => (child.exitCode !== null ? r() : child.once('exit', r)));
      rmSync(data, { recursive: true, force: true });
    },
  };
}

export async function launchBrowser() {
  // playwright-core gives every launch a fresh, empty profile folder of its own.
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--disable-quic',
    ],
    headless: true,
  });
  return {
    browser,
    async close() {
      await browser.close();
    },
  };
}

// ---- reading the board on screen ----

/** The centre of an element on screen. */
export async function centre(locator) {
  const b = await locator.boundingBox();
  assert.ok(b, 'the element is on screen');
  return { x: b.x + b.width / 2, y: b.y + b.height / 2, box: b };
}

/** The board view's zoom. */
export async function zoomOf(page) {
  const t = await page.locator('.board-view').first().getAttribute('transform');
  return Number(/scale\(([\d.]+)\)/.exec(t)[1]);
}

/** Where a drawing group stands, in drawing units. */
export async function translateOf(locator) {
  const t = await locator.getAttribute('transform');
  const [, x, y] = /translate\(([-\d.]+) ([-\d.]+)\)/.exec(t);
  return { x: Number(x), y: Number(y) };
}

/** Screenshots for a person to judge: light and dark, wide and compact, edit and Live. */
export const screenshotDir = join(webDir, 'e2e', 'screenshots');

/** A fresh browser context and page that collects page errors and console errors. */
export async function newBoardPage(chrome, { width = 1400, height = 900, touch = false, theme = 'light' } = {}) {
  const context = await chrome.browser.newContext({ viewport: { width, height }, locale: 'en-GB', hasTouch: touch, colorScheme: theme });
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(String(e)));
  page.on('console', (m) => {
    if (m.type() === 'error') problems.push(m.text());
  });
  return { context, page, problems };
}

/** Opens a fixture project on the board page, as a person does through "Open file". */
export async function openFixture(page, service, file = 'two-rails.tarvel.json') {
  await page.goto(`${service.url}/?lang=en`);
  await page.getByTestId('open-file').setInputFiles(fixture(file));
  await page.getByTestId('board-page').waitFor();
  await page.locator('[data-group^="device:"]').first().waitFor();
}

/**
 * Starts the service and Chromium before a file's tests and stops them after; the answer's
 * `service` and `chrome` are there once the tests run.
 */
export function serviceAndBrowser(serviceOptions = {}) {
  const env = { service: null, chrome: null };
  before(async () => {
    env.service = await startService(serviceOptions);
    env.chrome = await launchBrowser();
  });
  after(async () => {
    await env.chrome?.close();
    await env.service?.stop();
  });
  return env;
}


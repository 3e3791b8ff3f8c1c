// The board canvas in Debian's Chromium on the large generated board (core/bench/bench_boards.cpp
// kLarge, written as a project file by the native canvas_bench): open → first paint, the command
// round trip of a real mouse drag (pointer up → next frame), the work per pointer move of a device
// drag and of a group move (which previews its command), and Live: 30 s of snapshots at 20 per
// second with the frame times and the main-thread work per looks update. Prints a table; the
// figures are read against the goals, never asserted.
//
// Main-thread work is taken from a Chromium trace: the renderer main thread's tasks, each counted
// for the input event or looks update after which it ended.
import { spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join } from 'node:path';

import { launchBrowser, repoDir, startService, webDir } from '../e2e/harness.mjs';

const boardPath = process.env.TARVEL_BENCH_BOARD ?? join(repoDir, 'build-release', 'bench-large.tarvel.json');
const liveSeconds = Number(process.env.TARVEL_BENCH_LIVE_S ?? 30);
const drags = 20;
const movesPerDrag = 8;

function skip(why) {
  console.log(`canvas.bench: skipped, ${why}`);
  process.exit(0);
}

if (!existsSync(join(webDir, 'dist', 'index.html'))) skip('web/dist is missing (make web)');
if (!existsSync('/usr/bin/chromium')) skip('Debian chromium is not installed');
const server = ['build-release', 'build'].map((d) => join(repoDir, d, 'bin', 'tarvel-server')).find(existsSync);
if (!server) skip('no tarvel-server built (build-release or build)');
if (!existsSync(boardPath)) {
  // The native benchmark writes the board; run it for the file only.
  const bench = join(repoDir, 'build-release', 'bin', 'canvas_bench');
  if (!existsSync(bench)) skip(`${boardPath} is missing and canvas_bench is not built`);
  spawnSync(bench, ['--benchmark_filter=^$'], { env: { ...process.env, TARVEL_BENCH_BOARD: boardPath }, stdio: 'inherit' });
  if (!existsSync(boardPath)) skip(`canvas_bench did not write ${boardPath}`);
}

// ---- statistics ----

function quantile(samples, q) {
  if (samples.length === 0) return NaN;
  const sorted = [...samples].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
}
const ms = (v) => (Number.isFinite(v) ? `${v.toFixed(1)} ms` : '—');

// ---- page instrumentation (runs before the client's own scripts) ----

function instrument() {
  const bench = {
    open: null,
    firstPaint: null,
    moves: [],
    ups: [],
    frames: null,
    looks: 0,
    longTasks: [],
  };
  window.__bench = bench;
  // After the frame following now: the next animation frame, then the task after its rendering.
  const afterFrame = (done) =>
    requestAnimationFrame(() => {
      const raf = performance.now();
      const channel = new MessageChannel();
      channel.port1.onmessage = () => done(raf, performance.now());
      channel.port2.postMessage(0);
    });
  // The file chosen on the open page: the clock of open → first paint starts.
  document.addEventListener(
    'change',
    (e) => {
      if (e.target?.getAttribute?.('data-testid') !== 'open-file') return;
      bench.open = performance.now();
      const watch = new MutationObserver(() => {
        if (!document.querySelector('.layer-devices [data-group^="device:"]')) return;
        watch.disconnect();
        afterFrame((raf, painted) => {
          bench.firstPaint = { raf: raf - bench.open, painted: painted - bench.open };
        });
      });
      watch.observe(document.body, { childList: true, subtree: true });
    },
    true,
  );
  // Capture on the window: the first listener to hear the event, before the canvas's own.
  for (const type of ['pointermove', 'pointerup']) {
    window.addEventListener(
      type,
      (e) => {
        if (!bench.recording) return;
        const t0 = performance.now();
        performance.mark(`bench:${type}`);
        afterFrame((raf, painted) => {
          (type === 'pointerup' ? bench.ups : bench.moves).push({ kind: bench.recording, raf: raf - t0, painted: painted - t0 });
        });
      },
      true,
    );
  }
  // The engine worker's looks: marked as they arrive, before the client handles them.
  const NativeWorker = window.Worker;
  window.Worker = class extends NativeWorker {
    constructor(...args) {
      super(...args);
      this.addEventListener('message', (e) => {
        if (e.data?.type !== 'looks') return;
        bench.looks++;
        performance.mark('bench:looks');
      });
    }
  };
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) bench.longTasks.push({ start: entry.startTime, duration: entry.duration });
  }).observe({ type: 'longtask', buffered: true });
  // Frame times: the gaps between animation frames while recording.
  bench.startFrames = () => {
    bench.frames = [];
    let last = null;
    const tick = (t) => {
      if (!bench.frames) return;
      if (last !== null) bench.frames.push(t - last);
      last = t;
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  };
  bench.stopFrames = () => {
    const f = bench.frames;
    bench.frames = null;
    return f;
  };
}

// ---- trace: the renderer main thread's work between marks ----

function mainThreadWork(traceBuffer, markPrefix) {
  const events = JSON.parse(traceBuffer.toString('utf8')).traceEvents ?? [];
  // The page's main thread is the one that holds the marks.
  const marks = events.filter((e) => e.name?.startsWith('bench:') && e.ph !== 'M');
  if (marks.length === 0) return null;
  const { pid, tid } = marks[0];
  const tasks = events
    .filter((e) => e.pid === pid && e.tid === tid && e.ph === 'X' && e.dur > 0)
    .filter((e) => e.name === 'ThreadControllerImpl::RunTask' || e.name === 'RunTask')
    .map((e) => ({ end: e.ts + e.dur, dur: e.dur / 1000 }));
  const stops = marks.filter((m) => m.pid === pid && m.tid === tid).sort((a, b) => a.ts - b.ts);
  // Each task counts for the last mark at or before its end.
  const work = stops.map(() => 0);
  for (const task of tasks) {
    let lo = 0;
    let hi = stops.length - 1;
    if (task.end < stops[0].ts) continue;
    while (lo < hi) {
      const mid = (lo + hi + 1) >> 1;
      if (stops[mid].ts <= task.end) lo = mid;
      else hi = mid - 1;
    }
    work[lo] += task.dur;
  }
  return stops.map((m, i) => ({ name: m.name, work: work[i] })).filter((m) => m.name.startsWith(markPrefix));
}

// ---- the run ----

const service = await startService({ bin: server, logs: 'ignore' });
const chrome = await launchBrowser();
const rows = [];
try {
  const context = await chrome.browser.newContext({ viewport: { width: 1400, height: 900 }, locale: 'en-GB', colorScheme: 'light' });
  await context.addInitScript(instrument);
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(String(e)));
  page.on('console', (m) => {
    if (m.type() === 'error') problems.push(m.text());
  });

  const t0 = Date.now();
  await page.goto(`${service.url}/?lang=en`);
  // The open page shows once the core has loaded.
  await page.getByTestId('new-project').waitFor();
  const startMs = Date.now() - t0;
  await page.getByTestId('open-file').setInputFiles(boardPath);
  await page.getByTestId('board-page').waitFor();
  await page.waitForFunction(() => window.__bench.firstPaint !== null, null, { timeout: 30000 });
  const firstPaint = await page.evaluate(() => window.__bench.firstPaint);
  const groups = await page.locator('[data-group]').count();
  rows.push(['page start (navigation → open page ready)', ms(startMs), '', '']);
  rows.push(['open → first paint of the board', ms(firstPaint.painted), '< 1000 ms', `${groups} groups`]);

  // The fitted view of this wide board shows its row of lines; bring the last device to the middle
  // of the canvas (a wheel pans) and zoom in on it (Ctrl+wheel) until a module is 24 px wide.
  const lastDevice = await page.evaluate(() => {
    const all = document.querySelectorAll('.layer-devices [data-group^="device:"]');
    return all[all.length - 1].getAttribute('data-device-id');
  });
  const device = page.locator(`[data-group="device:${lastDevice}"]`);
  const canvas = await page.getByTestId('panel-canvas').boundingBox();
  const middle = { x: canvas.x + canvas.width / 2, y: canvas.y + canvas.height / 2 };
  async function centreDevice() {
    const b = await device.boundingBox();
    await page.mouse.move(middle.x, middle.y);
    await page.mouse.wheel(b.x + b.width / 2 - middle.x, b.y + b.height / 2 - middle.y);
    await page.waitForTimeout(50);
  }
  for (let i = 0; i < 20; i++) {
    await centreDevice();
    if ((await device.boundingBox()).width >= 24) break;
    await page.keyboard.down('Control');
    await page.mouse.wheel(0, -120);
    await page.keyboard.up('Control');
    await page.waitForTimeout(50);
  }
  await centreDevice();
  const module = (await device.boundingBox()).width;

  const pace = () => page.waitForTimeout(40);
  // Pressed in the middle of a device (its terminals lie along the top and bottom) and near the
  // top of a line box (under its title, above the appliance rows).
  async function drag(locator, dx, dy, kind) {
    const b = await locator.boundingBox();
    const from = { x: b.x + b.width / 2, y: kind === 'device' ? b.y + b.height / 2 : b.y + 10 };
    await page.mouse.move(from.x, from.y);
    await page.evaluate((k) => {
      window.__bench.recording = k;
    }, kind);
    await page.mouse.down();
    for (let s = 1; s <= movesPerDrag; s++) {
      await page.mouse.move(from.x + (dx * s) / movesPerDrag, from.y + (dy * s) / movesPerDrag);
      await pace();
    }
    await page.mouse.up();
    await page.waitForTimeout(150);
    await page.evaluate(() => {
      window.__bench.recording = null;
    });
  }

  await chrome.browser.startTracing(page, { categories: ['toplevel', 'blink.user_timing'] });
  const before = await device.getAttribute('transform');
  let moved = 0;
  for (let i = 0; i < drags; i++) {
    // One module right, then back: each release runs MoveDevice.
    const was = await device.getAttribute('transform');
    await drag(device, i % 2 === 0 ? module : -module, 0, 'device');
    if ((await device.getAttribute('transform')) !== was) moved++;
  }
  const line = page.locator('[data-group^="line:"]').first();
  const lineBefore = await line.getAttribute('transform');
  for (let i = 0; i < 6; i++) await drag(line, i % 2 === 0 ? 60 : -60, i % 2 === 0 ? 30 : -30, 'group');
  if ((await page.evaluate(() => window.__bench.ups.filter((u) => u.kind === 'group').length)) === 0) problems.push('no line drag');
  void lineBefore;
  await page.evaluate(() => performance.mark('bench:end'));
  const editTrace = await chrome.browser.stopTracing();
  const after = await device.getAttribute('transform');

  const samples = await page.evaluate(() => ({ moves: window.__bench.moves, ups: window.__bench.ups }));
  const ups = samples.ups.filter((u) => u.kind === 'device');
  rows.push([
    `command round trip, pointer up → next frame (${ups.length} drags, ${moved} moved)`,
    `p50 ${ms(quantile(ups.map((u) => u.raf), 0.5))}, p95 ${ms(quantile(ups.map((u) => u.raf), 0.95))}`,
    'p95 < 16 ms',
    `after paint p50 ${ms(quantile(ups.map((u) => u.painted), 0.5))}, p95 ${ms(quantile(ups.map((u) => u.painted), 0.95))}`,
  ]);
  const work = mainThreadWork(editTrace, 'bench:pointer') ?? [];
  const upWork = work.filter((w) => w.name === 'bench:pointerup').map((w) => w.work);
  rows.push(['  main-thread work after pointer up', `p50 ${ms(quantile(upWork, 0.5))}, p95 ${ms(quantile(upWork, 0.95))}`, '', '']);
  // Moves and their work in order: the first drags are all device drags, then the group moves.
  const moveWork = work.filter((w) => w.name === 'bench:pointermove').map((w) => w.work);
  const deviceMoves = drags * movesPerDrag;
  for (const [kind, label, goal, slice] of [
    ['device', 'device drag, per pointer move (ghost)', '< 8 ms', moveWork.slice(0, deviceMoves)],
    ['group', 'group move, per pointer move (preview)', '< 8 ms', moveWork.slice(deviceMoves)],
  ]) {
    const frames = samples.moves.filter((m) => m.kind === kind).map((m) => m.painted);
    rows.push([
      `${label}: main-thread work (${slice.length} moves)`,
      `p50 ${ms(quantile(slice, 0.5))}, p95 ${ms(quantile(slice, 0.95))}`,
      goal,
      `move → after paint p50 ${ms(quantile(frames, 0.5))}, p95 ${ms(quantile(frames, 0.95))}`,
    ]);
  }
  if (before === after && moved === 0) problems.push('no drag moved the device');

  // Live: the engine runs in its worker at speed 1 (a snapshot and its looks every 50 ms).
  await page.getByTestId('mode-live').click();
  await page.waitForFunction(() => window.__bench.looks > 3, null, { timeout: 30000 });
  await page.waitForTimeout(500);
  await chrome.browser.startTracing(page, { categories: ['toplevel', 'blink.user_timing'] });
  const live = await page.evaluate(async (seconds) => {
    const b = window.__bench;
    const looks0 = b.looks;
    const long0 = b.longTasks.length;
    const start = performance.now();
    b.startFrames();
    await new Promise((r) => setTimeout(r, seconds * 1000));
    const frames = b.stopFrames();
    performance.mark('bench:end');
    return {
      elapsed: (performance.now() - start) / 1000,
      looks: b.looks - looks0,
      frames,
      longTasks: b.longTasks.slice(long0).map((t) => t.duration),
    };
  }, liveSeconds);
  const liveTrace = await chrome.browser.stopTracing();
  const looksWork = (mainThreadWork(liveTrace, 'bench:looks') ?? []).map((w) => w.work);
  rows.push([
    `Live: looks updates in ${live.elapsed.toFixed(0)} s`,
    `${live.looks} (${(live.looks / live.elapsed).toFixed(1)}/s)`,
    '20/s',
    '',
  ]);
  rows.push([
    `Live: frame times (${live.frames.length} frames)`,
    `p50 ${ms(quantile(live.frames, 0.5))}, p95 ${ms(quantile(live.frames, 0.95))}, max ${ms(Math.max(...live.frames))}`,
    'none > 25 ms',
    `${live.frames.filter((f) => f > 25).length} over 25 ms`,
  ]);
  rows.push([
    'Live: main-thread work per looks update',
    `p50 ${ms(quantile(looksWork, 0.5))}, p95 ${ms(quantile(looksWork, 0.95))}, max ${ms(Math.max(...looksWork))}`,
    '< 4 ms',
    `${live.longTasks.length} long tasks${live.longTasks.length ? `, longest ${ms(Math.max(...live.longTasks))}` : ''}`,
  ]);
  await context.close();
  if (problems.length > 0) console.log(`page problems:\n  ${problems.join('\n  ')}`);
} finally {
  await chrome.close();
  await service.stop();
}

const widths = [0, 1, 2, 3].map((i) => Math.max(...rows.map((r) => r[i].length)));
console.log(`large board (${boardPath.replace(`${repoDir}/`, '')}), Chromium headless`);
for (const r of rows) console.log(r.map((c, i) => c.padEnd(widths[i])).join(' | ').trimEnd());

// A person works on the board canvas with a real mouse, keyboard and touch screen: moves devices,
// draws wires, selects with a marquee, undoes, and switches Live on to operate the board.
// Screenshots for a person to judge land in web/e2e/screenshots/ (light and dark, wide and compact,
// edit and Live).
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import {
  centre,
  fixture,
  launchBrowser,
  newBoardPage,
  openFixture,
  repoDir,
  screenshotDir,
  startService,
  translateOf,
  zoomOf,
} from './harness.mjs';

const shots = screenshotDir;
mkdirSync(shots, { recursive: true });

let service;
let chrome;

before(async () => {
  service = await startService();
  chrome = await launchBrowser();
});

after(async () => {
  await chrome?.close();
  await service?.stop();
});

async function openBoard({ file = 'two-rails.tarvel.json', ...options } = {}) {
  const opened = await newBoardPage(chrome, options);
  await openFixture(opened.page, service, file);
  return opened;
}

async function drag(page, from, to, steps = 8) {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(to.x, to.y, { steps });
  await page.mouse.up();
}

test('the board opens fitted, in light and dark, wide and compact', async () => {
  for (const [name, size] of [
    ['wide', { width: 1400, height: 900 }],
    ['compact', { width: 700, height: 800 }],
  ]) {
    for (const theme of ['light', 'dark']) {
      const { page, context, problems } = await openBoard({ ...size, theme });
      if ((await page.locator('.board-page').getAttribute('class')).includes(`theme-${theme}`) === false) {
        await page.getByTestId('theme').click();
      }
      const rail = await page.locator('[data-group="rail:r2"]').boundingBox();
      assert.ok(rail && rail.y + rail.height <= size.height, 'the last rail is in view after fitting');
      await page.screenshot({ path: join(shots, `board-edit-${name}-${theme}.png`) });
      assert.deepEqual(problems, []);
      await context.close();
    }
  }
});

test('dragging a device along its rail moves it; onto another one says there is no room; undo puts it back', async () => {
  const { page, context } = await openBoard();
  const qf1 = page.locator('[data-group="device:qf1"]');
  const before = await translateOf(qf1);
  const zoom = await zoomOf(page);
  const c = await centre(qf1);
  await drag(page, c, { x: c.x + 5 * 18 * zoom, y: c.y });
  await page.waitForFunction(
    (x0) => {
      const t = document.querySelector('[data-group="device:qf1"]').getAttribute('transform');
      return Number(/translate\(([-\d.]+)/.exec(t)[1]) !== x0;
    },
    before.x,
  );
  const moved = await translateOf(qf1);
  assert.equal(moved.x - before.x, 5 * 18);
  assert.ok((await qf1.getAttribute('class')).includes('selected'), 'the moved device is selected');

  // Onto the RCD: blocked, nothing changes.
  const rcd = await centre(page.locator('[data-group="device:rcd1"]'));
  const now = await centre(qf1);
  await drag(page, now, { x: rcd.x, y: rcd.y });
  await page.getByTestId('toast').waitFor();
  assert.match(await page.getByTestId('toast').textContent(), /^No room/);
  assert.deepEqual(await translateOf(qf1), moved);

  await page.keyboard.press('Control+z');
  await page.waitForFunction(
    (x0) => {
      const t = document.querySelector('[data-group="device:qf1"]').getAttribute('transform');
      return Number(/translate\(([-\d.]+)/.exec(t)[1]) === x0;
    },
    before.x,
  );
  await context.close();
});

test('a wire is drawn by dragging from terminal to terminal, then bent; a marquee selects devices', async () => {
  const { page, context, problems } = await openBoard();
  const wiresBefore = await page.locator('.layer-wires [data-group^="wire:"]').count();
  const from = await centre(page.locator('.layer-terminal-hits [data-ref="qs1:L.out"]'));
  const to = await centre(page.locator('.layer-terminal-hits [data-ref="rcd1:L.in"]'));
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move((from.x + to.x) / 2, from.y + 40, { steps: 5 });
  assert.ok((await page.locator('.panel-canvas').getAttribute('class')).includes('wiring'));
  assert.equal(await page.locator('.wire-preview').count(), 1);
  await page.mouse.move(to.x, to.y, { steps: 5 });
  await page.mouse.up();
  await page.waitForFunction((n) => document.querySelectorAll('.layer-wires [data-group^="wire:"]').length === n + 1, wiresBefore);
  const selectedWire = page.locator('.layer-wires .grp.selected');
  assert.equal(await selectedWire.count(), 1, 'the new wire is selected');

  // Its handles: pull the middle of the wire down to bend it.
  const handles = page.locator('.wire-end-handle');
  assert.equal(await handles.count(), 2);
  await page.screenshot({ path: join(shots, 'board-edit-wire-selected.png') });

  // Marquee around the first rail's devices.
  await page.keyboard.press('Escape');
  const r1 = await page.locator('[data-group="rail:r1"]').boundingBox();
  await drag(page, { x: r1.x - 30, y: r1.y - 60 }, { x: r1.x + r1.width * 0.4, y: r1.y + r1.height + 10 });
  const selected = await page.locator('.layer-devices .grp.selected').evaluateAll((els) =>
    els.map((e) => e.getAttribute('data-device-id')),
  );
  assert.ok(selected.includes('qs1') && selected.includes('rcd1'), selected.join(','));
  assert.deepEqual(problems, []);
  await context.close();
});

test('rail grips change its length within its limits and move the rails apart; Shift toggles the selection', async () => {
  const { page, context, problems } = await openBoard();
  const title = () => page.locator('[data-group="rail:r2"] [data-rail-id] text, [data-group="rail:r2"] text').first().textContent();
  assert.match(await title(), /· 12 mod\.$/);
  const grip = await centre(page.locator('[data-rail-resize="r2"]').first());
  await drag(page, grip, { x: grip.x - 600, y: grip.y });
  await page.waitForFunction(() => /· 4 mod\.$/.test(document.querySelector('[data-group="rail:r2"] text').textContent));
  assert.ok((await page.locator('[data-group="rail:r2"]').getAttribute('class')).includes('selected'));

  const r2Before = await translateOf(page.locator('[data-group="rail:r2"]'));
  const gap = await centre(page.locator('[data-rail-gap="r1"]').first());
  await drag(page, gap, { x: gap.x, y: gap.y + 80 });
  await page.waitForFunction(
    (y0) => Number(/translate\([-\d.]+ ([-\d.]+)\)/.exec(document.querySelector('[data-group="rail:r2"]').getAttribute('transform'))[1]) > y0,
    r2Before.y,
  );

  await page.locator('[data-group="device:qs1"]').click({ position: { x: 18, y: 45 } });
  await page.locator('[data-group="device:rcd1"]').click({ position: { x: 18, y: 45 }, modifiers: ['Shift'] });
  const selected = () =>
    page.locator('.layer-devices .grp.selected').evaluateAll((els) => els.map((e) => e.getAttribute('data-device-id')).sort());
  assert.deepEqual(await selected(), ['qs1', 'rcd1']);
  await page.locator('[data-group="device:qs1"]').click({ position: { x: 18, y: 45 }, modifiers: ['Shift'] });
  assert.deepEqual(await selected(), ['rcd1']);
  assert.deepEqual(problems, []);
  await context.close();
});

test('by touch a wire is drawn with two taps; a wire end is dragged to another terminal and a bend pulled', async () => {
  const { page, context, problems } = await openBoard({ touch: true });
  const count = () => page.locator('.layer-wires [data-group^="wire:"]').count();
  const n = await count();
  const a = await centre(page.locator('.layer-terminal-hits [data-ref="qs1:L.out"]'));
  const b = await centre(page.locator('.layer-terminal-hits [data-ref="rcd1:L.in"]'));
  await page.touchscreen.tap(a.x, a.y);
  await page.getByTestId('tap-other-end').waitFor();
  assert.equal(await page.getByTestId('tap-other-end').locator('span').textContent(), 'Now tap the other terminal');
  await page.touchscreen.tap(b.x, b.y);
  await page.waitForFunction((k) => document.querySelectorAll('.layer-wires [data-group^="wire:"]').length === k + 1, n);
  assert.equal(await page.getByTestId('tap-other-end').count(), 0);
  await page.screenshot({ path: join(shots, 'board-edit-touch-wire.png') });
  await context.close();

  // With a mouse: reconnect the new wire's end to the breaker, then bend it.
  const m = await openBoard();
  const p = m.page;
  const from = await centre(p.locator('.layer-terminal-hits [data-ref="qs1:L.out"]'));
  const to = await centre(p.locator('.layer-terminal-hits [data-ref="rcd1:L.in"]'));
  await drag(p, from, to);
  const wire = p.locator('.layer-wires .grp.selected');
  await wire.waitFor();
  const id = await wire.getAttribute('data-wire-id');
  const endHandle = await centre(p.locator('.wire-end-handle[data-wire-end^="to|"]'));
  const qf1In = await centre(p.locator('.layer-terminal-hits [data-ref="qf1:L.in"]'));
  const pathBefore = await p.locator(`[data-group="wire:${id}"] .wire-core`).getAttribute('d');
  await drag(p, endHandle, qf1In);
  await p.waitForFunction(
    ([w, d]) => document.querySelector(`[data-group="wire:${w}"] .wire-core`)?.getAttribute('d') !== d,
    [id, pathBefore],
  );
  assert.equal(await p.locator('.wire-end-handle[data-wire-end^="to|"]').getAttribute('data-wire-end'), 'to|qs1:L.out|qf1:L.in');

  // Pull the wire's middle down: an inner segment moves, the route keeps its ends.
  const bends = p.locator('.bend-handle');
  assert.ok((await bends.count()) >= 1);
  const bend = await centre(bends.first());
  const routed = await p.locator(`[data-group="wire:${id}"] .wire-core`).getAttribute('d');
  await drag(p, bend, { x: bend.x, y: bend.y + 60 });
  await p.waitForFunction(
    ([w, d]) => document.querySelector(`[data-group="wire:${w}"] .wire-core`)?.getAttribute('d') !== d,
    [id, routed],
  );
  await p.screenshot({ path: join(shots, 'board-edit-bent-wire.png') });
  await p.keyboard.press('Control+z');
  await p.waitForFunction(
    ([w, d]) => document.querySelector(`[data-group="wire:${w}"] .wire-core`)?.getAttribute('d') === d,
    [id, routed],
  );
  assert.deepEqual([...problems, ...m.problems], []);
  await m.context.close();
});

test('the design check counts what an edit breaks and lists it; undo clears it', async () => {
  const { page, context, problems } = await openBoard({ file: 'with-line.tarvel.json' });
  const check = page.getByTestId('design-check');
  await check.waitFor();
  assert.equal(await check.getAttribute('title'), 'No problems found');
  const errors = () => check.locator('[data-level="error"]').textContent();
  assert.equal(await errors(), '0');
  const from = await centre(page.locator('.layer-terminal-hits [data-ref="qs1:L.out"]'));
  const to = await centre(page.locator('.layer-terminal-hits [data-ref="l1:L.start"]'));
  await drag(page, from, to);
  await page.waitForFunction(() => document.querySelector('[data-testid="design-check"] [data-level="error"]').textContent === '1');
  assert.equal(
    await check.getAttribute('title'),
    '• Circuit “Kitchen” is fed from grid with no circuit breaker on the way',
  );
  await page.keyboard.press('Control+z');
  await page.waitForFunction(() => document.querySelector('[data-testid="design-check"] [data-level="error"]').textContent === '0');
  assert.equal(await errors(), '0');
  assert.deepEqual(problems, []);
  await context.close();
});

test('the toolbar zooms in growing steps and offers the fit once; the project saves to its file', async () => {
  const { page, context, problems } = await openBoard();
  const zoom0 = await zoomOf(page);
  for (let i = 0; i < 4; i++) await page.getByTestId('zoom-in').click();
  // 1.2 × 1.35 × 1.5 × 1.75 when the presses follow each other quickly; at least 1.2⁴ otherwise.
  assert.ok((await zoomOf(page)) / zoom0 > 2, 'four quick presses zoom in more than twice');
  await page.getByTestId('fit-hint').waitFor();
  await page.getByTestId('fit').click();
  await page.getByTestId('fit-hint').waitFor({ state: 'detached' });
  assert.ok(Math.abs((await zoomOf(page)) - zoom0) < 1e-6, 'fit brings the first view back');
  assert.equal(await page.getByTestId('zoom-value').textContent(), `${Math.round(zoom0 * 100)}%`);

  const [download] = await Promise.all([page.waitForEvent('download'), page.getByTestId('save-file').click()]);
  const saved = join(shots, '..', 'output', download.suggestedFilename());
  mkdirSync(join(shots, '..', 'output'), { recursive: true });
  await download.saveAs(saved);
  assert.match(download.suggestedFilename(), /\.tarvel\.json$/);
  const check = spawnSync(join(repoDir, 'build', 'bin', 'tarvel'), ['validate', saved], { encoding: 'utf8' });
  assert.equal(check.status, 0, check.stdout + check.stderr);
  assert.ok(readFileSync(saved, 'utf8').endsWith('}\n'));

  // A guest's first file of the browser session brings the offer of an account, once.
  const card = page.getByTestId('file-saved-card');
  await card.waitFor();
  await card.getByRole('button').nth(1).click();
  await card.waitFor({ state: 'detached' });
  await Promise.all([page.waitForEvent('download'), page.getByTestId('save-file').click()]);
  await page.waitForTimeout(300);
  assert.equal(await card.count(), 0, 'offered once per browser session');

  // Another file opens from the top bar; a refused one leaves the open project and says why.
  await page.getByTestId('open-file').setInputFiles(fixture('version-2.tarvel.json'));
  await page.getByTestId('toast').waitFor();
  assert.match(await page.getByTestId('toast').textContent(), /version/i);
  await page.locator('[data-group="device:qf1"]').waitFor();
  await page.getByTestId('open-file').setInputFiles(fixture('kettle.tarvel.json'));
  await page.waitForFunction(() => document.querySelector('.project-name')?.textContent === 'Kettle');
  assert.deepEqual(problems, []);
  await context.close();
});

test('a top bar that runs out of room turns to icons until the window grows past that width', async () => {
  const { page, context, problems } = await openBoard();
  const bar = page.getByTestId('top-bar');
  const live = page.getByTestId('mode-live');
  const iconsOnly = () => bar.evaluate((el) => el.classList.contains('icons-only'));
  assert.equal(await iconsOnly(), false);
  const words = (await live.textContent()).trim();
  assert.ok(words.length > 0);
  await page.setViewportSize({ width: 520, height: 760 });
  await page.waitForFunction(() => document.querySelector('[data-testid="top-bar"]').classList.contains('icons-only'));
  assert.equal((await live.textContent()).trim(), '', 'the mode switch shows icons');
  assert.equal(await live.getAttribute('aria-label'), words, 'and keeps its name');
  assert.ok(await bar.evaluate((el) => el.scrollWidth <= el.clientWidth + 1), 'nothing sticks out');
  await page.screenshot({ path: join(shots, 'top-bar-icons-light.png') });
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.waitForFunction(() => !document.querySelector('[data-testid="top-bar"]').classList.contains('icons-only'));
  assert.equal((await live.textContent()).trim(), words);
  assert.deepEqual(problems, []);
  await context.close();
});

test('panning and zooming never ask the core', async () => {
  const { page, context } = await openBoard();
  const calls = () => page.evaluate(() => window.tarvelCoreCalls());
  const n = await calls();
  const box = await page.locator('.panel-canvas').boundingBox();
  await page.mouse.move(box.x + 20, box.y + box.height - 20);
  await page.mouse.wheel(0, 120);
  await page.keyboard.down('Control');
  await page.mouse.wheel(0, -200);
  await page.keyboard.up('Control');
  await page.mouse.move(box.x + 30, box.y + box.height - 30);
  await page.mouse.down({ button: 'middle' });
  await page.mouse.move(box.x + 130, box.y + box.height - 80, { steps: 5 });
  await page.mouse.up({ button: 'middle' });
  assert.equal(await calls(), n);
  assert.notEqual(await zoomOf(page), 0);
  await context.close();
});

test('Live: the RCD test trips it, the isolator off greys the wires behind it, a changeover comes back after three clicks', async () => {
  const { page, context, problems } = await openBoard({ file: 'live-board.tarvel.json' });
  const changeover = page.locator('[data-group="device:sw1"]');
  const idleLook = await changeover.innerHTML();
  await page.getByTestId('mode-live').click();
  const wire = (id, cls) => page.waitForFunction(
    ([i, c]) => document.querySelector(`.layer-wires [data-group="wire:${i}"]`)?.classList.contains(c),
    [id, cls],
  );
  await wire('w5', 'live');
  await page.screenshot({ path: join(shots, 'board-live-light.png') });

  await page.locator('[data-rcd-test="rcd1"]').first().click();
  await wire('w5', 'dead');
  await wire('w3', 'live');

  await page.locator('[data-group="device:qs1"]').click({ position: { x: 10, y: 40 } });
  await wire('w3', 'dead');
  await page.getByTestId('toast').waitFor();
  assert.match(await page.getByTestId('toast').textContent(), /^Saved: Live will start from these positions/);

  for (let i = 0; i < 3; i++) {
    const before = await changeover.innerHTML();
    await changeover.click({ position: { x: 27, y: 40 } });
    await page.waitForFunction((html) => document.querySelector('[data-group="device:sw1"]').innerHTML !== html, before);
  }
  await page.getByTestId('theme').click();
  await page.screenshot({ path: join(shots, 'board-live-dark.png') });
  await page.setViewportSize({ width: 700, height: 800 });
  await page.getByTestId('fit').click();
  await page.screenshot({ path: join(shots, 'board-live-compact-dark.png') });
  await page.getByTestId('theme').click();
  await page.screenshot({ path: join(shots, 'board-live-compact-light.png') });
  await page.getByTestId('mode-edit').click();
  await page.waitForFunction(() => document.querySelector('.layer-wires .grp.live') === null);
  assert.equal(await changeover.innerHTML(), idleLook, 'three clicks bring the changeover back to where Live started');
  assert.deepEqual(problems, []);
  await context.close();
});

test('the right-click menu: keys move and run its entries; copy and paste a breaker; delete a selection in one step', async () => {
  const { page, context, problems } = await openBoard({ file: 'kettle.tarvel.json' });
  const before = await page.$$eval('[data-group^="device:"]', (els) => els.length);
  const qf1 = page.locator('[data-group="device:qf1"]');
  await qf1.click({ button: 'right' });
  const menu = page.getByTestId('context-menu');
  await menu.waitFor();
  const labels = await menu.locator('[role^="menuitem"]').allTextContents();
  assert.ok(labels.some((l) => l.startsWith('Copy')), labels.join(' | '));
  await page.screenshot({ path: join(shots, 'context-menu-device.png') });
  // Escape closes it; the keyboard reaches Copy and runs it.
  await page.keyboard.press('Escape');
  await menu.waitFor({ state: 'detached' });
  await qf1.click({ button: 'right' });
  await menu.waitFor();
  const copyIndex = labels.findIndex((l) => l.startsWith('Copy'));
  for (let i = 0; i < copyIndex; i++) await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  await menu.waitFor({ state: 'detached' });
  // Ctrl+V pastes the breaker next to it and selects the copy; Ctrl+D duplicates it again.
  await page.keyboard.press('Control+v');
  await page.waitForFunction((n) => document.querySelectorAll('[data-group^="device:"]').length === n + 1, before);
  await page.keyboard.press('Control+d');
  await page.waitForFunction((n) => document.querySelectorAll('[data-group^="device:"]').length === n + 2, before);
  // Delete removes what is selected; undo brings it back.
  await page.keyboard.press('Delete');
  await page.waitForFunction((n) => document.querySelectorAll('[data-group^="device:"]').length === n + 1, before);
  await page.keyboard.press('Control+z');
  await page.waitForFunction((n) => document.querySelectorAll('[data-group^="device:"]').length === n + 2, before);
  // A right click on empty space offers the board's own entries (left of the inspector).
  const box = await page.locator('.panel-canvas').boundingBox();
  const inspector = await page.getByTestId('inspector').boundingBox();
  await page.mouse.click(inspector.x - 40, box.y + 80, { button: 'right' });
  await menu.waitFor();
  assert.ok((await menu.locator('[role^="menuitem"]').count()) > 0);
  await page.mouse.click(box.x + box.width / 2, box.y + box.height - 120);
  await menu.waitFor({ state: 'detached' });
  assert.deepEqual(problems, []);
  await context.close();
});

test('a rail and the wire on it go in one step, "Delete 2 items"; two breakers switched off in Live are one step too', async () => {
  const { page, context, problems } = await openBoard();
  const undoTitle = () => page.getByTestId('undo').getAttribute('title');
  // The rail by its title, the wire to its first breaker with Shift.
  await page.locator('[data-group="rail:r1"] text').first().click();
  const wire = await page.locator('.layer-wires [data-group="wire:w1"]').boundingBox();
  await page.keyboard.down('Shift');
  await page.mouse.click(wire.x + wire.width / 2, wire.y + wire.height / 2);
  await page.keyboard.up('Shift');
  await page.keyboard.press('Delete');
  await page.waitForFunction(() => !document.querySelector('[data-group="rail:r1"]'));
  assert.equal(await page.locator('.layer-wires [data-group="wire:w1"]').count(), 0);
  assert.equal(await undoTitle(), 'Undo: Delete 2 items (Ctrl+Z)');
  await page.keyboard.press('Control+z');
  await page.locator('[data-group="rail:r1"]').waitFor();

  // Live: qs1 and qf1 off from their menus; back in editing that is one undo step, and Live starts
  // with both off until it is undone.
  const menu = page.getByTestId('context-menu');
  const firstEntry = async (id) => {
    await page.locator(`[data-group="device:${id}"]`).click({ button: 'right' });
    await menu.waitFor();
    const entry = (await menu.locator('[role^="menuitem"]').first().textContent()).trim();
    await page.keyboard.press('Escape');
    await menu.waitFor({ state: 'detached' });
    return entry;
  };
  const beforeLive = await undoTitle();
  await page.getByTestId('mode-live').click();
  for (const id of ['qs1', 'qf1']) {
    await page.locator(`[data-group="device:${id}"]`).click({ button: 'right' });
    await menu.getByRole('menuitem', { name: 'Switch off' }).click();
    await menu.waitFor({ state: 'detached' });
  }
  await page.getByTestId('toast').filter({ hasText: 'Saved: Live will start from these positions' }).waitFor();
  await page.getByTestId('mode-edit').click();
  const afterLive = await undoTitle();
  await page.getByTestId('mode-live').click();
  assert.equal(await firstEntry('qs1'), 'Switch on');
  assert.equal(await firstEntry('qf1'), 'Switch on');
  await page.getByTestId('mode-edit').click();
  await page.keyboard.press('Control+z');
  assert.notEqual(afterLive, beforeLive);
  assert.equal(await undoTitle(), beforeLive, `one step held both: ${afterLive}`);
  await page.getByTestId('mode-live').click();
  assert.equal(await firstEntry('qs1'), 'Switch off');
  assert.equal(await firstEntry('qf1'), 'Switch off');
  assert.deepEqual(problems, []);
  await context.close();
});

test('each kind of element has its own right-click menu, in editing and in Live', async () => {
  const { page, context, problems } = await openBoard({ file: 'kettle.tarvel.json' });
  const menu = page.getByTestId('context-menu');
  const at = {
    device: async () => centre(page.locator('[data-group="device:qf1"]')),
    wire: async () => centre(page.locator('.layer-wires [data-group="wire:w3"]')),
    line: async () => {
      const b = await page.locator('[data-group="line:l1"]').boundingBox();
      return { x: b.x + b.width - 12, y: b.y + 10 };
    },
    source: async () => {
      const b = await page.locator('[data-group="source:grid"]').boundingBox();
      return { x: b.x + b.width - 12, y: b.y + 10 };
    },
    rail: async () => centre(page.locator('[data-group="rail:r1"] text').first()),
    appliance: async () => centre(page.locator('[data-group="line:l1"] [data-appliance-id]').first()),
  };
  const shoot = async (mode, kind) => {
    const p = await at[kind]();
    await page.mouse.click(p.x, p.y, { button: 'right' });
    await menu.waitFor();
    assert.ok((await menu.locator('[role^="menuitem"]').count()) > 0, `${mode} ${kind}`);
    await page.screenshot({ path: join(shots, `context-menu-${mode}-${kind}.png`) });
    await page.keyboard.press('Escape');
    await menu.waitFor({ state: 'detached' });
  };
  for (const kind of ['wire', 'line', 'source', 'rail', 'appliance']) await shoot('edit', kind);
  await page.getByTestId('mode-live').click();
  await page.waitForFunction(() => document.querySelector('.layer-wires [data-group="wire:w3"]')?.classList.contains('live'));
  for (const kind of ['device', 'appliance', 'line', 'source']) await shoot('live', kind);
  assert.deepEqual(problems, []);
  await context.close();
});

test('the project is renamed in the top bar: Enter keeps the new name, Escape the old one, undo takes it back', async () => {
  const { page, context, problems } = await openBoard({ file: 'kettle.tarvel.json' });
  const name = page.getByTestId('project-name');
  await name.click();
  await page.keyboard.type('Kitchen board');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.querySelector('[data-testid="project-name"]')?.textContent === 'Kitchen board');
  await name.click();
  await page.keyboard.type('Something else');
  await page.keyboard.press('Escape');
  assert.equal(await name.textContent(), 'Kitchen board');
  await page.keyboard.press('Control+z');
  await page.waitForFunction(() => document.querySelector('[data-testid="project-name"]')?.textContent === 'Kettle');
  assert.deepEqual(problems, []);
  await context.close();
});
